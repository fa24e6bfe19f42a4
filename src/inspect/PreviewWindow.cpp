/*
 * A modal frame preview: a picture area, four step buttons around a time label, and a slider over
 * the file's time line, all driving a FrameNavigator. On first show the window clears itself and
 * starts a short timer, so it paints before opening the file named by its title. FileOpened
 * enables the controls, sizes the slider to the estimated frame count and asks for the first
 * frame. FrameArrived shows each answer and drops those older than the latest jump, while
 * m_changing keeps the slider from reacting to its own updates. Closing stops the decoding thread
 * first.
 */
#include "inspect/PreviewWindow.h"

#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "common/SafeFile.h"
#include "inspect/PictureFormat.h"
#include "inspect/PreviewMath.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int DesignClientWidth = 592;
constexpr int DesignClientHeight = 473;
constexpr int MinimumSide = 200;
constexpr int BarHeight = 38;
constexpr int BarMargin = 3;
constexpr int ButtonGroupWidth = 209;
constexpr int StepButtonSide = 24;
constexpr int LargeStepButtonSide = 40;
constexpr int TimeLabelWidth = 82;
// A drag resting this long gets its exact frame.
constexpr int ScrubRestMs = 150;
constexpr int FreshSliderMax = 10;
// Lets the window paint before the file is opened.
constexpr int OpenDelayMs = 100;
// Above this many dots per inch the step buttons take the large pictograms.
constexpr double LargeIconDpi = 150.0;
constexpr int JpegQuality = 90;

// Built by concatenation: a path may hold "%1" and must show as it is.
QString ReplacePictureQuestion(const QString& path) {
    return QStringLiteral("File \"") + path +
           QStringLiteral("\" already exists!\r\rOverwrite existing file?");
}

enum class StepPictogram { PreviousKey, Previous, Next, NextKey };

// Drawn on a 16 x 16 grid and scaled, so both sizes come out sharp.
QIcon StepIcon(StepPictogram which, int side, const QColor& color) {
    // The pixmap starts transparent, so only the pictogram shows on the auto-raised button.
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // After this scaling every coordinate below is in grid units; a side of 32 doubles them all.
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The base stands at baseX from y 3 to 13 and the tip at tipX, y 8; a tip left of the base
    // points left.
    const auto triangle = [&painter](double tipX, double baseX) {
        QPainterPath path;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3);
        path.lineTo(baseX, 13);
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (which) {
    case StepPictogram::PreviousKey:
        painter.drawRect(QRectF(3, 3, 2, 10));
        triangle(5, 13);
        break;
    case StepPictogram::Previous:
        triangle(4, 12);
        break;
    case StepPictogram::Next:
        triangle(12, 4);
        break;
    case StepPictogram::NextKey:
        triangle(11, 3);
        painter.drawRect(QRectF(11, 3, 2, 10));
        break;
    }
    return QIcon(pixmap);
}

QToolButton* MakeStepButton(QWidget* parent, const char* name, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::TabFocus);
    button->setEnabled(false);
    return button;
}

// The frame as a picture, sharing the decoder's pixels instead of copying them.
QImage ToImage(const TBitmap& bitmap) {
    // A bitmap shorter than its stride times its height gives a null image, which DrawFitted then
    // skips.
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Pixels.size() < static_cast<qsizetype>(bitmap.BytesPerLine) * bitmap.Height)
        return QImage();
    // The new QByteArray shares bitmap.Pixels' data through Qt's implicit sharing. The QImage owns
    // it, and the cleanup function deletes it when the image's last copy goes, so the pixels stay
    // valid after the PreviewFrame is gone.
    auto* pixels = new QByteArray(bitmap.Pixels);
    return QImage(
        reinterpret_cast<const uchar*>(pixels->constData()), bitmap.Width, bitmap.Height,
        bitmap.BytesPerLine, QImage::Format_RGB888,
        [](void* info) { delete static_cast<QByteArray*>(info); }, pixels);
}

// Closes a window when the picture on it is clicked.
class ClickCloser : public QObject {
public:
    ClickCloser(QDialog* window, QObject* watched) : QObject(window), m_window(window) {
        watched->installEventFilter(this);
    }

protected:
    // Any button release on the watched widget closes the window and is consumed; other events
    // pass on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_window->reject();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_window;
};
} // namespace

// --- picture area and slider -------------------------------------------------------------

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent) {
    // Opaque painting holds because paintEvent fills the whole rectangle with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The stored picture is drawn unscaled at the origin; it is the widget-sized canvas that
    // PreviewWindow draws the fitted frame into.
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

void PreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts as a click only inside the widget, so pressing and dragging out cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
    QWidget::mouseReleaseEvent(event);
}

void PreviewImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT Resized();
}

PreviewSlider::PreviewSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
}

void PreviewSlider::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    // A disabled slider draws no handle, so before a file opens only the groove and the ticks
    // show.
    if (isEnabled())
        option.subControls |= QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

// --- the window ------------------------------------------------------------------------

PreviewWindow::PreviewWindow(Context context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("frm_Preview"));
    setMinimumSize(MinimumSide, MinimumSide);
    resize(DesignClientWidth, DesignClientHeight);

    m_picturePanel = new QWidget(this);
    m_picturePanel->setObjectName(QStringLiteral("Panel1"));
    m_picture = new PreviewImage(m_picturePanel);
    m_picture->setObjectName(QStringLiteral("Image1"));
    auto* pictureLayout = new QVBoxLayout(m_picturePanel);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(m_picture);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("pnl_Top"));
    m_bar->setFixedHeight(BarHeight);
    m_stepPanel = new QWidget(m_bar);
    m_stepPanel->setObjectName(QStringLiteral("Panel2"));
    m_stepPanel->setFixedWidth(ButtonGroupWidth);
    m_previousKeyButton =
        MakeStepButton(m_stepPanel, "btn_First", QStringLiteral("Previous key frame (Ctrl+Left)"));
    m_previousButton =
        MakeStepButton(m_stepPanel, "btn_Previous", QStringLiteral("Previous frame"));
    m_timeLabel = new QLabel(m_stepPanel);
    m_timeLabel->setObjectName(QStringLiteral("lblPTS"));
    m_timeLabel->setFixedWidth(TimeLabelWidth);
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_nextButton = MakeStepButton(m_stepPanel, "btn_Next", QStringLiteral("Next frame"));
    m_nextKeyButton =
        MakeStepButton(m_stepPanel, "btn_Last", QStringLiteral("Next key frame (Ctrl+Right)"));
    auto* groupLayout = new QHBoxLayout(m_stepPanel);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    for (QWidget* control :
         {static_cast<QWidget*>(m_previousKeyButton), static_cast<QWidget*>(m_previousButton),
          static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_nextButton),
          static_cast<QWidget*>(m_nextKeyButton)})
        groupLayout->addWidget(control, 0, Qt::AlignVCenter);

    m_slider = new PreviewSlider(m_bar);
    m_slider->setObjectName(QStringLiteral("TrackBar1"));
    // A small starting range; FitSlider rescales it to the frame count once the file is open.
    m_slider->setRange(0, FreshSliderMax);
    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(BarMargin, BarMargin, BarMargin, BarMargin);
    barLayout->addWidget(m_stepPanel);
    barLayout->addWidget(m_slider, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picturePanel, 1);
    layout->addWidget(m_bar);

    m_previousKeyAction = new QAction(this);
    m_previousKeyAction->setObjectName(QStringLiteral("Action1"));
    m_previousKeyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_nextKeyAction = new QAction(this);
    m_nextKeyAction->setObjectName(QStringLiteral("Action2"));
    m_nextKeyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    // Added to the window, so Ctrl+Left and Ctrl+Right work whichever control has focus.
    addAction(m_previousKeyAction);
    addAction(m_nextKeyAction);

    m_pictureMenu = new QMenu(this);
    m_pictureMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_saveImageAction = new QAction(QStringLiteral("Save Image As..."), this);
    m_saveImageAction->setObjectName(QStringLiteral("SaveImageAs1"));
    m_saveImageAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveImageAction->setEnabled(false);
    m_pictureMenu->addAction(m_saveImageAction);
    addAction(m_saveImageAction); // the shortcut works without opening the menu

    m_openTimer.setInterval(OpenDelayMs);

    // Without a factory or a decoder, m_navigator stays null: every step and seek is a no-op, and
    // OpenFile shows an error instead.
    if (m_context.decoderFactory) {
        if (std::unique_ptr<FrameDecoder> decoder = m_context.decoderFactory())
            m_navigator = new FrameNavigator(std::move(decoder), this);
    }

    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The dialog is created once and kept, so its folder and filter carry over from one save to
    // the next.
    CreateSaveDialog();
    DrawStepIcons();

    connect(m_previousKeyButton, &QToolButton::clicked, this, &PreviewWindow::PreviousKeyFrame);
    // Lambdas rather than direct connections, because clicked carries a checked flag that would
    // otherwise land in fromSlider.
    connect(m_previousButton, &QToolButton::clicked, this, [this] { PreviousFrame(); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { NextFrame(); });
    connect(m_nextKeyButton, &QToolButton::clicked, this, &PreviewWindow::NextKeyFrame);
    connect(m_previousKeyAction, &QAction::triggered, this, &PreviewWindow::PreviousKeyFrame);
    connect(m_nextKeyAction, &QAction::triggered, this, &PreviewWindow::NextKeyFrame);
    connect(m_saveImageAction, &QAction::triggered, this, &PreviewWindow::SaveImageAs);
    connect(m_picture, &PreviewImage::Clicked, this, &PreviewWindow::ShowActualSize);
    connect(m_picture, &PreviewImage::Resized, this, &PreviewWindow::PictureResized);
    connect(m_picture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_pictureMenu->popup(m_picture->mapToGlobal(at)); });
    connect(m_slider, &QSlider::valueChanged, this, &PreviewWindow::SliderMoved);
    m_scrubTimer.setSingleShot(true);
    m_scrubTimer.setInterval(ScrubRestMs);
    connect(&m_scrubTimer, &QTimer::timeout, this, &PreviewWindow::ScrubRested);
    // Releasing the thumb ends the rest wait at once, so the exact frame is asked for right away.
    connect(m_slider, &QSlider::sliderReleased, this, &PreviewWindow::ScrubRested);
    connect(&m_openTimer, &QTimer::timeout, this, &PreviewWindow::OpenAfterPaint);
    if (m_navigator) {
        connect(m_navigator, &FrameNavigator::Opened, this, &PreviewWindow::FileOpened);
        connect(m_navigator, &FrameNavigator::FrameDone, this, &PreviewWindow::FrameArrived);
    }
}

PreviewWindow::~PreviewWindow() {
    StopDecoding();
}

void PreviewWindow::CreateSaveDialog() {
    m_saveDialog = new QFileDialog(this);
    m_saveDialog->setObjectName(QStringLiteral("SavePictureDialog1"));
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureType& type : FramePictureTypes())
        filters << QLatin1String(type.filter);
    m_saveDialog->setNameFilters(filters);
    // No default suffix: what a name without a type gets appended is decided on saving, from
    // the filter chosen then (ChooseFramePicture).
}

void PreviewWindow::DrawStepIcons() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the small size is used.
    const bool large = screen && screen->logicalDotsPerInch() > LargeIconDpi;
    const int iconSide = large ? 32 : 16;
    const int buttonSide = large ? LargeStepButtonSide : StepButtonSide;
    // The pictograms take the palette's button text colour as it is when the window is built.
    const QColor ink = palette().color(QPalette::ButtonText);
    const QList<QToolButton*> buttons{m_previousKeyButton, m_previousButton, m_nextButton,
                                      m_nextKeyButton};
    const StepPictogram pictograms[] = {StepPictogram::PreviousKey, StepPictogram::Previous,
                                        StepPictogram::Next, StepPictogram::NextKey};
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setIcon(StepIcon(pictograms[i], iconSide, ink));
        buttons[i]->setIconSize(QSize(iconSide, iconSide));
        buttons[i]->setFixedSize(buttonSide, buttonSide);
    }
}

bool PreviewWindow::Busy() const {
    // The pending open timer counts as busy, so a resize before the file opens does not reset the
    // view.
    return m_openTimer.isActive() || (m_navigator && m_navigator->Busy());
}

void PreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show opens the file; later shows do nothing.
    if (m_shown)
        return;
    m_shown = true;
    FirstShow();
}

void PreviewWindow::FirstShow() {
    m_frame = QImage();
    ResetView();
    m_openTimer.start();
}

void PreviewWindow::OpenAfterPaint() {
    // The timer repeats, so it is stopped first and only one Open is sent.
    m_openTimer.stop();
    OpenFile();
}

void PreviewWindow::OpenFile() {
    if (!m_navigator) {
        if (m_context.messageBoxes)
            m_context.messageBoxes->Show(this, QStringLiteral("No media decoder."),
                                         QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return;
    }
    // The window title holds the file's path; InspectCommands sets it before exec.
    m_navigator->Open(windowTitle(), m_context.libraryFolder);
}

void PreviewWindow::FileOpened(const PreviewFile& file) {
    if (!file.opened) {
        if (m_context.messageBoxes)
            m_context.messageBoxes->Show(this, file.error, QStringLiteral("Error"),
                                         MessageBoxes::Icon::Error);
        return;
    }
    SetStepsEnabled(true);
    m_saveImageAction->setEnabled(true);
    m_videoStreams = file.videoStreamCount;
    // A NoTimeValue or non-positive duration leaves the slider disabled and m_duration 0, so no
    // slider time can be computed.
    const bool durationKnown = file.duration != NoTimeValue && file.duration > 0;
    // The image2 format is excluded by name: the slider stays off, while the step buttons still
    // work.
    m_slider->setEnabled(durationKnown && file.formatName != QLatin1String("image2") &&
                          m_videoStreams > 0);
    // The keys work at once: arrows, Home, End and the page keys move the slider.
    if (m_slider->isEnabled())
        m_slider->setFocus(Qt::OtherFocusReason);
    if (durationKnown)
        m_duration = file.duration;
    if (m_videoStreams > 0)
        m_frameCount =
            EstimateFrameCount(file.video.DurationScaled, durationKnown ? file.duration : 0,
                               file.video.FrameRate.num, file.video.FrameRate.den);
    // The request for the first frame goes out before FitSlider rescales the slider from
    // FreshSliderMax to the frame count.
    if (m_videoStreams > 0)
        NextFrame();
    FitSlider();
}

void PreviewWindow::SetStepsEnabled(bool enabled) {
    for (QToolButton* button :
         {m_previousKeyButton, m_previousButton, m_nextButton, m_nextKeyButton})
        button->setEnabled(enabled);
}

void PreviewWindow::ResetView() {
    m_duration = 0;
    m_frameCount = 0;
    m_currentPts = 0;
    m_frame = QImage();
    m_picture->Picture().fill(Qt::black);
    m_picture->update();
    m_slider->setEnabled(false);
    m_slider->setValue(0);
    FitSlider();
    m_timeLabel->setText(FormatPTS(0));
}

void PreviewWindow::FitSlider() {
    const bool wasEnabled = m_slider->isEnabled();
    const bool hadFocus = m_slider->hasFocus() || focusWidget() == m_slider;
    // SliderMoved returns while the slider is disabled, so setting the maximum and value here asks
    // for no frame.
    m_slider->setEnabled(false); // the change handler ignores what happens here
    const SliderSetup setup = SetupSlider(m_slider->value(), m_slider->maximum(), m_frameCount);
    m_slider->setMaximum(setup.max);
    m_slider->setTickInterval(setup.tickInterval);
    m_slider->setPageStep(setup.pageStep);
    m_slider->setValue(setup.position);
    // m_lastPosition follows, so the next one-position move counts as a single step from here.
    m_lastPosition = m_slider->value();
    m_slider->setEnabled(wasEnabled);
    if (wasEnabled && hadFocus) // disabling passed the keys on to the next control
        m_slider->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::NextFrame(bool fromSlider) {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::Next, fromSlider);
}

void PreviewWindow::PreviousFrame(bool fromSlider) {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::Previous, fromSlider);
}

void PreviewWindow::SeekTo(qint64 target) {
    if (m_navigator)
        m_lastJump = m_navigator->SeekTo(target);
}

void PreviewWindow::ScrubTo(qint64 target) {
    if (!m_navigator)
        return;
    m_lastJump = m_navigator->KeyFrameAt(target);
    // m_scrubbed makes later one-position moves seek rather than step, because the decoder now
    // stands on a key frame, not on the frame next to the slider's position.
    m_scrubbed = true;
    m_scrubTimer.start();
}

void PreviewWindow::ScrubRested() {
    m_scrubTimer.stop();
    // Nothing to do when no key-frame scrub is pending or the slider was disabled meanwhile.
    if (!m_scrubbed || !m_slider->isEnabled())
        return;
    // The rest counts from the key frame on screen: an exact jump now would cancel it.
    if (m_slider->isSliderDown() && m_navigator && m_navigator->Busy()) {
        // While the thumb is held and the key frame is still on its way, the wait restarts instead
        // of seeking.
        m_scrubTimer.start();
        return;
    }
    m_scrubbed = false;
    // For example, position 125 of max 250 over a 10 s file gives a target of 5,000,000 µs.
    SeekTo(SliderTargetTime(m_slider->value(), m_slider->maximum(), m_duration));
}

void PreviewWindow::FrameArrived(const PreviewFrame& frame) {
    // A later jump of the slider made this answer moot; the jump's own answer follows.
    if (frame.serial < m_lastJump || !frame.decoded || m_closed)
        return;
    // An answer to the slider is shown as the slider's own handler would show it: without
    // moving the slider.
    const bool wasChanging = m_changing;
    if (frame.fromSlider)
        m_changing = true;
    ShowFrame(frame);
    m_changing = wasChanging;
}

void PreviewWindow::ShowFrame(const PreviewFrame& frame) {
    // A frame without a PTS shows as 0.
    m_currentPts = frame.pts == NoTimeValue ? 0 : frame.pts;
    m_timeLabel->setText(FormatPTS(m_currentPts));
    // Not while the user holds the thumb either: it must not jump from under the pointer.
    if (!m_changing && !m_slider->isSliderDown() && m_duration > 0) {
        m_changing = true;
        // m_changing around setValue makes SliderMoved ignore this update.
        m_slider->setValue(SliderPositionForTime(m_slider->maximum(), m_currentPts, m_duration));
        m_changing = false;
    }
    if (frame.copied) {
        const QImage picture = ToImage(frame.picture);
        // A frame of another size fits another rectangle: the old margins go.
        if (picture.size() != m_frame.size())
            m_picture->Picture().fill(Qt::black);
        m_frame = picture;
        DrawFitted(m_picture->Picture(), m_frame);
    }
    Q_EMIT FrameShown();
}

void PreviewWindow::DrawFitted(QImage& canvas, const QImage& bitmap) {
    // The product in 64 bits tests for a zero side without overflow.
    if (static_cast<qint64>(bitmap.width()) * bitmap.height() == 0 || canvas.isNull())
        return;
    const PixelRect fitted =
        FitRect({0, 0, bitmap.width(), bitmap.height()}, {0, 0, canvas.width(), canvas.height()});
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the fitted rectangle is painted; the margins keep what the canvas held, which is black
    // after a resize or a change of frame size.
    painter.drawImage(QRect(fitted.left, fitted.top, fitted.width(), fitted.height()), bitmap);
    painter.end();
    m_picture->update();
}

void PreviewWindow::SliderMoved() {
    if (m_changing || !m_slider->isEnabled() || m_videoStreams == 0)
        return;
    const int position = m_slider->value();
    if (position == m_lastPosition)
        return;
    m_changing = true;
    const qint64 target = SliderTargetTime(position, m_slider->maximum(), m_duration);
    // Exactly one position either way outside a scrub becomes a frame step, since one position is
    // about one frame once the maximum equals the frame count. A drag asks for key frames, and any
    // other move (page keys, Home, End, a click on the groove) seeks exactly.
    if (position == m_lastPosition + 1 && !m_scrubbed)
        NextFrame(true);
    else if (position == m_lastPosition - 1 && !m_scrubbed)
        PreviousFrame(true);
    else if (m_slider->isSliderDown())
        ScrubTo(target);
    else {
        m_scrubbed = false;
        SeekTo(target);
    }
    m_lastPosition = m_slider->value();
    m_changing = false;
}

void PreviewWindow::PreviousKeyFrame() {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::PreviousKey, false);
}

void PreviewWindow::NextKeyFrame() {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::NextKey, false);
}

void PreviewWindow::PictureResized() {
    FitSlider();
    // The canvas is rebuilt at the new widget size, and the last frame is drawn into it again.
    m_picture->Picture() = QImage(m_picture->size(), QImage::Format_RGB32);
    m_picture->Picture().fill(Qt::black);
    if (m_frame.width() != 0)
        DrawFitted(m_picture->Picture(), m_frame);
    else if (!Busy()) // a frame on its way will be drawn when it comes
        ResetView();
    m_picture->update();
}

void PreviewWindow::ShowActualSize() {
    if (m_frame.width() == 0 || m_frame.height() == 0)
        return;
    QDialog window(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint);
    window.setObjectName(QStringLiteral("ActualSize"));
    // Enter and Esc close the window through this invisible button.
    auto* closer = new QPushButton(&window);
    // Zero size keeps the button out of sight while it stays the default button.
    closer->setGeometry(0, 0, 0, 0);
    closer->setDefault(true);
    connect(closer, &QPushButton::clicked, &window, &QDialog::reject);
    auto* image = new QLabel(&window);
    image->setPixmap(QPixmap::fromImage(m_frame));
    image->setGeometry(0, 0, m_frame.width(), m_frame.height());
    // Its parent is the dialog, so it goes when the dialog does.
    new ClickCloser(&window, image);
    // The title reads like 1920x1080 @ 00:01:05.040: the frame's own size and its time.
    window.setWindowTitle(QStringLiteral("%1x%2 @ %3")
                              .arg(m_frame.width())
                              .arg(m_frame.height())
                              .arg(FormatPTS(m_currentPts)));
    window.setFixedSize(m_frame.size());
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

void PreviewWindow::SaveImageAs() {
    // The proposal is the file's name without folder or last suffix, so movie.mp4 offers movie.
    const QString proposed = QFileInfo(windowTitle()).completeBaseName();
    if (m_frame.width() == 0)
        return;
    m_saveDialog->selectFile(proposed);
    if (m_saveDialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = m_saveDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    // The chosen filter's index among the dialog's filters, in FramePictureTypes order because
    // CreateSaveDialog built them from it. A filter not found gives -1, which ChooseFramePicture
    // maps to the first type, PNG.
    const int type = static_cast<int>(
        m_saveDialog->nameFilters().indexOf(m_saveDialog->selectedNameFilter()));
    const FramePicture saved = ChooseFramePicture(chosen.constFirst(), type);
    const QString& name = saved.name;
    const QByteArray& format = saved.format;
    // The dialog asked about the name as typed; a suffix added since makes another name,
    // which is not replaced without asking either.
    if (name != chosen.constFirst() && QFileInfo::exists(name)) {
        if (!m_context.messageBoxes ||
            !m_context.messageBoxes->AskYesNo(this, ReplacePictureQuestion(name),
                                              QStringLiteral("Warning"),
                                              MessageBoxes::Icon::Warning))
            return;
    }
    // The picture is made in memory and saved whole: a full disk never leaves a cut
    // picture, nor costs an old one that was being replaced.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QImageWriter writer(&picture, format);
    // Only JPEG takes a quality and scan setting; PNG and BMP use the writer's defaults.
    if (format == "jpeg") {
        writer.setQuality(JpegQuality);
        writer.setProgressiveScanWrite(false);
    }
    QString error;
    // Encoding failures report the writer's error with the name on the next line, and write
    // failures go through CannotCreateFileText. Success returns before any message.
    if (!writer.write(m_frame))
        error = writer.errorString() + QLatin1Char('\r') + name;
    else if (!SaveFileSafely(name, picture.data(), &error))
        error = CannotCreateFileText(name, error);
    else
        return;
    if (m_context.messageBoxes)
        m_context.messageBoxes->Show(this, error, QStringLiteral("Error"),
                                     MessageBoxes::Icon::Error);
}

void PreviewWindow::StopDecoding() {
    // Called from done, closeEvent and the destructor; m_closed turns later calls into no-ops and
    // makes FrameArrived drop answers still queued.
    if (m_closed)
        return;
    m_closed = true;
    m_openTimer.stop();
    m_frame = QImage();
    if (m_navigator)
        m_navigator->Stop(); // waits for the frame on its way to give up, then closes the file
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    StopDecoding();
    QDialog::closeEvent(event);
}

void PreviewWindow::done(int result) {
    // exec() ends through done, so every way of closing stops the decoder before the dialog
    // returns.
    StopDecoding();
    QDialog::done(result);
}
