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
class Tfrm_Preview : public QDialog {
    Q_OBJECT
public:
    struct Context {
        MessageBoxes* messageBoxes = nullptr;
        QString libraryFolder; // the folder of the executable
        FrameDecoderFactory decoderFactory;
    };

    Tfrm_Preview(Context context, QWidget* parent);
    ~Tfrm_Preview() override;

    // A file is being opened or a frame is on its way.
    bool Busy() const;

    // Controls
    QWidget* Panel1;
    PreviewImage* Image1;
    QWidget* pnl_Top;
    QWidget* Panel2;
    QToolButton* btn_First;
    QToolButton* btn_Previous;
    QLabel* lblPTS;
    QToolButton* btn_Next;
    QToolButton* btn_Last;
    PreviewSlider* TrackBar1;
    QAction* Action1; // Ctrl+Left
    QAction* Action2; // Ctrl+Right
    QMenu* PopupMenu1;
    QAction* SaveImageAs1;
    QFileDialog* SavePictureDialog1;
    QTimer Timer1;
    QTimer tmr_Scrub;

    // Fields
    QImage FBitmap; // the last frame at its own size; width 0: none
    qint64 FDuration = 0;
    int FFrames = 0;
    bool FChanging = false;
    qint64 FCurrentPTS = 0;
    int FLastPosition = 0;

    // Routines
    void OpenFile();
    void ResetView();
    void ShowFrame(const PreviewFrame& frame);
    void SeekTo(qint64 target);
    // While the slider is dragged: the key frame before target now, the exact frame once the
    // drag rests (tmr_Scrub) or ends.
    void ScrubTo(qint64 target);
    void tmr_ScrubTimer();
    void NextFrame(bool fromSlider = false);
    void PreviousFrame(bool fromSlider = false);
    void SetupTrackBar();
    void DrawFitted(QImage& canvas, const QImage& bitmap);

    // Handlers
    void Timer1Timer();
    void TrackBar1Change();
    void btn_FirstClick();
    void btn_PreviousClick();
    void btn_NextClick();
    void btn_LastClick();
    void Image1Click();
    void SaveImageAs1Click();
    void FormResize();
    void FormCloseQuery();

Q_SIGNALS:
    // A frame was put on display (its time label and slider are up to date).
    void FrameShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FileOpened(const PreviewFile& file);
    void FrameArrived(const PreviewFrame& frame);
    void SetStepsEnabled(bool enabled);

    Context m_context;
    FrameNavigator* m_navigator = nullptr;
    int m_videoStreams = 0;
    quint64 m_lastJump = 0;  // serial of the latest slider jump: older answers are moot
    bool m_scrubbed = false; // a key frame stands for the slider's position
    bool m_shown = false;
    bool m_closed = false;
};

extern Tfrm_Preview* frm_Preview;
