/*
 * A mutex-guarded queue between the window thread (Push, Close) and the decoding thread (WaitPop).
 * Push numbers every request, merges consecutive steps, and lets a jump drop waiting work other
 * than Open and bump the generation. WaitPop hands out the oldest request together with the
 * generation current at that moment.
 */
#include "inspect/FrameRequestQueue.h"

#include <algorithm>

namespace {
bool IsJump(FrameRequest::Kind kind) {
    return kind == FrameRequest::Kind::Jump || kind == FrameRequest::Kind::KeyJump;
}

bool IsStep(FrameRequest::Kind kind) {
    return kind != FrameRequest::Kind::Open && !IsJump(kind);
}
} // namespace

quint64 FrameRequestQueue::Push(FrameRequest request) {
    QMutexLocker lock(&m_mutex);
    request.serial = ++m_serial;
    if (IsJump(request.kind)) {
        // Open requests survive a jump, so a file still waiting to open is opened before the jump
        // runs.
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                       [](const FrameRequest& waiting) {
                                           return waiting.kind != FrameRequest::Kind::Open;
                                       }),
                        m_pending.end());
        ++m_generation;
    } else if (IsStep(request.kind) && !m_pending.empty()) {
        FrameRequest& last = m_pending.back();
        // Only the last waiting request can merge, and only with the same kind and origin, so
        // order is kept: Next, Previous, Next stays three requests.
        if (last.kind == request.kind && last.fromSlider == request.fromSlider) {
            last.count += request.count;
            // Taking the new serial makes the merged request answer for the step just pushed too.
            last.serial = request.serial;
            return request.serial;
        }
    }
    m_pending.push_back(std::move(request));
    m_wake.wakeOne();
    return m_serial;
}

bool FrameRequestQueue::WaitPop(FrameRequest& request, quint64& generation) {
    QMutexLocker lock(&m_mutex);
    while (m_pending.empty() && !m_closed)
        m_wake.wait(&m_mutex);
    if (m_closed)
        return false;
    request = std::move(m_pending.front());
    m_pending.pop_front();
    generation = m_generation.load();
    return true;
}

void FrameRequestQueue::Close() {
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    // Waiting requests are dropped; the request being worked on sees the new generation and gives
    // up.
    m_pending.clear();
    ++m_generation;
    m_wake.wakeAll();
}

std::deque<FrameRequest> FrameRequestQueue::Pending() const {
    QMutexLocker lock(&m_mutex);
    return m_pending;
}
