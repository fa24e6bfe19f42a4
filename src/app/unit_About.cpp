/*
 * Builds a fixed-size About dialog: a dark panel with the artwork on the left and text labels to
 * its right. The constructor creates every widget, chooses the artwork's pixel density from the
 * screen, and installs itself as event filter on the panel and the visible labels. Each showEvent
 * sets the fonts and texts again, then places the labels top to bottom from their measured sizes.
 * A non-modifier key or a mouse release anywhere closes the dialog through accept(), except a
 * release on the address, which passes the address to the shellOpen callback.
 */
#include "app/unit_About.h"

#include "app/ProgramInfo.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QUrl>

// Starts null; nothing in this file assigns it.
Tfrm_About* frm_About = nullptr;

namespace {
// The client area has a fixed size (setFixedSize below), so every position here is in pixels from
// the dialog's top-left corner.
constexpr int ClientWidth = 494;
constexpr int ClientHeight = 295;
constexpr int PictureWidth = 160;
constexpr int PictureSideMargin = 16;
constexpr int PictureTopBottomMargin = 8;
constexpr int TextLeft = 194;
constexpr int TitleTop = 24;
constexpr int EditionTop = 64;
constexpr int VersionTop = 108;
// Above this many dots per inch the picture drawn at twice the size is shown.
constexpr double HighDensityDpi = 120.0;

// Background fills Panel3, WindowText goes on the dialog's own palette, and LinkColor colours the
// address label.
const QColor Background(28, 38, 62);
const QColor WindowText(23, 23, 23);
const QColor LinkColor(132, 183, 234);

// The build date is the day this file was compiled.
const QDate BuildDate = CompilerDateToDate(__DATE__);

// The label is parented, so the parent widget owns it and deletes it.
QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Sizes are relative to the window's font, so showing the window again changes nothing.
void Style(QLabel* label, const QFont& base, int pointsLarger, bool bold, const QColor& color) {
    QFont font = base;
    // A positive point size means the font is set in points; otherwise it is in pixels, and the
    // step is converted at 4/3 pixels per point with integer division, e.g. 7 points become 9
    // pixels and 2 points become 2.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + pointsLarger);
    else
        font.setPixelSize(font.pixelSize() + pointsLarger * 4 / 3);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The same text is shown in Label1 and opened by Label1Click, so the visible address and the
// opened one always match.
QString MakerAddress() {
    return QStringLiteral("http://%1/").arg(QLatin1String(MakerHost));
}
} // namespace

// Only a title bar and a close button are requested, with a fixed-size hint, so the window cannot
// be resized.
Tfrm_About::Tfrm_About(std::function<bool(const QUrl&)> shellOpen, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_shellOpen(std::move(shellOpen)) {
    setObjectName(QStringLiteral("frm_About"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(ClientWidth, ClientHeight);
    // This system font is the base that Style enlarges in showEvent.
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette own = palette();
    own.setColor(QPalette::WindowText, WindowText);
    setPalette(own);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, ClientWidth, ClientHeight);
    Panel3->setAutoFillBackground(true);
    QPalette panel = Panel3->palette();
    panel.setColor(QPalette::Window, Background);
    Panel3->setPalette(panel);

    // 160 wide by 295 - 2 * 8 = 279 high, centred in a label of the same size.
    const QSize pictureSize(PictureWidth, ClientHeight - 2 * PictureTopBottomMargin);
    const QIcon artwork(QStringLiteral(":/icons/about.svg"));
    Image1 = MakeLabel(Panel3, "Image1");
    Image1->setGeometry(QRect(QPoint(PictureSideMargin, PictureTopBottomMargin), pictureSize));
    Image1->setAlignment(Qt::AlignCenter);
    // Image1 gets the artwork at device ratio 1 and Image2 at ratio 2; Image2 stays hidden and is
    // used only as the source of its pixmap.
    Image1->setPixmap(artwork.pixmap(pictureSize, 1.0));
    Image2 = MakeLabel(Panel3, "Image2");
    Image2->setGeometry(Image1->geometry());
    Image2->setPixmap(artwork.pixmap(pictureSize, 2.0));
    Image2->hide();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Physical density is logical DPI times the pixel ratio: 96 * 1.25 = 120 is not above the
    // limit and keeps 1x, while 96 * 1.5 = 144 takes the 2x artwork. Without a screen, 1x stays.
    if (screen && screen->logicalDotsPerInch() * screen->devicePixelRatio() > HighDensityDpi)
        Image1->setPixmap(Image2->pixmap());

    lbl_BA = MakeLabel(Panel3, "lbl_BA");
    lbl_Edition = MakeLabel(Panel3, "lbl_Edition");
    lbl_VersionNumber = MakeLabel(Panel3, "lbl_VersionNumber");
    lbl_BuildDate = MakeLabel(Panel3, "lbl_BuildDate");
    Label1 = MakeLabel(Panel3, "Label1");
    Label1->setCursor(Qt::PointingHandCursor);
    lbl_Copyright = MakeLabel(Panel3, "lbl_Copyright");

    // The panel and each visible child are filtered, so a release anywhere reaches eventFilter;
    // Label1 is in the list so that its click can be told apart.
    for (QWidget* closer :
         {static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Image1),
          static_cast<QWidget*>(lbl_BA), static_cast<QWidget*>(lbl_Edition),
          static_cast<QWidget*>(lbl_VersionNumber), static_cast<QWidget*>(lbl_BuildDate),
          static_cast<QWidget*>(lbl_Copyright), static_cast<QWidget*>(Label1)})
        closer->installEventFilter(this);
}

void Tfrm_About::showEvent(QShowEvent* event) {
    // Runs on every show and starts from font() each time: 7, 4 and 2 points larger for the title,
    // edition and version, base size for the rest.
    Style(lbl_BA, font(), 7, true, Qt::white);
    lbl_BA->setText(QLatin1String(ProgramName));
    Style(lbl_Edition, font(), 4, true, Qt::white);
    lbl_Edition->setText(QLatin1String(ProgramEdition));
    Style(lbl_VersionNumber, font(), 2, true, Qt::white);
    lbl_VersionNumber->setText(QStringLiteral("Version ") + QLatin1String(ProgramVersion) +
                               QStringLiteral(" (64-bit)"));
    Style(lbl_BuildDate, font(), 0, false, Qt::white);
    // The long date format of the current locale, so the wording follows the user's language
    // settings.
    lbl_BuildDate->setText(QStringLiteral("Built ") +
                           QLocale().toString(BuildDate, QLocale::LongFormat));
    Style(Label1, font(), 0, false, LinkColor);
    // Underline is set after Style, because Style replaces the whole font.
    QFont link = Label1->font();
    link.setUnderline(true);
    Label1->setFont(link);
    Label1->setText(MakerAddress());
    Style(lbl_Copyright, font(), 0, false, Qt::white);
    lbl_Copyright->setText(QStringLiteral("Copyright © %1 Quenvale").arg(BuildDate.year()));

    // Each label goes to the current top, then top jumps to the next fixed row: title at 24,
    // edition at 64, version at 108.
    int top = TitleTop;
    for (QLabel* label : {lbl_BA, lbl_Edition, lbl_VersionNumber}) {
        label->adjustSize();
        label->move(TextLeft, top);
        top = label == lbl_BA ? EditionTop : VersionTop;
    }
    // Sized before their heights are read for placement below.
    for (QLabel* label : {lbl_BuildDate, Label1, lbl_Copyright})
        label->adjustSize();
    // The address sits one line below the version; the build date fills that line.
    const int versionBottom = lbl_VersionNumber->y() + lbl_VersionNumber->height();
    lbl_BuildDate->move(TextLeft, versionBottom);
    Label1->move(TextLeft, versionBottom + Label1->height());
    lbl_Copyright->move(TextLeft, Label1->y() + 2 * Label1->height());
    QDialog::showEvent(event);
}

void Tfrm_About::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        // A modifier alone is not a key press yet.
        QDialog::keyPressEvent(event);
        return;
    default:
        // Any other key, including Escape and Enter, closes with accept(), so exec() returns
        // Accepted.
        accept();
    }
}

bool Tfrm_About::eventFilter(QObject* watched, QEvent* event) {
    // Only the release is handled and then consumed; presses and other events go on to the base
    // filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label1)
            Label1Click();
        else
            accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_About::Label1Click() {
    // An empty callback makes the click do nothing.
    if (m_shellOpen)
        m_shellOpen(QUrl(MakerAddress()));
}
