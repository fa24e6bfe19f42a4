/*
 * Shows the About window: a fixed-size dialog with a dark panel covering the client area, the
 * artwork on the left and a column of text labels on the right. The constructor builds the
 * widgets, picks the artwork resolution for the screen and installs itself as event filter on each
 * child. showEvent sets fonts, colours, texts and positions each time the window appears, so the
 * layout follows the labels' real sizes. Pressing any non-modifier key, or releasing a mouse
 * button anywhere except on the address, closes the dialog. A click on the address goes to the
 * shellOpen callback.
 */
#include "app/AboutDialog.h"

#include "app/ProgramInfo.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QUrl>

namespace {
// The client area is fixed; the picture box gets the full height minus both margins, 295 - 2 * 8 =
// 279 pixels.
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

const QColor Background(28, 38, 62);
const QColor WindowText(23, 23, 23);
const QColor LinkColor(132, 183, 234);

// The build date is the day this file was compiled.
const QDate BuildDate = CompilerDateToDate(__DATE__);

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Sizes are relative to the window's font, so showing the window again changes nothing.
void Style(QLabel* label, const QFont& base, int pointsLarger, bool bold, const QColor& color) {
    QFont font = base;
    // A font set in points grows by points. A font set in pixels grows by the same amount
    // converted at 4/3 pixels per point, for example 7 points larger adds 28 / 3 = 9 pixels with
    // integer division.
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

// Used for both the label text and the address that is opened, so the two always match.
QString MakerAddress() {
    return QStringLiteral("http://%1/").arg(QLatin1String(MakerHost));
}
} // namespace

// A fixed-size dialog with only a title and a close button.
AboutDialog::AboutDialog(std::function<bool(const QUrl&)> shellOpen, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_shellOpen(std::move(shellOpen)) {
    setObjectName(QStringLiteral("frm_About"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(ClientWidth, ClientHeight);
    // The system's general font is the base that every label size in showEvent is relative to.
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette own = palette();
    own.setColor(QPalette::WindowText, WindowText);
    setPalette(own);

    // The panel covers the whole client area, so every click inside the window lands on the panel
    // or one of its labels.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel3"));
    m_panel->setGeometry(0, 0, ClientWidth, ClientHeight);
    m_panel->setAutoFillBackground(true);
    QPalette panel = m_panel->palette();
    panel.setColor(QPalette::Window, Background);
    m_panel->setPalette(panel);

    const QSize pictureSize(PictureWidth, ClientHeight - 2 * PictureTopBottomMargin);
    const QIcon artwork(QStringLiteral(":/icons/about.svg"));
    m_picture = MakeLabel(m_panel, "Image1");
    m_picture->setGeometry(QRect(QPoint(PictureSideMargin, PictureTopBottomMargin), pictureSize));
    m_picture->setAlignment(Qt::AlignCenter);
    // Both resolutions of the artwork are rendered up front. The hidden label only holds the
    // twice-size pixmap.
    m_picture->setPixmap(artwork.pixmap(pictureSize, 1.0));
    m_largePicture = MakeLabel(m_panel, "Image2");
    m_largePicture->setGeometry(m_picture->geometry());
    m_largePicture->setPixmap(artwork.pixmap(pictureSize, 2.0));
    m_largePicture->hide();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The effective density is logical DPI times the device pixel ratio: 96 × 1.5 = 144 exceeds
    // 120 and gets the large pixmap, while 96 × 1.0 keeps the standard one.
    if (screen && screen->logicalDotsPerInch() * screen->devicePixelRatio() > HighDensityDpi)
        m_picture->setPixmap(m_largePicture->pixmap());

    m_nameLabel = MakeLabel(m_panel, "lbl_BA");
    m_editionLabel = MakeLabel(m_panel, "lbl_Edition");
    m_versionLabel = MakeLabel(m_panel, "lbl_VersionNumber");
    m_buildDateLabel = MakeLabel(m_panel, "lbl_BuildDate");
    m_addressLabel = MakeLabel(m_panel, "Label1");
    m_addressLabel->setCursor(Qt::PointingHandCursor);
    m_copyrightLabel = MakeLabel(m_panel, "lbl_Copyright");

    // Every visible child is filtered so that a mouse release anywhere reaches eventFilter. The
    // address label is included so its click can be routed to OpenAddress instead of closing the
    // dialog.
    for (QWidget* closer :
         {static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_picture),
          static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_editionLabel),
          static_cast<QWidget*>(m_versionLabel), static_cast<QWidget*>(m_buildDateLabel),
          static_cast<QWidget*>(m_copyrightLabel), static_cast<QWidget*>(m_addressLabel)})
        closer->installEventFilter(this);
}

// Styling is done here rather than in the constructor so sizes follow the dialog's font at show
// time. Because Style starts from font() each time, a second show yields the same sizes rather
// than growing them.
void AboutDialog::showEvent(QShowEvent* event) {
    Style(m_nameLabel, font(), 7, true, Qt::white);
    m_nameLabel->setText(QLatin1String(ProgramName));
    Style(m_editionLabel, font(), 4, true, Qt::white);
    m_editionLabel->setText(QLatin1String(ProgramEdition));
    Style(m_versionLabel, font(), 2, true, Qt::white);
    m_versionLabel->setText(QStringLiteral("Version ") + QLatin1String(ProgramVersion) +
                            QStringLiteral(" (64-bit)"));
    Style(m_buildDateLabel, font(), 0, false, Qt::white);
    m_buildDateLabel->setText(QStringLiteral("Built ") +
                              QLocale().toString(BuildDate, QLocale::LongFormat));
    Style(m_addressLabel, font(), 0, false, LinkColor);
    QFont link = m_addressLabel->font();
    link.setUnderline(true);
    m_addressLabel->setFont(link);
    m_addressLabel->setText(MakerAddress());
    Style(m_copyrightLabel, font(), 0, false, Qt::white);
    m_copyrightLabel->setText(QStringLiteral("Copyright © %1 Quenvale").arg(BuildDate.year()));

    // The loop places name at 24, edition at 64 and version at 108: after each move, top becomes
    // EditionTop if the label just placed was the name, otherwise VersionTop.
    int top = TitleTop;
    for (QLabel* label : {m_nameLabel, m_editionLabel, m_versionLabel}) {
        label->adjustSize();
        label->move(TextLeft, top);
        top = label == m_nameLabel ? EditionTop : VersionTop;
    }
    // Sizes must be known before moving, because each position below depends on a label's height.
    for (QLabel* label : {m_buildDateLabel, m_addressLabel, m_copyrightLabel})
        label->adjustSize();
    // The address sits one line below the version; the build date fills that line.
    const int versionBottom = m_versionLabel->y() + m_versionLabel->height();
    m_buildDateLabel->move(TextLeft, versionBottom);
    m_addressLabel->move(TextLeft, versionBottom + m_addressLabel->height());
    m_copyrightLabel->move(TextLeft, m_addressLabel->y() + 2 * m_addressLabel->height());
    QDialog::showEvent(event);
}

// Any key other than a bare modifier, Escape and Enter included, ends the dialog through accept().
void AboutDialog::keyPressEvent(QKeyEvent* event) {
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
        accept();
    }
}

// A button release on the address opens it and leaves the dialog open; a release on any other
// filtered widget closes the dialog. Returning true consumes the release, and all other events
// pass to QDialog.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_addressLabel)
            OpenAddress();
        else
            accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Without a callback the click does nothing. The callback's result is ignored, so a failed open
// leaves the dialog as it was.
void AboutDialog::OpenAddress() {
    if (m_shellOpen)
        m_shellOpen(QUrl(MakerAddress()));
}
