/*
 * Builds the frame preview window in code and opens the file, named by the window title, through a
 * FrameNavigator a short moment after the window first shows. Buttons, Ctrl+arrow actions and the
 * slider only send requests to the navigator. Its answers come back through Opened (FileOpened)
 * and FrameDone (FrameArrived, then ShowFrame), which scales each frame into the picture kept by
 * PreviewImage. FChanging stops the slider from reacting to moves the code makes itself,
 * FLastPosition tells a one-step move from a jump, and m_lastJump holds the serial below which
 * answers are dropped. FormCloseQuery runs once, from close, done or the destructor, and stops the
 * navigator.
 */
#include "inspect/unit_Preview.h"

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

Tfrm_Preview* frm_Preview = nullptr;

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
// The range the slider has before any file is known; SetupTrackBar passes the slider's current
// maximum to SetupSlider.
constexpr int FreshSliderMax = 10;
// Lets the window paint before the file is opened.
constexpr int OpenDelayMs = 100;
// Above this many dots per inch the step buttons take the large pictograms.
constexpr double LargeIconDpi = 150.0;
// Passed to QImageWriter only when the chosen format is JPEG.
constexpr int JpegQuality = 90;

enum class StepPictogram { PreviousKey, Previous, Next, NextKey };

// Drawn on a 16 x 16 grid and scaled, so both sizes come out sharp.
QIcon StepIcon(StepPictogram which, int side, const QColor& color) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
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

// Buttons start disabled and are enabled only after a successful open. With TabFocus a mouse click
// does not take keyboard focus, so the slider keeps the arrow keys.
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
    // A picture is made only when the buffer holds at least BytesPerLine times Height bytes;
    // anything shorter gives a null image, which ShowFrame and DrawFitted treat as no frame. For
    // example, 640 x 480 at 1920 bytes per line needs 921,600 bytes.
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Pixels.size() < static_cast<qsizetype>(bitmap.BytesPerLine) * bitmap.Height)
        return QImage();
    // The heap QByteArray keeps the pixels alive for as long as the image, or any copy of it, uses
    // them; the cleanup function deletes it when the last one lets go. Format_RGB888 reads three
    // bytes per pixel.
    auto* pixels = new QByteArray(bitmap.Pixels);
    return QImage(
        reinterpret_cast<const uchar*>(pixels->constData()), bitmap.Width, bitmap.Height,
        bitmap.BytesPerLine, QImage::Format_RGB888,
        [](void* info) { delete static_cast<QByteArray*>(info); }, pixels);
}

// Closes a window when the picture on it is clicked.
class ClickCloser : public QObject {
public:
    // Parented to the window, the filter is destroyed with it.
    ClickCloser(QDialog* window, QObject* watched) : QObject(window), m_window(window) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_window->reject();
            // Eating the release keeps the label from handling the click after the window has been
            // rejected.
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
    // The whole rectangle is filled black before anything else is painted, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The picture is drawn at its own size, unscaled: DrawFitted has already scaled the frame into
    // it. Before the first resize the picture is null and only black shows.
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

void PreviewImage::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the control and released there is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
    QWidget::mouseReleaseEvent(event);
}

void PreviewImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window reallocates its picture to the new size on this signal (FormResize).
    Q_EMIT Resized();
}

PreviewSlider::PreviewSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
}

void PreviewSlider::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The handle is added only for an enabled slider; groove and ticks are always drawn.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    if (isEnabled())
        option.subControls |= QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

// --- the window ------------------------------------------------------------------------

Tfrm_Preview::Tfrm_Preview(Context context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("frm_Preview"));
    setMinimumSize(MinimumSide, MinimumSide);
    resize(DesignClientWidth, DesignClientHeight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1 = new PreviewImage(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto* pictureLayout = new QVBoxLayout(Panel1);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(Image1);

    pnl_Top = new QWidget(this);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    pnl_Top->setFixedHeight(BarHeight);
    Panel2 = new QWidget(pnl_Top);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(ButtonGroupWidth);
    btn_First =
        MakeStepButton(Panel2, "btn_First", QStringLiteral("Previous key frame (Ctrl+Left)"));
    btn_Previous = MakeStepButton(Panel2, "btn_Previous", QStringLiteral("Previous frame"));
    lblPTS = new QLabel(Panel2);
    lblPTS->setObjectName(QStringLiteral("lblPTS"));
    lblPTS->setFixedWidth(TimeLabelWidth);
    lblPTS->setAlignment(Qt::AlignCenter);
    btn_Next = MakeStepButton(Panel2, "btn_Next", QStringLiteral("Next frame"));
    btn_Last = MakeStepButton(Panel2, "btn_Last", QStringLiteral("Next key frame (Ctrl+Right)"));
    auto* groupLayout = new QHBoxLayout(Panel2);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    for (QWidget* control : {static_cast<QWidget*>(btn_First), static_cast<QWidget*>(btn_Previous),
                             static_cast<QWidget*>(lblPTS), static_cast<QWidget*>(btn_Next),
                             static_cast<QWidget*>(btn_Last)})
        groupLayout->addWidget(control, 0, Qt::AlignVCenter);

    TrackBar1 = new PreviewSlider(pnl_Top);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The real range comes from SetupTrackBar once a frame count is known.
    TrackBar1->setRange(0, FreshSliderMax);
    auto* barLayout = new QHBoxLayout(pnl_Top);
    barLayout->setContentsMargins(BarMargin, BarMargin, BarMargin, BarMargin);
    barLayout->addWidget(Panel2);
    barLayout->addWidget(TrackBar1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(pnl_Top);

    Action1 = new QAction(this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    Action2 = new QAction(this);
    Action2->setObjectName(QStringLiteral("Action2"));
    Action2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    addAction(Action1);
    addAction(Action2);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SaveImageAs1 = new QAction(QStringLiteral("Save Image As..."), this);
    SaveImageAs1->setObjectName(QStringLiteral("SaveImageAs1"));
    SaveImageAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveImageAs1->setEnabled(false);
    PopupMenu1->addAction(SaveImageAs1);
    addAction(SaveImageAs1); // the shortcut works without opening the menu

    // Timer1 is not single-shot; Timer1Timer stops it before opening, so the file is opened once.
    Timer1.setInterval(OpenDelayMs);

    // With no factory, or a factory that returns nothing, m_navigator stays null: OpenFile then
    // reports that no decoder exists, and every step and seek does nothing.
    if (m_context.decoderFactory) {
        if (std::unique_ptr<FrameDecoder> decoder = m_context.decoderFactory())
            m_navigator = new FrameNavigator(std::move(decoder), this);
    }

    // Runs after the buttons exist, because it gives them their icons and sizes.
    FormCreate();

    connect(btn_First, &QToolButton::clicked, this, &Tfrm_Preview::btn_FirstClick);
    connect(btn_Previous, &QToolButton::clicked, this, &Tfrm_Preview::btn_PreviousClick);
    connect(btn_Next, &QToolButton::clicked, this, &Tfrm_Preview::btn_NextClick);
    connect(btn_Last, &QToolButton::clicked, this, &Tfrm_Preview::btn_LastClick);
    connect(Action1, &QAction::triggered, this, &Tfrm_Preview::btn_FirstClick);
    connect(Action2, &QAction::triggered, this, &Tfrm_Preview::btn_LastClick);
    connect(SaveImageAs1, &QAction::triggered, this, &Tfrm_Preview::SaveImageAs1Click);
    connect(Image1, &PreviewImage::Clicked, this, &Tfrm_Preview::Image1Click);
    connect(Image1, &PreviewImage::Resized, this, &Tfrm_Preview::FormResize);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Image1->mapToGlobal(at)); });
    connect(TrackBar1, &QSlider::valueChanged, this, &Tfrm_Preview::TrackBar1Change);
    // Each slider move restarts this single-shot timer, so its timeout means the drag has rested.
    // Release calls the same handler at once, so the exact frame need not wait for the timer.
    tmr_Scrub.setSingleShot(true);
    tmr_Scrub.setInterval(ScrubRestMs);
    connect(&tmr_Scrub, &QTimer::timeout, this, &Tfrm_Preview::tmr_ScrubTimer);
    connect(TrackBar1, &QSlider::sliderReleased, this, &Tfrm_Preview::tmr_ScrubTimer);
    connect(&Timer1, &QTimer::timeout, this, &Tfrm_Preview::Timer1Timer);
    if (m_navigator) {
        connect(m_navigator, &FrameNavigator::Opened, this, &Tfrm_Preview::FileOpened);
        connect(m_navigator, &FrameNavigator::FrameDone, this, &Tfrm_Preview::FrameArrived);
    }
}

// Calls FormCloseQuery while the navigator, a child of this window, is still alive; Qt deletes the
// children only after this body. If close or done already ran, the call returns at once.
Tfrm_Preview::~Tfrm_Preview() {
    FormCloseQuery();
}

void Tfrm_Preview::FormCreate() {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    SavePictureDialog1 = new QFileDialog(this);
    SavePictureDialog1->setObjectName(QStringLiteral("SavePictureDialog1"));
    SavePictureDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SavePictureDialog1->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // The filters are added in the order of FramePictureTypes, so a filter's index is also the
    // index of its picture type, here and in SaveImageAs1Click.
    for (const PictureType& type : FramePictureTypes())
        filters << QLatin1String(type.filter);
    SavePictureDialog1->setNameFilters(filters);
    SavePictureDialog1->setDefaultSuffix(QLatin1String(FramePictureTypes().constFirst().suffix));
    // A name typed without an extension takes the one of the chosen type.
    connect(SavePictureDialog1, &QFileDialog::filterSelected, SavePictureDialog1,
            [this](const QString& filter) {
                const int index =
                    static_cast<int>(SavePictureDialog1->nameFilters().indexOf(filter));
                // indexOf gives -1 for a filter not in the list, which the bounds check skips,
                // keeping the previous suffix.
                if (index >= 0 && index < FramePictureTypes().size())
                    SavePictureDialog1->setDefaultSuffix(
                        QLatin1String(FramePictureTypes().at(index).suffix));
            });

    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the small size is used. At 192 dots per inch the icons are 32 pixels
    // on 40-pixel buttons; at 96 they are 16 on 24.
    const bool large = screen && screen->logicalDotsPerInch() > LargeIconDpi;
    const int iconSide = large ? 32 : 16;
    const int buttonSide = large ? LargeStepButtonSide : StepButtonSide;
    // Drawn in the palette's button text colour, so the pictograms match the button captions.
    const QColor ink = palette().color(QPalette::ButtonText);
    const QList<QToolButton*> buttons{btn_First, btn_Previous, btn_Next, btn_Last};
    const StepPictogram pictograms[] = {StepPictogram::PreviousKey, StepPictogram::Previous,
                                        StepPictogram::Next, StepPictogram::NextKey};
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setIcon(StepIcon(pictograms[i], iconSide, ink));
        buttons[i]->setIconSize(QSize(iconSide, iconSide));
        buttons[i]->setFixedSize(buttonSide, buttonSide);
    }
}

bool Tfrm_Preview::Busy() const {
    // While Timer1 runs, the open has not been requested yet but is about to be.
    return Timer1.isActive() || (m_navigator && m_navigator->Busy());
}

void Tfrm_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show resets the view and opens the file; a window shown again keeps its
    // frame.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void Tfrm_Preview::FormShow() {
    FBitmap = QImage();
    ResetView();
    Timer1.start();
}

void Tfrm_Preview::Timer1Timer() {
    Timer1.stop();
    OpenFile();
}

void Tfrm_Preview::OpenFile() {
    if (!m_navigator) {
        if (m_context.messageBoxes)
            m_context.messageBoxes->Show(this, QStringLiteral("No media decoder."),
                                         QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return;
    }
    // The window title is the file to open, so the caller must set it before the window shows;
    // SaveImageAs1Click also takes its proposed name from it.
    m_navigator->Open(windowTitle(), m_context.libraryFolder);
}

void Tfrm_Preview::FileOpened(const PreviewFile& file) {
    // On failure the steps, the save action and the slider stay disabled as ResetView left them.
    if (!file.opened) {
        if (m_context.messageBoxes)
            m_context.messageBoxes->Show(this, file.error, QStringLiteral("Error"),
                                         MessageBoxes::Icon::Error);
        return;
    }
    SetStepsEnabled(true);
    SaveImageAs1->setEnabled(true);
    m_videoStreams = file.videoStreamCount;
    // The slider works only with a known positive duration, a format other than "image2" and a
    // video stream. Otherwise FDuration stays 0, which also keeps ShowFrame from moving the
    // slider.
    const bool durationKnown = file.duration != NoTimeValue && file.duration > 0;
    TrackBar1->setEnabled(durationKnown && file.formatName != QLatin1String("image2") &&
                          m_videoStreams > 0);
    // The keys work at once: arrows, Home, End and the page keys move the slider.
    if (TrackBar1->isEnabled())
        TrackBar1->setFocus(Qt::OtherFocusReason);
    if (durationKnown)
        FDuration = file.duration;
    if (m_videoStreams > 0)
        FFrames = EstimateFrameCount(file.video.DurationScaled, durationKnown ? file.duration : 0,
                                     file.video.FrameRate.num, file.video.FrameRate.den);
    // Asks for the first frame. SetupTrackBar comes last so the slider's range reflects FFrames.
    if (m_videoStreams > 0)
        NextFrame();
    SetupTrackBar();
}

void Tfrm_Preview::SetStepsEnabled(bool enabled) {
    for (QToolButton* button : {btn_First, btn_Previous, btn_Next, btn_Last})
        button->setEnabled(enabled);
}

void Tfrm_Preview::ResetView() {
    FDuration = 0;
    FFrames = 0;
    FCurrentPTS = 0;
    FBitmap = QImage();
    // The slider is disabled before its value is reset, so TrackBar1Change ignores the move to 0.
    Image1->Picture().fill(Qt::black);
    Image1->update();
    TrackBar1->setEnabled(false);
    TrackBar1->setValue(0);
    SetupTrackBar();
    lblPTS->setText(FormatPTS(0));
}

void Tfrm_Preview::SetupTrackBar() {
    const bool wasEnabled = TrackBar1->isEnabled();
    const bool hadFocus = TrackBar1->hasFocus() || focusWidget() == TrackBar1;
    TrackBar1->setEnabled(false); // the change handler ignores what happens here
    // SetupSlider gets the current value and maximum along with the frame count, and gives the new
    // range, tick interval, page step and position.
    const SliderSetup setup = SetupSlider(TrackBar1->value(), TrackBar1->maximum(), FFrames);
    TrackBar1->setMaximum(setup.max);
    TrackBar1->setTickInterval(setup.tickInterval);
    TrackBar1->setPageStep(setup.pageStep);
    TrackBar1->setValue(setup.position);
    // Synced so the next move is compared with where the thumb now stands, not with where it was
    // before the range changed.
    FLastPosition = TrackBar1->value();
    TrackBar1->setEnabled(wasEnabled);
    if (wasEnabled && hadFocus) // disabling passed the keys on to the next control
        TrackBar1->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Preview::NextFrame(bool fromSlider) {
    // fromSlider travels with the request and returns on the frame, telling FrameArrived not to
    // move the slider.
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::Next, fromSlider);
}

void Tfrm_Preview::PreviousFrame(bool fromSlider) {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::Previous, fromSlider);
}

void Tfrm_Preview::SeekTo(qint64 target) {
    if (m_navigator)
        m_lastJump = m_navigator->SeekTo(target);
}

void Tfrm_Preview::ScrubTo(qint64 target) {
    if (!m_navigator)
        return;
    // Only the key frame before target is asked for now, which is cheaper while the thumb moves.
    // m_scrubbed marks that the screen shows that key frame instead of the slider's exact frame.
    m_lastJump = m_navigator->KeyFrameAt(target);
    m_scrubbed = true;
    tmr_Scrub.start();
}

void Tfrm_Preview::tmr_ScrubTimer() {
    tmr_Scrub.stop();
    // Also reached from sliderReleased, when nothing may have been scrubbed or the slider may have
    // been disabled meanwhile.
    if (!m_scrubbed || !TrackBar1->isEnabled())
        return;
    // The rest counts from the key frame on screen: an exact jump now would cancel it.
    if (TrackBar1->isSliderDown() && m_navigator && m_navigator->Busy()) {
        tmr_Scrub.start();
        return;
    }
    m_scrubbed = false;
    // Once released, isSliderDown is false, so the exact seek is sent at once even if a key frame
    // is still on its way.
    SeekTo(SliderTargetTime(TrackBar1->value(), TrackBar1->maximum(), FDuration));
}

void Tfrm_Preview::FrameArrived(const PreviewFrame& frame) {
    // A later jump of the slider made this answer moot; the jump's own answer follows.
    if (frame.serial < m_lastJump || !frame.decoded || m_closed)
        return;
    // An answer to the slider is shown as the slider's own handler would show it: without
    // moving the slider.
    const bool wasChanging = FChanging;
    if (frame.fromSlider)
        FChanging = true;
    ShowFrame(frame);
    // The old value is restored rather than cleared, so a frame shown while FChanging is already
    // set leaves it set.
    FChanging = wasChanging;
}

void Tfrm_Preview::ShowFrame(const PreviewFrame& frame) {
    // A frame with no time shows as 0.
    FCurrentPTS = frame.pts == NoTimeValue ? 0 : frame.pts;
    lblPTS->setText(FormatPTS(FCurrentPTS));
    // Not while the user holds the thumb either: it must not jump from under the pointer.
    if (!FChanging && !TrackBar1->isSliderDown() && FDuration > 0) {
        // Set around the move so TrackBar1Change ignores it and sends no request of its own.
        FChanging = true;
        TrackBar1->setValue(SliderPositionForTime(TrackBar1->maximum(), FCurrentPTS, FDuration));
        FChanging = false;
    }
    // A frame that was not copied still updates the time label and slider, but the last picture
    // stays on screen.
    if (frame.copied) {
        const QImage picture = ToImage(frame.picture);
        // A frame of another size fits another rectangle: the old margins go.
        if (picture.size() != FBitmap.size())
            Image1->Picture().fill(Qt::black);
        FBitmap = picture;
        DrawFitted(Image1->Picture(), FBitmap);
    }
    // Emitted for every frame put on display, whether or not its picture changed.
    Q_EMIT FrameShown();
}

void Tfrm_Preview::DrawFitted(QImage& canvas, const QImage& bitmap) {
    // The product is taken in 64 bits, so a huge frame cannot overflow int and pass as non-empty.
    // A null canvas means the control has not been sized yet.
    if (static_cast<qint64>(bitmap.width()) * bitmap.height() == 0 || canvas.isNull())
        return;
    const PixelRect fitted =
        FitRect({0, 0, bitmap.width(), bitmap.height()}, {0, 0, canvas.width(), canvas.height()});
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn into the rectangle FitRect gives for the frame within the canvas, smoothly scaled.
    // What lies outside it keeps what was there before.
    painter.drawImage(QRect(fitted.left, fitted.top, fitted.width(), fitted.height()), bitmap);
    // The painter is ended before the update, so the picture is complete when the control paints
    // it.
    painter.end();
    Image1->update();
}

void Tfrm_Preview::TrackBar1Change() {
    // Moves made by this window itself (FChanging), by SetupTrackBar (disabled) and in a file
    // without video are ignored.
    if (FChanging || !TrackBar1->isEnabled() || m_videoStreams == 0)
        return;
    const int position = TrackBar1->value();
    if (position == FLastPosition)
        return;
    FChanging = true;
    const qint64 target = SliderTargetTime(position, TrackBar1->maximum(), FDuration);
    // A move of exactly one position, such as an arrow key, steps from the frame on screen. That
    // frame is the slider's own only when no key frame stands in for it, so after a scrub the move
    // seeks instead. From position 40: 41 steps forward, 45 while dragging scrubs, 45 from a page
    // key or click seeks.
    if (position == FLastPosition + 1 && !m_scrubbed)
        NextFrame(true);
    else if (position == FLastPosition - 1 && !m_scrubbed)
        PreviousFrame(true);
    else if (TrackBar1->isSliderDown())
        ScrubTo(target);
    else {
        m_scrubbed = false;
        SeekTo(target);
    }
    // Read back from the slider, not from position, since the requests above do not move it.
    FLastPosition = TrackBar1->value();
    FChanging = false;
}

void Tfrm_Preview::btn_FirstClick() {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::PreviousKey, false);
}

void Tfrm_Preview::btn_PreviousClick() {
    PreviousFrame();
}

void Tfrm_Preview::btn_NextClick() {
    NextFrame();
}

void Tfrm_Preview::btn_LastClick() {
    if (m_navigator)
        m_navigator->Step(FrameRequest::Kind::NextKey, false);
}

void Tfrm_Preview::FormResize() {
    SetupTrackBar();
    // The picture is remade at the control's new size, since it must match the control; the old
    // one is lost.
    Image1->Picture() = QImage(Image1->size(), QImage::Format_RGB32);
    Image1->Picture().fill(Qt::black);
    if (FBitmap.width() != 0)
        DrawFitted(Image1->Picture(), FBitmap);
    else if (!Busy()) // a frame on its way will be drawn when it comes
        ResetView();
    Image1->update();
}

void Tfrm_Preview::Image1Click() {
    if (FBitmap.width() == 0 || FBitmap.height() == 0)
        return;
    // A modal window showing the last frame at its own size, closed by a click on the picture,
    // Enter or Esc.
    QDialog window(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint);
    window.setObjectName(QStringLiteral("ActualSize"));
    // Enter and Esc close the window through this invisible button.
    auto* closer = new QPushButton(&window);
    // Zero-sized, so it takes no room and cannot be seen, yet as the default button it receives
    // Enter.
    closer->setGeometry(0, 0, 0, 0);
    closer->setDefault(true);
    connect(closer, &QPushButton::clicked, &window, &QDialog::reject);
    auto* image = new QLabel(&window);
    image->setPixmap(QPixmap::fromImage(FBitmap));
    image->setGeometry(0, 0, FBitmap.width(), FBitmap.height());
    new ClickCloser(&window, image);
    // The title reads width x height @ time, for example "1920x1080 @ " followed by FormatPTS of
    // the frame's time.
    window.setWindowTitle(QStringLiteral("%1x%2 @ %3")
                              .arg(FBitmap.width())
                              .arg(FBitmap.height())
                              .arg(FormatPTS(FCurrentPTS)));
    window.setFixedSize(FBitmap.size());
    // Centred on the available area of its screen. exec blocks until it closes, and the window and
    // its children are freed when it leaves scope.
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

void Tfrm_Preview::SaveImageAs1Click() {
    // completeBaseName drops only the last extension: "clip.part.mp4" proposes "clip.part".
    const QString proposed = QFileInfo(windowTitle()).completeBaseName();
    if (FBitmap.width() == 0)
        return;
    SavePictureDialog1->selectFile(proposed);
    if (SavePictureDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = SavePictureDialog1->selectedFiles();
    if (chosen.isEmpty())
        return;
    const QString name = chosen.constFirst();
    // indexOf gives -1 when the selected filter is not found; qMax turns that into 0, and value()
    // falls back to the first type for any index out of range.
    const int type = static_cast<int>(
        SavePictureDialog1->nameFilters().indexOf(SavePictureDialog1->selectedNameFilter()));
    const QByteArray chosenFormat = QByteArray(
        FramePictureTypes().value(qMax(0, type), FramePictureTypes().constFirst()).format);
    // The file keeps exactly the chosen name, and its content is what the name says.
    const QByteArray format =
        FramePictureFormat(name, QImageWriter::supportedImageFormats(), chosenFormat);
    // The picture is made in memory and saved whole: a full disk never leaves a cut
    // picture, nor costs an old one that was being replaced.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QImageWriter writer(&picture, format);
    // JPEG is written at quality 90 and not progressive; other formats keep the writer's defaults.
    if (format == "jpeg" || format == "jpg") {
        writer.setQuality(JpegQuality);
        writer.setProgressiveScanWrite(false);
    }
    QString error;
    if (!writer.write(FBitmap))
        error = writer.errorString() + QLatin1Char('\r') + name;
    else if (!SaveFileSafely(name, picture.data(), &error))
        error = CannotCreateFileText(name, error);
    else
        return;
    // Only failures reach here; success returned above. Without a message box the error is not
    // shown.
    if (m_context.messageBoxes)
        m_context.messageBoxes->Show(this, error, QStringLiteral("Error"),
                                     MessageBoxes::Icon::Error);
}

void Tfrm_Preview::FormCloseQuery() {
    // The guard makes this run once, however many of close, done and the destructor call it.
    if (m_closed)
        return;
    // Set first, so FrameArrived drops any frame that still arrives while the navigator stops.
    m_closed = true;
    // Stopping the timer keeps a window closed within its first moment from opening the file
    // afterwards.
    Timer1.stop();
    FBitmap = QImage();
    if (m_navigator)
        m_navigator->Stop(); // waits for the frame on its way to give up, then closes the file
}

// The navigator is stopped before QDialog handles the close.
void Tfrm_Preview::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    QDialog::closeEvent(event);
}

// Closing through accept, reject or Esc ends here, so those paths stop the navigator too.
void Tfrm_Preview::done(int result) {
    FormCloseQuery();
    QDialog::done(result);
}
