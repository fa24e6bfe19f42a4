/*
 * Applies the program's appearance: a standard or a dark theme, toolbar button colours as style
 * sheets, and the note area's colours. Resource files such as the dark style file and the help
 * guide are looked up beside the executable, else in the installation's share folder. It also
 * opens the help guide through the desktop, or warns that it is missing. It shows the About window
 * modally, with its link warnings parented to that window.
 */
#include "app/Appearance.h"

#include "app/AboutDialog.h"
#include "app/StyleManager.h"
#include "common/DesktopOpen.h"
#include "common/MessageBoxes.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QUrl>
#include <memory>

namespace {
const QString StyleFileName = QStringLiteral("Dark.vsf");
// No viewer for the compiled help format comes with this platform, so the guide also ships
// as a web page; a compiled help file beside the program still wins.
const QStringList HelpFileNames{QStringLiteral("Reelsmith.chm"), QStringLiteral("Reelsmith.html")};
// Note text is always this grey; only its background follows the theme.
constexpr Rgb NoteText = 0x808080;
constexpr Rgb White = 0xFFFFFF;

QString Css(Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb)).name();
}

// Halfway between two colours, for the button under the mouse.
Rgb Mix(Rgb a, Rgb b) {
    // Each of the three colour bytes (shifts 0, 8 and 16) is averaged separately, so 0x202020 and
    // 0x404040 give 0x303030. Any byte above the low 24 bits is dropped.
    Rgb mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        mixed |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

// Beside the program (a build folder), else where an installation puts its data: the
// program in <prefix>/bin, the files in <prefix>/share/reelsmith.
QString ProgramFile(const QString& folder, const QString& name) {
    // An empty program folder yields an empty path, which ShowHelpFile skips.
    if (folder.isEmpty())
        return QString();
    const QString beside = QDir(folder).filePath(name);
    const QString installed =
        QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../share/reelsmith/")) + name);
    // The installed copy is chosen only when the file beside the program is missing and the
    // installed one exists. Otherwise the path beside the program is returned even if neither
    // exists.
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}
} // namespace

// Reads the window text colour of the Fusion style's standard palette, or of a default palette if
// that style cannot be made, masked to 24 bits without alpha.
Rgb SystemWindowText() {
    std::unique_ptr<QStyle> standard(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = standard ? standard->standardPalette() : QPalette();
    return palette.color(QPalette::WindowText).rgb() & 0xFFFFFF;
}

// Builds one style sheet from five colour slots and gives it to every tool button under the
// toolbar. The hover colour is the midpoint of face and pressed.
void ApplyToolbarColors(const ToolbarLook& look, const ToolbarColors& colors) {
    const QString sheet =
        QStringLiteral("QToolButton { color: %1; background-color: %2; border: 1px solid %3; "
                       "border-radius: 3px; }"
                       "QToolButton:hover { background-color: %4; }"
                       "QToolButton:pressed { background-color: %5; }"
                       // Reached by Tab: the keyboard user must see where they are.
                       "QToolButton:focus { border: 2px solid palette(highlight); }")
            .arg(Css(colors.font), Css(colors.face), Css(colors.frame),
                 Css(Mix(colors.face, colors.pressed)), Css(colors.pressed));
    for (QToolButton* button : look.toolbar->findChildren<QToolButton*>())
        button->setStyleSheet(sheet);

    // A non-opaque note shows a transparent label over a white panel, so the palette still gets a
    // solid colour.
    const Rgb noteBackground = colors.noteOpaque ? colors.noteBackground : White;
    look.noteLabel->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                                      .arg(Css(NoteText), colors.noteOpaque
                                                              ? Css(colors.noteBackground)
                                                              : QStringLiteral("transparent")));
    QPalette note = look.note->palette();
    note.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(noteBackground)));
    look.note->setPalette(note);
}

// The light theme cannot fail. The dark theme returns false when its style file cannot be read or
// activated, leaving the toolbar colours untouched in that case.
bool ApplyTheme(bool dark, const QString& programFolder, const ToolbarLook& look) {
    if (!dark) {
        ActivateStyle(QLatin1String(StandardStyleName));
        ApplyToolbarColors(look, StandardToolbarColors(SystemWindowText()));
        return true;
    }
    const std::optional<StyleFile> style = ReadStyleFile(ProgramFile(programFolder, StyleFileName));
    if (!style)
        return false;
    // Registering only when no style of that name is loaded means repeated switches to dark
    // register it once.
    if (!IsStyleLoaded(style->name))
        RegisterStyle(*style);
    if (!ActivateStyle(style->name))
        return false;
    const StyleFile* active = ActiveStyle();
    // Falls back to the standard colours if no active style is reported after activation.
    ApplyToolbarColors(look, active ? StyleToolbarColors(*active)
                                    : StandardToolbarColors(SystemWindowText()));
    return true;
}

void ShowHelpFile(const QString& programFolder, const ShellOpenFunction& shellOpen,
                  MessageBoxes& messageBoxes, QWidget* owner) {
    // Names are tried in order, so a compiled help file wins over the web page. A path counts only
    // if it is an existing regular file.
    for (const QString& name : HelpFileNames) {
        const QString path = ProgramFile(programFolder, name);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            OpenOnDesktop(shellOpen, messageBoxes, owner, QUrl::fromLocalFile(path));
            return;
        }
    }
    messageBoxes.Show(owner,
                      QStringLiteral("The help file is not found. Please re-install the program."),
                      QStringLiteral("Warning"), MessageBoxes::Icon::Warning);
}

void ShowAboutWindow(const ShellOpenFunction& shellOpen, MessageBoxes& messageBoxes,
                     QWidget* owner) {
    // The About window owns the warning when no program opens the address.
    QWidget* linkOwner = owner;
    // The lambda captures linkOwner by reference, so it reads the value set just below at call
    // time rather than the owner.
    AboutDialog about(
        [&](const QUrl& url) { return OpenOnDesktop(shellOpen, messageBoxes, linkOwner, url); },
        owner);
    // Set before exec, so any warning raised by a link click is parented to the About window above
    // it. The dialog lives on the stack and exec blocks until it closes.
    linkOwner = &about;
    about.exec();
}
