#include "platform/FrameStepper.h"

#include "platform/DecodingRun.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

// How the steps are made exact.
//
// A picture is known by its presentation time, and every decoding run starts at the packet
// of a key frame. A run passes over the pictures that present before its own key frame (the
// leading pictures of an open group refer to the group before and would come out broken),
// so it yields every picture from its key frame on, in presentation order, each exactly as
// a player that started earlier would show it.
//
// "Previous frame" of the picture at time T is the picture with the largest time below T. A
// run from the last key frame below T is decoded up to T, and the last picture below T is
// the answer; when T is itself a key frame that run covers the whole group before it.
// Containers that seek only roughly may land after T; they are asked for ever earlier times
// until the key frame they land on lies below T.
//
// Key frames come from the packets' key flags, found by reading packets without decoding
// them. The previous key frame is the last key packet timed below T: the reading starts
// where the container lands (which may be a group or more early) and goes on until the
// packets' decoding times pass T. The next key frame is the first key packet timed above T.
// Either run then starts at that packet.
//
// The pictures of the runs are kept, within a memory budget, by time, each linked to the
// picture its run decoded just before it. A link proves that no picture lies between the
// two, so a step back (or forward again) along linked pictures costs no decoding at all.
// Only where the chain ends is a run decoded again, and that run refills the cache with as
// many of the pictures leading up to the one on display as the budget holds (a jump's run
// keeps only its last second). The pictures farthest from the one on display go first.

namespace {
constexpr int64_t NoTime = NoStreamTime;
// About 80 full HD pictures: ten steps back after a jump cost no decoding.
constexpr qint64 DefaultCacheBudget = 256LL * 1024 * 1024;
// Tiny pictures would otherwise fill the budget with thousands of entries.
constexpr std::size_t MaxCachedFrames = 1000;
// Decoding forward keeps only the last second or so: every picture kept is fresh memory,
// and touching it for each picture of a long jump would cost more than the jump itself.
constexpr std::size_t ForwardTail = 25;
// Key packets found out to be no key frames, at most, in one step back by key frame.
constexpr int MaxFalseKeys = 8;

qint64 PictureBytes(const AVFrame* frame) {
    qint64 bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer)
            bytes += static_cast<qint64>(buffer->size);
    return bytes;
}
} // namespace

void FrameStepper::FrameFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

FrameStepper::FrameStepper(DecodingRun& run) : m_run(run), m_cache(DefaultCacheBudget) {}

FrameStepper::~FrameStepper() {
    Close();
}

void FrameStepper::Open() {
    Close();
    m_current = av_frame_alloc();
}

void FrameStepper::Close() {
    m_cache.Clear();
    av_frame_free(&m_current);
    m_hasCurrent = false;
    m_currentTime = NoTime;
}

void FrameStepper::SetCacheBudget(qint64 bytes) {
    m_cache.SetBudget(bytes);
    m_cache.Evict(m_hasCurrent ? m_currentTime : NoTime, MaxCachedFrames);
}

bool FrameStepper::Decode() {
    if (m_run.AfterSeek() || !m_hasCurrent || (m_run.AtCurrent() && m_currentTime == NoTime)) {
        m_run.SetAfterSeek(false);
        if (!m_run.DecodePicture())
            return false;
        TakePicture(NoTime, ForwardTail);
        SetCurrentFromDecoded();
        return true;
    }
    if (m_currentTime == NoTime)
        return false; // without a time only the run itself knew what came next
    const int64_t lastDecoded = m_run.LastDecodedTime();
    if (m_run.Drained() && lastDecoded != NoTime && lastDecoded <= m_currentTime)
        return false; // the run ended with the frame on display
    if (const int64_t next = m_cache.Next(m_currentTime); next != NoTime) {
        SetCurrentFromCache(next);
        return true;
    }
    // Go on with the run while it has not passed the frame on display; otherwise decode
    // again from the key frame at or before it.
    const bool runBehind =
        !m_run.Drained() && lastDecoded != NoTime && lastDecoded <= m_currentTime;
    if (!runBehind) {
        int64_t key = NoTime;
        if (!m_run.StartBefore(m_currentTime + 1, key))
            return false;
    }
    return DecodeUntil(m_currentTime, true);
}

bool FrameStepper::DecodePreviousFrame() {
    if (!m_hasCurrent || m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    if (const int64_t previous = m_cache.Previous(target); previous != NoTime) {
        SetCurrentFromCache(previous);
        return true;
    }
    AVFrame* best = av_frame_alloc();
    if (!best)
        return false;
    int64_t bestTime = NoTime;
    int64_t bound = target;
    for (int tries = 0; tries < DecodingRun::MaxSeekTries && bestTime == NoTime; ++tries) {
        int64_t key = NoTime;
        if (!m_run.StartBefore(bound, key))
            break;
        while (m_run.DecodePicture()) {
            const int64_t time = TakePicture(target, MaxCachedFrames);
            if (time != NoTime && time >= target)
                break;
            if (time != NoTime && time > bestTime) {
                av_frame_unref(best);
                av_frame_move_ref(best, m_run.Decoded());
                bestTime = time;
            }
            av_frame_unref(m_run.Decoded());
        }
        av_frame_unref(m_run.Decoded());
        if (m_run.Cancelled())
            break;
        bound = key; // that group had nothing below the target: look in the one before it
    }
    if (bestTime == NoTime || m_run.Cancelled()) {
        av_frame_free(&best);
        return false;
    }
    SetCurrent(best, bestTime);
    av_frame_free(&best);
    return true;
}

bool FrameStepper::DecodePreviousKeyFrame() {
    if (!m_hasCurrent || m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    // A key packet whose time was only guessed may turn out to be no key frame at all; it is
    // then known as such, and the search runs again.
    AVFrame* shown = av_frame_clone(m_current);
    if (!shown)
        return false;
    for (int tries = 0; tries < MaxFalseKeys; ++tries) {
        const std::size_t known = m_run.Clock().Facts();
        int64_t key = NoTime;
        if (!m_run.StartAtLastKeyBefore(target, key) || !ShowRunKeyFrame(key))
            break;
        if (m_currentTime < target) {
            av_frame_free(&shown);
            return true;
        }
        if (m_run.Clock().Facts() == known)
            break;
    }
    SetCurrent(shown, target);
    av_frame_free(&shown);
    return false;
}

bool FrameStepper::DecodeNextKeyFrame() {
    if (!m_hasCurrent)
        return Decode(); // decoding starts at a key frame anyway
    if (m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    int64_t next = NoTime;
    if (!m_run.StartAtKeyAfter(target, next))
        return false;
    AVFrame* shown = av_frame_clone(m_current);
    if (!shown)
        return false;
    bool found = ShowRunKeyFrame(next);
    // A guessed key frame that proves to lie at or before the frame left: the run goes on to
    // the first key frame picture after it.
    while (found && m_currentTime <= target) {
        found = m_run.DecodePicture();
        if (!found)
            break;
        const int64_t time = TakePicture(target, ForwardTail);
        if (m_run.Decoded()->key_frame && time != NoTime && time > target)
            SetCurrentFromDecoded();
        else
            av_frame_unref(m_run.Decoded());
    }
    if (!found)
        SetCurrent(shown, target); // no later key frame: the frame on display stays
    av_frame_free(&shown);
    return found;
}

bool FrameStepper::DecodeKeyFrameAt(int64_t time) {
    int64_t key = NoTime;
    if (!m_run.StartBefore(time + 1, key) || m_run.Cancelled())
        return false;
    if (key != NoTime && m_cache.Contains(key)) {
        SetCurrentFromCache(key);
        m_run.Reset();
        return true;
    }
    const bool shown = m_run.DecodeKeyPictureAlone();
    if (shown) {
        const int64_t pictureTime = m_run.Decoded()->best_effort_timestamp != NoTime
                                        ? m_run.Decoded()->best_effort_timestamp
                                        : key;
        SetCurrent(m_run.Decoded(), pictureTime);
    }
    // The codec has ended its input: the next step starts a run of its own.
    m_run.Reset();
    m_run.SetAtCurrent(false);
    return shown;
}

bool FrameStepper::Seek(int64_t time, TSeekFlags flags) {
    if (!(flags & (sfAny | sfBackward))) {
        // The key frame at or before the time, so that decoding on reaches the time exactly,
        // also where the container lands only roughly; before the first key frame, the start.
        int64_t key = NoTime;
        if (!m_run.StartBefore(time + 1, key) && (m_run.Cancelled() || !m_run.SeekToStart()))
            return false;
        m_run.SetAfterSeek(true);
        return true;
    }
    if (!m_run.SeekBackward(time, (flags & sfAny) != 0))
        return false;
    m_run.SetAfterSeek(true);
    return true;
}

// --- the runs' pictures --------------------------------------------------------------

// Files the picture just decoded in the cache, linked to the run's picture before it. The
// cache keeps what lies nearest the anchor: where the display is headed.
int64_t FrameStepper::TakePicture(int64_t anchor, std::size_t keep) {
    const int64_t time = m_run.Decoded()->best_effort_timestamp;
    const int64_t before = m_run.Take(time);
    if (time != NoTime) {
        const bool follows = before != NoTime && before < time;
        if (AVFrame* copy = av_frame_clone(m_run.Decoded())) {
            const qint64 bytes = PictureBytes(copy);
            m_cache.Put(time, follows ? before : NoTime, CachedFrame(copy), bytes);
        }
        m_cache.Evict(anchor != NoTime ? anchor : time, keep);
    }
    return time;
}

// Puts the key frame the run starts at on display; keyTime is the time its packet gave.
bool FrameStepper::ShowRunKeyFrame(int64_t keyTime) {
    const AVPacket* key = m_run.StartPacket();
    const bool exact = key && (key->pts != NoTime || m_run.Clock().Learned(key->dts));
    if (exact && m_cache.Contains(keyTime)) {
        SetCurrentFromCache(keyTime);
        return true;
    }
    if (exact)
        return DecodeUntil(keyTime, false);
    // Only a guess: the run's first key frame picture is the one, and its time is the key
    // packet's from now on.
    const int64_t position = key ? key->pos : -1;
    const int64_t keyDts = key ? key->dts : NoTime;
    while (m_run.DecodePicture()) {
        TakePicture(keyTime, ForwardTail);
        const AVFrame* decoded = m_run.Decoded();
        if (decoded->key_frame && decoded->best_effort_timestamp != NoTime) {
            if (position >= 0 && decoded->pkt_pos != position)
                m_run.Clock().MarkFalseKey(position);
            else if (keyDts != NoTime)
                m_run.Clock().Learn(keyDts, decoded->best_effort_timestamp);
            SetCurrentFromDecoded();
            return true;
        }
        av_frame_unref(m_run.Decoded());
    }
    return false;
}

// Decodes on in the current run to the first picture timed after `time` (at or after it when
// !after) and puts it on display.
bool FrameStepper::DecodeUntil(int64_t time, bool after) {
    while (m_run.DecodePicture()) {
        const int64_t decoded = TakePicture(time, ForwardTail);
        if (decoded != NoTime && (after ? decoded > time : decoded >= time)) {
            SetCurrentFromDecoded();
            return true;
        }
        av_frame_unref(m_run.Decoded());
    }
    return false;
}

// --- the frame on display ------------------------------------------------------------

void FrameStepper::SetCurrent(AVFrame* picture, int64_t time) {
    av_frame_unref(m_current);
    av_frame_move_ref(m_current, picture);
    m_hasCurrent = true;
    m_currentTime = time;
    m_run.SetAtCurrent(!m_run.AfterSeek() && time != NoTime && m_run.LastDecodedTime() == time);
}

void FrameStepper::SetCurrentFromDecoded() {
    SetCurrent(m_run.Decoded(), m_run.Decoded()->best_effort_timestamp);
    m_run.SetAtCurrent(true);
}

void FrameStepper::SetCurrentFromCache(int64_t time) {
    const CachedFrame* cached = m_cache.Find(time);
    if (!cached)
        return;
    AVFrame* copy = av_frame_clone(cached->get());
    if (!copy)
        return;
    SetCurrent(copy, time);
    av_frame_free(&copy);
}

