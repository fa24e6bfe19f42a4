/*
 * Carries out preview requests on a worker thread and reports them back to the thread that created
 * the navigator. The public calls build FrameRequests and push them on the queue. Run pops them on
 * the thread, dispatches them to DoOpen, DoSteps, DoJump or DoKeyJump, and emits a private signal.
 * A queued connection turns that signal into Opened or FrameDone here, and sets m_done on the way
 * so Busy() can compare it with m_pushed. Each request remembers the queue generation it was taken
 * under, and Moot() makes it stop at its next frame once a jump or Close changes that generation.
 */
#include "inspect/FrameNavigator.h"

#include <QThread>

FrameNavigator::FrameNavigator(std::unique_ptr<FrameDecoder> decoder, QObject* parent)
    : QObject(parent), m_decoder(std::move(decoder)) {
    qRegisterMetaType<PreviewFile>();
    qRegisterMetaType<PreviewFrame>();
    // The decoder calls Moot() on the decoding thread, in the middle of its own work, to learn
    // that the request it is serving no longer counts.
    m_decoder->SetCancelCheck([this] { return Moot(); });
    // One queued hop per report, so that the count of requests done and the report itself
    // reach this thread together.
    connect(this, &FrameNavigator::OpenReported, this, [this](const PreviewFile& file) {
        // Serials only grow, so the latest report's serial also covers every earlier request,
        // including steps that were merged into it.
        m_done = file.serial;
        Q_EMIT Opened(file);
    });
    connect(this, &FrameNavigator::FrameReported, this, [this](const PreviewFrame& frame) {
        m_done = frame.serial;
        Q_EMIT FrameDone(frame);
    });
    // The thread starts only after the connections exist, so no report can go out before they are
    // in place.
    m_thread = QThread::create([this] { Run(); });
    m_thread->setObjectName(QStringLiteral("FrameNavigator"));
    m_thread->start();
}

FrameNavigator::~FrameNavigator() {
    Stop();
}

// Closing the queue bumps its generation, so the running request sees Moot() and returns. wait()
// then joins the thread, and only afterwards does the decoder close its file, so the file is never
// closed under a decode. A second call finds m_thread null and returns.
void FrameNavigator::Stop() {
    if (!m_thread)
        return;
    m_queue.Close();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_decoder->CloseFile();
}

void FrameNavigator::Push(FrameRequest request) {
    if (!m_thread)
        return;
    // m_pushed takes the serial the queue gives back. For a step merged into a waiting one, that
    // is the merged request's new serial.
    m_pushed = m_queue.Push(std::move(request));
}

void FrameNavigator::Open(const QString& path, const QString& libraryFolder) {
    FrameRequest request;
    request.kind = FrameRequest::Kind::Open;
    request.path = path;
    request.libraryFolder = libraryFolder;
    Push(std::move(request));
}

void FrameNavigator::Step(FrameRequest::Kind kind, bool fromSlider) {
    FrameRequest request;
    request.kind = kind;
    request.fromSlider = fromSlider;
    Push(std::move(request));
}

quint64 FrameNavigator::SeekTo(qint64 target) {
    return PushSliderJump(FrameRequest::Kind::Jump, target);
}

quint64 FrameNavigator::KeyFrameAt(qint64 target) {
    return PushSliderJump(FrameRequest::Kind::KeyJump, target);
}

// The serial is returned so the window can ignore any frame whose serial is lower than that of its
// latest jump.
quint64 FrameNavigator::PushSliderJump(FrameRequest::Kind kind, qint64 target) {
    FrameRequest request;
    request.kind = kind;
    request.target = target;
    request.fromSlider = true;
    Push(std::move(request));
    return m_pushed;
}

// --- the decoding thread ---------------------------------------------------------------

void FrameNavigator::Run() {
    FrameRequest request;
    quint64 generation = 0;
    // WaitPop returns false once Close has been called, and that ends the thread.
    while (m_queue.WaitPop(request, generation)) {
        // Stored before any work, so Moot() judges this request against the generation it was
        // taken under.
        m_workGeneration = generation;
        switch (request.kind) {
        case FrameRequest::Kind::Open:
            Q_EMIT OpenReported(DoOpen(request), QPrivateSignal());
            break;
        case FrameRequest::Kind::Jump:
            Q_EMIT FrameReported(DoJump(request), QPrivateSignal());
            break;
        case FrameRequest::Kind::KeyJump:
            Q_EMIT FrameReported(DoKeyJump(request), QPrivateSignal());
            break;
        // Next, Previous, NextKey and PreviousKey all go through DoSteps.
        default:
            Q_EMIT FrameReported(DoSteps(request), QPrivateSignal());
            break;
        }
    }
}

PreviewFile FrameNavigator::DoOpen(const FrameRequest& request) {
    PreviewFile file;
    file.serial = request.serial;
    // The libraries load once per decoder, and later opens skip the load. A failed load or open
    // reports the decoder's last error with opened left false.
    if (!m_decoder->AVLibLoaded() && !m_decoder->LoadAVLib(request.libraryFolder)) {
        file.error = m_decoder->LastErrMsg();
        return file;
    }
    file.libraryLoaded = true;
    if (!m_decoder->LoadFile(request.path)) {
        file.error = m_decoder->LastErrMsg();
        return file;
    }
    file.opened = true;
    file.duration = m_decoder->FileStreamInfo().Duration;
    file.formatName = m_decoder->FormatName();
    file.videoStreamCount = m_decoder->VideoStreamCount();
    file.video = m_decoder->FirstVideoStreamInfo();
    return file;
}

PreviewFrame FrameNavigator::DoSteps(const FrameRequest& request) {
    PreviewFrame frame;
    frame.serial = request.serial;
    frame.fromSlider = request.fromSlider;
    // Steps merged while waiting are made one by one; only the last frame is shown.
    for (int i = 0; i < request.count && !Moot(); ++i) {
        bool moved = false;
        switch (request.kind) {
        case FrameRequest::Kind::Next:
            moved = m_decoder->Decode(-1);
            break;
        case FrameRequest::Kind::Previous:
            moved = m_decoder->DecodePreviousFrame(-1);
            break;
        case FrameRequest::Kind::NextKey:
            moved = m_decoder->DecodeNextKeyFrame(-1);
            break;
        case FrameRequest::Kind::PreviousKey:
            moved = m_decoder->DecodePreviousKeyFrame(-1);
            break;
        default:
            break;
        }
        if (!moved)
            break;
        frame.decoded = true;
    }
    TakeFrame(frame);
    return frame;
}

PreviewFrame FrameNavigator::DoJump(const FrameRequest& request) {
    PreviewFrame frame;
    frame.serial = request.serial;
    frame.fromSlider = request.fromSlider;
    const qint64 target = request.target;
    // Tries the default seek first, then sfBackward, then sfAny. If all three fail, the frame
    // comes back with decoded false.
    if (!m_decoder->Seek(target) && !m_decoder->Seek(target, sfBackward) &&
        !m_decoder->Seek(target, sfAny))
        return frame;
    bool decodedAny = false;
    // Decodes forward from the seek point until a frame's PTS reaches the target; a target below 1
    // takes the first frame decoded. A frame without a PTS never counts as reaching it.
    while (!Moot() && m_decoder->Decode(-1)) {
        decodedAny = true;
        const qint64 pts = m_decoder->FrameInfo().PTS;
        if (target < 1 || (pts != NoTimeValue && pts >= target)) {
            frame.decoded = true;
            break;
        }
    }
    // The video ended before the target (the slider at its very end, or a file that lasts
    // longer than its video): its last frame is the one at the target, and it is the frame
    // the decoder now stands on.
    if (decodedAny && !Moot())
        frame.decoded = true;
    TakeFrame(frame);
    return frame;
}

PreviewFrame FrameNavigator::DoKeyJump(const FrameRequest& request) {
    PreviewFrame frame;
    frame.serial = request.serial;
    frame.fromSlider = request.fromSlider;
    // A key jump made moot while decoding reports nothing decoded, so the window shows nothing for
    // it.
    frame.decoded = m_decoder->DecodeKeyFrameAt(request.target, -1) && !Moot();
    TakeFrame(frame);
    return frame;
}

// Reads the PTS and copies the picture only when the decoder moved and the request still counts;
// otherwise decoded is cleared for a moot request. copied can still be false when decoded is true.
void FrameNavigator::TakeFrame(PreviewFrame& frame) {
    if (!frame.decoded || Moot()) {
        frame.decoded = frame.decoded && !Moot();
        return;
    }
    frame.pts = m_decoder->FrameInfo().PTS;
    frame.copied = m_decoder->CopyToBitmap(frame.picture);
}
