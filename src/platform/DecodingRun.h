#pragma once

#include "platform/KeyFrameClock.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <functional>

struct AVBSFContext;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The decoding run of one video stream: everything decoded since the last reposition, in
// presentation order, from the key frame the run started at (see FrameStepper.cpp). It reads
// the packets, also ahead of the decoding to find key frames, and learns the key frames'
// times across runs. Times are in the stream's time base.
class DecodingRun {
public:
    // Containers that seek only roughly get this many tries at landing early enough.
    static constexpr int MaxSeekTries = 24;

    // Failed repositioning is told in error.
    explicit DecodingRun(QString& error);
    ~DecodingRun();
    DecodingRun(const DecodingRun&) = delete;
    DecodingRun& operator=(const DecodingRun&) = delete;

    // Decodes video, a stream of format (none when nullptr; without a decoder for it, the
    // stream is read but not decoded). The first run starts at the beginning of the file, key
    // frame or not.
    void Open(AVFormatContext* format, AVStream* video, int videoIndex);
    void Close();
    const AVStream* Video() const { return m_video; }
    bool CanDecode() const { return m_codec && m_video; }

    void SetCancelCheck(std::function<bool()> check) { m_cancel = std::move(check); }
    bool Cancelled() const;

    // Each of these starts a new run where it lands.
    void Reset();
    bool SeekToStart();
    // At a key frame timed below bound, whose time goes to keyTime; its packet is the next.
    bool StartBefore(int64_t bound, int64_t& keyTime);
    // At the last key frame timed below target, found by reading on from where StartBefore
    // lands.
    bool StartAtLastKeyBefore(int64_t target, int64_t& keyTime);
    // At the first key frame timed after target or only guessed (its picture tells); false
    // when there is none.
    bool StartAtKeyAfter(int64_t target, int64_t& keyTime);
    // The container's own backward seek, to any frame or to a key frame.
    bool SeekBackward(int64_t target, bool anyFrame);

    // The run's next picture into Decoded(); false at its end (also of a truncated file).
    bool DecodePicture();
    // The picture of the run's key packet alone, with no wait for the pictures that would
    // follow it, into Decoded(). The codec's input ends: the next step needs a new run.
    bool DecodeKeyPictureAlone();
    AVFrame* Decoded() const { return m_decoded; }
    // The key packet the run starts at while it waits to be decoded; nullptr when there is
    // none.
    const AVPacket* StartPacket() const;

    // Notes that the picture in Decoded(), timed time, was taken from the run; returns the time
    // of the picture the run gave before it.
    int64_t Take(int64_t time);
    int64_t LastDecodedTime() const { return m_lastDecodedTime; }
    bool Drained() const { return m_drained; }
    // A public Seek: the next step forward starts the new run.
    bool AfterSeek() const { return m_afterSeek; }
    void SetAfterSeek(bool afterSeek) { m_afterSeek = afterSeek; }
    // The run's next picture is the one after the frame on display.
    bool AtCurrent() const { return m_atCurrent; }
    void SetAtCurrent(bool atCurrent) { m_atCurrent = atCurrent; }

    KeyFrameClock& Clock() { return m_clock; }
    qint64 DecodedPictureCount() const { return m_decodedPictures; }

private:
    bool IsKey(const AVPacket* packet) const;
    int64_t KeyTime(const AVPacket* packet) const;
    bool GuessedKeyTime(const AVPacket* packet) const;
    int64_t PictureDuration() const;
    bool SeekAtOrBefore(int64_t streamTime);
    int ReadVideoPacket();
    void ClearPending();
    // Moves the packet just read to the pending ones, first or last; false without memory.
    bool PutBack(bool first);

    QString& m_error;
    std::function<bool()> m_cancel;
    AVFormatContext* m_format = nullptr;
    AVStream* m_video = nullptr;
    int m_videoIndex = -1;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVBSFContext* m_unpack = nullptr; // MPEG-4 Part 2 with packed B-frames
    bool m_unpackEnded = false;
    AVFrame* m_decoded = nullptr;
    std::deque<AVPacket*> m_pending; // packets read ahead by a key-frame search

    bool m_afterSeek = false;
    bool m_atCurrent = false;
    bool m_waitForKey = false; // packets before the run's first key frame are skipped
    bool m_inputEnded = false; // the demuxer is exhausted; the codec is being drained
    bool m_drained = false;    // the codec has given its last picture
    int64_t m_runKeyTime = NoStreamTime;      // time of the key frame the run started at
    int64_t m_lastDecodedTime = NoStreamTime; // time of the run's last picture
    KeyFrameClock m_clock;
    qint64 m_decodedPictures = 0;
};
