#pragma once

#include "platform/FrameDecoder.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>

struct AVBSFContext;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// The frame decoder over libavformat, libavcodec and libswscale.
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
    void SetCancelCheck(std::function<bool()> check) override { m_cancel = std::move(check); }

    // Bytes of decoded pictures kept around the frame on display for stepping back.
    void SetCacheBudget(qint64 bytes);
    // Pictures decoded since the file was opened (tests and benchmarks see the work done).
    qint64 DecodedPictureCount() const { return m_decodedPictures; }

    static std::unique_ptr<FrameDecoder> Create();

private:
    struct CachedFrame {
        AVFrame* frame = nullptr;
        int64_t previous; // time of the frame just before it, when known
        int64_t next;     // time of the frame just after it, when known
        qint64 bytes = 0;
    };

    bool Usable(int stream) const;
    bool IsKey(const AVPacket* packet) const;
    int64_t KeyTime(const AVPacket* packet) const;
    // True when KeyTime of this key packet is a guess from the learned delay.
    bool GuessedKeyTime(const AVPacket* packet) const;
    int64_t PictureDuration() const;
    void LearnKeyDelay(int64_t pictureTime, bool ownTime);
    bool Cancelled() const;
    int64_t ToStreamTime(qint64 microseconds) const;
    qint64 ToMicroseconds(int64_t streamTime) const;

    void ResetRun();
    void ClearPending();
    bool SeekAtOrBefore(int64_t streamTime);
    bool SeekToStart();
    bool StartRunBefore(int64_t bound, int64_t& keyTime);
    int ReadVideoPacket();
    bool DecodePicture();
    int64_t TakePicture(int64_t anchor, std::size_t keep);
    bool DecodeUntil(int64_t time, bool after);
    bool ShowRunKeyFrame(int64_t keyTime);
    bool PreviousKeyFrameBefore(int64_t target);

    void SetCurrent(AVFrame* picture, int64_t time);
    void SetCurrentFromDecoded();
    void SetCurrentFromCache(int64_t time);
    void CachePicture(int64_t time, int64_t previous);
    void Evict(int64_t anchor, std::size_t keep);
    void ClearCache();
    bool IsCached(int64_t time) const { return m_cache.count(time) != 0; }
    int64_t CachedNext(int64_t time) const;
    int64_t CachedPrevious(int64_t time) const;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_video = nullptr;
    int m_videoIndex = -1;
    AVPacket* m_packet = nullptr;
    AVBSFContext* m_unpack = nullptr; // MPEG-4 Part 2 with packed B-frames
    bool m_unpackEnded = false;
    AVFrame* m_decoded = nullptr;
    SwsContext* m_sws = nullptr;
    qint64 m_startUs = 0;
    QString m_lastError;
    std::function<bool()> m_cancel;

    // The frame on display.
    AVFrame* m_current = nullptr;
    bool m_hasCurrent = false;
    int64_t m_currentTime;

    // The decoding run: everything decoded since the last reposition, in presentation order.
    bool m_afterSeek = false;  // a public Seek: the next Decode starts the new run
    bool m_atCurrent = false;  // the run's next picture is the one after the frame on display
    bool m_waitForKey = false; // packets before the run's first key frame are skipped
    bool m_inputEnded = false; // the demuxer is exhausted; the codec is being drained
    bool m_drained = false;    // the codec has given its last picture
    int64_t m_runKeyTime;      // time of the key frame the run started at
    int64_t m_lastDecodedTime; // time of the run's last picture
    // Key frames of a file without presentation times: see LearnKeyDelay.
    // The run's untimed key packets whose pictures have not come out yet: file position ->
    // decoding time.
    std::map<int64_t, int64_t> m_runKeys;
    std::deque<int64_t> m_runUnplacedKeys;        // the same for packets without a file position
    std::map<int64_t, int64_t> m_keyPictureTimes; // key packet's decoding time -> picture time
    int64_t m_keyDelay = 0;
    int64_t m_runStartDts =
        static_cast<int64_t>(UINT64_C(0x8000000000000000)); // the run's key packet, when untimed
    bool m_runKeyGuessed = false; // m_runKeyTime comes from the learned delay, not the file
    bool m_runShowedKey = false;
    std::set<int64_t> m_falseKeys;   // positions of packets marked key that start no key frame
    std::deque<AVPacket*> m_pending; // packets read ahead by a key-frame search

    std::map<int64_t, CachedFrame> m_cache;
    qint64 m_cacheBytes = 0;
    qint64 m_cacheBudget;
    qint64 m_decodedPictures = 0;
};
