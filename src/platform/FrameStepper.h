#pragma once

#include "platform/FrameDecoder.h"
#include "platform/PictureCache.h"

#include <cstdint>
#include <memory>

class DecodingRun;
struct AVFrame;

// The frame on display and the steps from it: to the next or previous frame or key frame,
// and seeks, each made exact over the runs of a DecodingRun, with the pictures of the runs
// kept to step back without decoding. Times are in the video stream's time base.
class FrameStepper {
public:
    explicit FrameStepper(DecodingRun& run);
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    void Open();
    void Close();

    // Bytes of decoded pictures kept around the frame on display for stepping back.
    void SetCacheBudget(qint64 bytes);

    // As FrameDecoder's calls of the same names, for a run that can decode.
    bool Decode();
    bool DecodeNextKeyFrame();
    bool DecodePreviousFrame();
    bool DecodePreviousKeyFrame();
    bool DecodeKeyFrameAt(int64_t time);
    // Also for a run that only reads.
    bool Seek(int64_t time, TSeekFlags flags);

    bool HasCurrent() const { return m_hasCurrent; }
    const AVFrame* Current() const { return m_current; }
    int64_t CurrentTime() const { return m_currentTime; }

private:
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    using CachedFrame = std::unique_ptr<AVFrame, FrameFree>;

    int64_t TakePicture(int64_t anchor, std::size_t keep);
    bool DecodeUntil(int64_t time, bool after);
    bool ShowRunKeyFrame(int64_t keyTime);

    void SetCurrent(AVFrame* picture, int64_t time);
    void SetCurrentFromDecoded();
    void SetCurrentFromCache(int64_t time);

    DecodingRun& m_run;
    PictureCache<CachedFrame> m_cache;

    AVFrame* m_current = nullptr;
    bool m_hasCurrent = false;
    int64_t m_currentTime = NoStreamTime;
};
