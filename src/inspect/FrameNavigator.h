#pragma once

#include "inspect/FrameRequestQueue.h"
#include "platform/FrameDecoder.h"

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <memory>

class QThread;

// What the preview learns from opening its file.
struct PreviewFile {
    quint64 serial = 0;
    bool libraryLoaded = false;
    bool opened = false;
    QString error; // the decoder's own text when loading or opening failed
    qint64 duration = NoTimeValue;
    QString formatName;
    int videoStreamCount = 0;
    TFirstVideoStreamInfo video;
};

// The outcome of one request: the frame the decoder moved to, when it moved.
struct PreviewFrame {
    quint64 serial = 0;
    bool fromSlider = false;
    bool decoded = false; // the decoder is on another frame
    qint64 pts = NoTimeValue;
    bool copied = false; // picture holds that frame
    TBitmap picture;
};

Q_DECLARE_METATYPE(PreviewFile)
Q_DECLARE_METATYPE(PreviewFrame)

// Runs the preview's decoder on a thread of its own: a seek into a long group of pictures
// decodes for a good part of a second, and the window has to stay responsive meanwhile.
// Requests are carried out in the order given (see FrameRequestQueue); each one reports
// back on the thread that created the navigator, with the frame already turned into RGB.
class FrameNavigator : public QObject {
    Q_OBJECT
public:
    explicit FrameNavigator(std::unique_ptr<FrameDecoder> decoder, QObject* parent = nullptr);
    ~FrameNavigator() override;

    // Loads the libraries when need be and opens the file; reported by Opened.
    void Open(const QString& path, const QString& libraryFolder);
    // One step of the given kind; reported by FrameDone.
    void Step(FrameRequest::Kind kind, bool fromSlider);
    // The first frame at or after target (any first frame when target < 1), found the way the
    // slider does it; reported by FrameDone. Returns the request's serial.
    quint64 SeekTo(qint64 target);
    // The key frame at or before target, decoding that one picture only; reported by
    // FrameDone. Returns the request's serial.
    quint64 KeyFrameAt(qint64 target);
    // Ends the thread (the request on hand gives up at its next frame) and closes the file.
    void Stop();

    // Requests are waiting or being carried out.
    bool Busy() const { return m_done < m_pushed; }

Q_SIGNALS:
    // On the thread that created the navigator; Busy() already counts the request as done.
    void Opened(const PreviewFile& file);
    void FrameDone(const PreviewFrame& frame);

    // From the decoding thread to the navigator itself.
    void OpenReported(const PreviewFile& file, QPrivateSignal);
    void FrameReported(const PreviewFrame& frame, QPrivateSignal);

private:
    void Run();
    bool Moot() const { return m_queue.Generation() != m_workGeneration.load(); }
    PreviewFile DoOpen(const FrameRequest& request);
    PreviewFrame DoSteps(const FrameRequest& request);
    PreviewFrame DoJump(const FrameRequest& request);
    PreviewFrame DoKeyJump(const FrameRequest& request);
    void TakeFrame(PreviewFrame& frame);
    void Push(FrameRequest request);
    quint64 PushSliderJump(FrameRequest::Kind kind, qint64 target);

    std::unique_ptr<FrameDecoder> m_decoder;
    FrameRequestQueue m_queue;
    QThread* m_thread = nullptr;
    std::atomic<quint64> m_workGeneration{0};
    quint64 m_pushed = 0; // serial of the last request given
    quint64 m_done = 0;   // serial of the last request reported
};
