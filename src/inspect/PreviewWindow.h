#pragma once

#include "inspect/FrameNavigator.h"
#include "platform/FrameDecoder.h"

#include <QDialog>
#include <QImage>
#include <QSlider>
#include <QTimer>
#include <QWidget>

class MessageBoxes;
class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QToolButton;

// The picture area of the preview: it keeps a picture the size of the control, which the
// window paints frames into; what a frame does not cover keeps what was there before.
class PreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImage(QWidget* parent = nullptr);

    QImage& Picture() { return m_picture; }
    const QImage& Picture() const { return m_picture; }

Q_SIGNALS:
    void Clicked();
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
};

// The slider of the preview. Its thumb shows only while it is enabled.
class PreviewSlider : public QSlider {
    Q_OBJECT
public:
    explicit PreviewSlider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frame preview of one file: one frame at a time, scaled into the window; steps by
// frame and by key frame, the slider, the frame at its actual size, and saving it as a
// picture. The decoder works on a thread of its own (FrameNavigator); every handler here
// only asks it for a frame and returns, and ShowFrame puts the answer on display.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    struct Context {
        MessageBoxes* messageBoxes = nullptr;
        QString libraryFolder; // the folder of the executable
        FrameDecoderFactory decoderFactory;
    };

    PreviewWindow(Context context, QWidget* parent);
    ~PreviewWindow() override;

    // A file is being opened or a frame is on its way.
    bool Busy() const;

    // The frame on display at its own size; null: none.
    const QImage& Frame() const { return m_frame; }
    // The file's frames as the slider counts them.
    int FrameCount() const { return m_frameCount; }
    // The slider's position at its last move by the user; following the frames does not
    // count as one.
    int LastSliderPosition() const { return m_lastPosition; }

Q_SIGNALS:
    // A frame was put on display (its time label and slider are up to date).
    void FrameShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void CreateSaveDialog();
    void DrawStepIcons();
    void FirstShow();
    void OpenAfterPaint();
    void OpenFile();
    void FileOpened(const PreviewFile& file);
    void FrameArrived(const PreviewFrame& frame);
    void ShowFrame(const PreviewFrame& frame);
    void DrawFitted(QImage& canvas, const QImage& bitmap);
    void ResetView();
    void FitSlider();
    void SetStepsEnabled(bool enabled);
    void NextFrame(bool fromSlider = false);
    void PreviousFrame(bool fromSlider = false);
    void NextKeyFrame();
    void PreviousKeyFrame();
    void SliderMoved();
    void SeekTo(qint64 target);
    // While the slider is dragged: the key frame before target now, the exact frame once the
    // drag rests (m_scrubTimer) or ends.
    void ScrubTo(qint64 target);
    void ScrubRested();
    void PictureResized();
    void ShowActualSize();
    void SaveImageAs();
    void StopDecoding();

    QWidget* m_picturePanel;
    PreviewImage* m_picture;
    QWidget* m_bar;
    QWidget* m_stepPanel;
    QToolButton* m_previousKeyButton;
    QToolButton* m_previousButton;
    QLabel* m_timeLabel;
    QToolButton* m_nextButton;
    QToolButton* m_nextKeyButton;
    PreviewSlider* m_slider;
    QAction* m_previousKeyAction; // Ctrl+Left
    QAction* m_nextKeyAction;     // Ctrl+Right
    QMenu* m_pictureMenu;
    QAction* m_saveImageAction;
    QFileDialog* m_saveDialog;
    QTimer m_openTimer; // lets the window paint before the file is opened
    QTimer m_scrubTimer;

    QImage m_frame; // the last frame at its own size; width 0: none
    qint64 m_duration = 0;
    int m_frameCount = 0;
    bool m_changing = false; // the slider is being moved by the window, not the user
    qint64 m_currentPts = 0;
    int m_lastPosition = 0;

    Context m_context;
    FrameNavigator* m_navigator = nullptr;
    int m_videoStreams = 0;
    quint64 m_lastJump = 0;  // serial of the latest slider jump: older answers are moot
    bool m_scrubbed = false; // a key frame stands for the slider's position
    bool m_shown = false;
    bool m_closed = false;
};
