/*
 * Implements MediaDecoder over libavformat in the caller's process. It owns one open input, the
 * text of the last error and an interrupt test. It cannot be copied, since it owns the open input.
 */
#pragma once

#include "platform/MediaDecoder.h"
#include "platform/MediaInput.h"

// The media decoder over libavformat, in this process.
class FFDecoder : public MediaDecoder {
public:
    FFDecoder();
    ~FFDecoder() override;
    FFDecoder(const FFDecoder&) = delete;
    FFDecoder& operator=(const FFDecoder&) = delete;

    bool AVLibLoaded() const override;
    bool LoadAVLib(const QString& folder) override;

    bool LoadFile(const QString& path, const QString& formatName = QString()) override;
    // Takes effect at the next LoadFile, which hands the test to the input as it opens.
    void SetInterruptTest(std::function<bool()> interrupted) override {
        m_interrupted = std::move(interrupted);
    }
    void CloseFile() override;

    TFileStreamInfo FileStreamInfo() const override;
    int VideoStreamCount() const override;
    bool IsVideoStream(int streamIndex) const override;
    bool GetVideoStreamInfos(TVideoStreamInfo& info, int streamIndex) const override;
    QString FormatName() const override;
    int StreamCount() const override;
    bool GetAudioStreamInfos(TAudioStreamInfo& info, int streamIndex) const override;

    QString LastErrMsg() const override { return m_lastError; }

    static std::unique_ptr<MediaDecoder> Create();

private:
    // Closed by CloseFile and again by the destructor.
    MediaInput m_input;
    QString m_lastError;
    std::function<bool()> m_interrupted;
};
