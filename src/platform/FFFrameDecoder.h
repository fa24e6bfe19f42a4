#pragma once

#include "platform/DecodingRun.h"
#include "platform/FrameDecoder.h"
#include "platform/FrameStepper.h"
#include "platform/MediaInput.h"

#include <cstdint>

struct SwsContext;

// The frame decoder over libavformat, libavcodec and libswscale: the first video stream of a
// MediaInput, decoded in runs and stepped through by a FrameStepper.
class FFFrameDecoder : public FrameDecoder {
public:
    FFFrameDecoder();
    ~FFFrameDecoder() override;
    FFFrameDecoder(const FFFrameDecoder&) = delete;
    FFFrameDecoder& operator=(const FFFrameDecoder&) = delete;

    bool AVLibLoaded() const override;
    bool LoadAVLib(const QString& folder) override;
    QString LastErrMsg() const override { return m_lastError; }

    bool LoadFile(const QString& path, const QString& formatName = QString()) override;
    void CloseFile() override;

    TFileStreamInfo FileStreamInfo() const override;
    QString FormatName() const override;
    int VideoStreamCount() const override;
    TFirstVideoStreamInfo FirstVideoStreamInfo() const override;

    bool Decode(int stream = -1) override;
    bool DecodeNextKeyFrame(int stream = -1) override;
    bool DecodePreviousFrame(int stream = -1) override;
    bool DecodePreviousKeyFrame(int stream = -1) override;
    bool DecodeKeyFrameAt(qint64 time, int stream = -1) override;
    bool Seek(qint64 time, TSeekFlags flags = {}) override;

    TFrameInfo FrameInfo() const override;
    bool CopyToBitmap(TBitmap& bitmap) override;
    void SetCancelCheck(std::function<bool()> check) override {
        m_run.SetCancelCheck(std::move(check));
    }

    // Bytes of decoded pictures kept around the frame on display for stepping back.
    void SetCacheBudget(qint64 bytes);
    // Pictures decoded since the file was opened (tests and benchmarks see the work done).
    qint64 DecodedPictureCount() const { return m_run.DecodedPictureCount(); }

    static std::unique_ptr<FrameDecoder> Create();

private:
    bool Usable(int stream) const;
    int64_t ToStreamTime(qint64 microseconds) const;
    qint64 ToMicroseconds(int64_t streamTime) const;

    QString m_lastError;
    MediaInput m_input;
    DecodingRun m_run{m_lastError};
    FrameStepper m_stepper{m_run};
    SwsContext* m_sws = nullptr;
    qint64 m_startUs = 0;
};
