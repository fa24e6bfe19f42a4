#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <QtGlobal>
#include <atomic>
#include <deque>

// One thing the preview asks of its decoder.
struct FrameRequest {
    // Jump: the exact frame at a time; KeyJump: only the key frame at or before it, which
    // decodes one picture and so follows a dragged slider.
    enum class Kind { Open, Next, Previous, NextKey, PreviousKey, Jump, KeyJump };

    Kind kind = Kind::Next;
    int count = 1;           // steps of the same kind, made one after the other
    qint64 target = 0;       // Jump, KeyJump: the time to show, microseconds
    bool fromSlider = false; // the slider asked: the picture must not move it back
    quint64 serial = 0;      // given by the queue; later requests have larger ones
    QString path;            // Open
    QString libraryFolder;   // Open
};

// Requests from the window to the decoding thread, in order. Every step the user asks for
// is made exactly once: repeated steps of one kind that are still waiting merge into one
// request with a count. A jump makes everything before it moot, so it drops the steps and
// jumps still waiting and cancels the one being worked on (see Generation).
class FrameRequestQueue {
public:
    // Returns the serial of the request that will carry it out.
    quint64 Push(FrameRequest request);
    // Waits for the next request; false once the queue is closed. generation: the one the
    // request was taken under.
    bool WaitPop(FrameRequest& request, quint64& generation);
    void Close();

    // Changes whenever a jump is pushed or the queue closes: work that began under another
    // generation is moot.
    quint64 Generation() const { return m_generation.load(); }

    // For tests: the requests still waiting.
    std::deque<FrameRequest> Pending() const;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<FrameRequest> m_pending;
    quint64 m_serial = 0;
    bool m_closed = false;
    std::atomic<quint64> m_generation{0};
};
