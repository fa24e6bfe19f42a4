#include "app/Appearance.h"

#include "app/AboutDialog.h"
#include "app/StyleManager.h"
#include "app/unit_Main.h"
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
constexpr Rgb NoteText = 0x808080;
constexpr Rgb White = 0xFFFFFF;

QString Css(Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb)).name();
}

// Halfway between two colours, for the button under the mouse.
Rgb Mix(Rgb a, Rgb b) {
    Rgb mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        mixed |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

// Beside the program (a build folder), else where an installation puts its data: the
// program in <prefix>/bin, the files in <prefix>/share/reelsmith.
QString ProgramFile(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return QString();
    const QString beside = QDir(folder).filePath(name);
    const QString installed =
        QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../share/reelsmith/")) + name);
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}
} // namespace

Rgb SystemWindowText() {
    std::unique_ptr<QStyle> standard(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = standard ? standard->standardPalette() : QPalette();
    return palette.color(QPalette::WindowText).rgb() & 0xFFFFFF;
}

void ApplyToolbarColors(Tfrm_Main& main, const ToolbarColors& colors) {
    const QString sheet =
        QStringLiteral("QToolButton { color: %1; background-color: %2; border: 1px solid %3; "
                       "border-radius: 3px; }"
                       "QToolButton:hover { background-color: %4; }"
                       "QToolButton:pressed { background-color: %5; }"
                       // Reached by Tab: the keyboard user must see where they are.
                       "QToolButton:focus { border: 2px solid palette(highlight); }")
            .arg(Css(colors.font), Css(colors.face), Css(colors.frame),
                 Css(Mix(colors.face, colors.pressed)), Css(colors.pressed));
    for (QToolButton* button : main.pnl_Toolbar->findChildren<QToolButton*>())
        button->setStyleSheet(sheet);

    const Rgb noteBackground = colors.noteOpaque ? colors.noteBackground : White;
    main.lbl_Note->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                                     .arg(Css(NoteText), colors.noteOpaque
                                                             ? Css(colors.noteBackground)
                                                             : QStringLiteral("transparent")));
    QPalette note = main.pnl_Note->palette();
    note.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(noteBackground)));
    main.pnl_Note->setPalette(note);
    main.UpdateMinimumSize();
}

// --- theme -----------------------------------------------------------------------------

// The item has already toggled its check mark.
void Tfrm_Main::Darktheme1Click() {
    if (!Darktheme1->isChecked()) {
        ActivateStyle(QLatin1String(StandardStyleName));
        SetColors(true);
        return;
    }
    // A missing or damaged file leaves the look as it is, check mark and all.
    const std::optional<StyleFile> style =
        ReadStyleFile(ProgramFile(Services().programFolder, StyleFileName));
    if (!style)
        return;
    if (!IsStyleLoaded(style->name))
        RegisterStyle(*style);
    if (ActivateStyle(style->name) && ActiveStyle())
        SetColors(false);
}

void Tfrm_Main::SetColors(bool Default) {
    const StyleFile* style = ActiveStyle();
    ApplyToolbarColors(*this, Default || !style ? StandardToolbarColors(SystemWindowText())
                                                : StyleToolbarColors(*style));
}

// --- help and About --------------------------------------------------------------------

void Tfrm_Main::Help1Click() {
    for (const QString& name : HelpFileNames) {
        const QString path = ProgramFile(Services().programFolder, name);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            OpenOnDesktop(Services().ShellOpen, *Services().messageBoxes, this,
                          QUrl::fromLocalFile(path));
            return;
        }
    }
    Services().messageBoxes->Show(
        this, QStringLiteral("The help file is not found. Please re-install the program."),
        QStringLiteral("Warning"), MessageBoxes::Icon::Warning);
}

void Tfrm_Main::About1Click() {
    // The About window owns the warning when no program opens the address.
    QWidget* owner = this;
    AboutDialog about(
        [this, &owner](const QUrl& url) {
            return OpenOnDesktop(Services().ShellOpen, *Services().messageBoxes, owner, url);
        },
        this);
    owner = &about;
    about.exec();
}
