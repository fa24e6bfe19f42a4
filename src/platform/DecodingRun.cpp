#include "platform/DecodingRun.h"

#include "platform/MediaFile.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

static_assert(NoStreamTime == AV_NOPTS_VALUE, "stream times pass through unchanged");

namespace {
constexpr int64_t NoTime = AV_NOPTS_VALUE;
// Decoding errors tolerated while the codec gives out its last pictures.
constexpr int MaxDrainErrors = 16;

// MPEG-4 Part 2 in AVI stores placeholder packets ("not coded" pictures of a packed
// bitstream) that the index marks as key frames; the picture's own coding type decides.
bool IsIntraVop(const AVPacket* packet) {
    constexpr uint8_t VopStartCode = 0xB6;
    constexpr int IntraCodingType = 0;
    for (int i = 0; i + 4 < packet->size; ++i) {
        const uint8_t* at = packet->data + i;
        if (at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == VopStartCode)
            return (at[4] >> 6) == IntraCodingType;
    }
    return true; // no picture header to go by: the container's flag stands
}

void FreePackets(std::deque<AVPacket*>& packets) {
    for (AVPacket*& packet : packets)
        av_packet_free(&packet);
    packets.clear();
}
} // namespace

DecodingRun::DecodingRun(QString& error) : m_error(error) {}

DecodingRun::~DecodingRun() {
    Close();
}

void DecodingRun::Open(AVFormatContext* format, AVStream* video, int videoIndex) {
    Close();
    m_format = format;
    m_video = video;
    m_videoIndex = videoIndex;
    m_packet = av_packet_alloc();
    m_decoded = av_frame_alloc();
    if (m_video) {
        const AVCodec* codec = avcodec_find_decoder(m_video->codecpar->codec_id);
        m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (m_codec && avcodec_parameters_to_context(m_codec, m_video->codecpar) >= 0) {
            m_codec->pkt_timebase = m_video->time_base;
            m_codec->thread_count = 0; // as many as the machine has
            if (avcodec_open2(m_codec, codec, nullptr) < 0)
                avcodec_free_context(&m_codec);
            // MPEG-4 Part 2 in AVI often packs a B-frame into the packet before it and leaves
            // an empty placeholder in its place; the codec can lose pictures of such a
            // stream, and the placeholders pass for key frames. Players unpack them first.
            const AVBitStreamFilter* unpack = m_video->codecpar->codec_id == AV_CODEC_ID_MPEG4
                                                  ? av_bsf_get_by_name("mpeg4_unpack_bframes")
                                                  : nullptr;
            if (m_codec && unpack && av_bsf_alloc(unpack, &m_unpack) >= 0) {
                avcodec_parameters_copy(m_unpack->par_in, m_video->codecpar);
                m_unpack->time_base_in = m_video->time_base;
                if (av_bsf_init(m_unpack) < 0)
                    av_bsf_free(&m_unpack);
            }
        } else {
            avcodec_free_context(&m_codec);
        }
    }
    Reset();
    m_waitForKey = false;
}

void DecodingRun::Close() {
    ClearPending();
    av_bsf_free(&m_unpack);
    m_unpackEnded = false;
    av_frame_free(&m_decoded);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    m_format = nullptr;
    m_video = nullptr;
    m_videoIndex = -1;
    m_afterSeek = m_atCurrent = m_waitForKey = m_inputEnded = m_drained = false;
    m_runKeyTime = m_lastDecodedTime = NoTime;
    m_clock.Clear();
    m_decodedPictures = 0;
}

bool DecodingRun::Cancelled() const {
    return m_cancel && m_cancel();
}

const AVPacket* DecodingRun::StartPacket() const {
    return m_pending.empty() ? nullptr : m_pending.front();
}

int64_t DecodingRun::Take(int64_t time) {
    const int64_t before = m_lastDecodedTime;
    m_atCurrent = false;
    m_lastDecodedTime = time;
    return before;
}

bool DecodingRun::IsKey(const AVPacket* packet) const {
    if ((packet->flags & AV_PKT_FLAG_KEY) == 0 || m_clock.IsFalseKey(packet->pos))
        return false;
    return m_video->codecpar->codec_id != AV_CODEC_ID_MPEG4 || IsIntraVop(packet);
}

int64_t DecodingRun::KeyTime(const AVPacket* packet) const {
    return m_clock.KeyTime(packet->pts, packet->dts);
}

bool DecodingRun::GuessedKeyTime(const AVPacket* packet) const {
    return m_clock.Guessed(packet->pts, packet->dts);
}

int64_t DecodingRun::PictureDuration() const {
    if (m_decoded->pkt_duration > 0)
        return m_decoded->pkt_duration;
    AVRational rate = m_video->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = m_video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 1;
    return std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), m_video->time_base));
}

// --- repositioning -------------------------------------------------------------------

void DecodingRun::Reset() {
    if (m_codec)
        avcodec_flush_buffers(m_codec);
    if (m_unpack)
        av_bsf_flush(m_unpack);
    m_unpackEnded = false;
    ClearPending();
    m_afterSeek = false;
    m_atCurrent = false;
    m_waitForKey = true;
    m_inputEnded = false;
    m_drained = false;
    m_runKeyTime = NoTime;
    m_lastDecodedTime = NoTime;
    m_clock.ResetRun();
}

void DecodingRun::ClearPending() {
    FreePackets(m_pending);
}

bool DecodingRun::PutBack(bool first) {
    AVPacket* copy = av_packet_clone(m_packet);
    av_packet_unref(m_packet);
    if (!copy)
        return false;
    if (first)
        m_pending.push_front(copy);
    else
        m_pending.push_back(copy);
    return true;
}

bool DecodingRun::SeekAtOrBefore(int64_t streamTime) {
    int rc = avformat_seek_file(m_format, m_videoIndex, std::numeric_limits<int64_t>::min(),
                                streamTime, streamTime, 0);
    if (rc < 0)
        rc = av_seek_frame(m_format, m_videoIndex, streamTime, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        m_error = AvErrorText(rc);
        return false;
    }
    Reset();
    return true;
}

bool DecodingRun::SeekBackward(int64_t target, bool anyFrame) {
    const int rc = av_seek_frame(m_format, m_videoIndex, target,
                                 anyFrame ? AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD
                                          : AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        m_error = AvErrorText(rc);
        return false;
    }
    Reset();
    return true;
}

bool DecodingRun::SeekToStart() {
    // Streams meant to be cut anywhere (MPEG transport and program streams) find their
    // times by bisection, which may land behind the first frame; their first byte is the
    // start. Other containers would misread a byte position; they seek by time.
    const int formatFlags = m_format->iformat->flags;
    if ((formatFlags & AVFMT_TS_DISCONT) && !(formatFlags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BYTE) >= 0) {
        Reset();
        return true;
    }
    return SeekAtOrBefore(m_video->start_time != NoTime ? m_video->start_time : 0);
}

// The key frame's packet waits in m_pending.
bool DecodingRun::StartBefore(int64_t bound, int64_t& keyTime) {
    const int64_t oneSecond =
        std::max<int64_t>(1, av_rescale_q(AV_TIME_BASE, MicrosecondTimeBase, m_video->time_base));
    const int64_t first = m_video->start_time != NoTime ? m_video->start_time : 0;
    int64_t target = bound - 1;
    int64_t back = oneSecond;
    bool fromStart = false;
    for (int tries = 0; tries < MaxSeekTries; ++tries) {
        if (Cancelled() || !(fromStart ? SeekToStart() : SeekAtOrBefore(target)))
            return false;
        int64_t key = NoTime;
        while (ReadVideoPacket() >= 0) {
            if (IsKey(m_packet)) {
                key = KeyTime(m_packet);
                break;
            }
            av_packet_unref(m_packet);
            if (Cancelled())
                return false;
        }
        if (key != NoTime && key < bound) {
            if (!PutBack(true))
                return false;
            keyTime = key;
            return true;
        }
        av_packet_unref(m_packet); // landed too late, or found no key frame before the end
        if (fromStart)
            return false; // not even the beginning of the file has a key frame below bound
        // Containers that find a time by bisection may land behind the first frame even when
        // asked for it: the last try starts from the first byte.
        fromStart = target <= first;
        if (key != NoTime)
            target = std::min(target, key - 1);
        target = std::max(target - back, first);
        back *= 2;
    }
    return false;
}

bool DecodingRun::StartAtLastKeyBefore(int64_t target, int64_t& keyTime) {
    if (!StartBefore(target, keyTime))
        return false;
    // Read on from the landing point: a later key frame below the target wins. The packets
    // from the latest one on start the run.
    std::deque<AVPacket*> kept;
    kept.swap(m_pending);
    while (ReadVideoPacket() >= 0) {
        const bool isKey = IsKey(m_packet);
        const int64_t time = isKey ? KeyTime(m_packet) : NoTime;
        const bool pastTarget = (isKey && time != NoTime && time >= target) ||
                                (m_packet->dts != NoTime && m_packet->dts >= target);
        if (isKey && time != NoTime && time < target) {
            FreePackets(kept);
            keyTime = time;
        }
        kept.push_back(av_packet_clone(m_packet));
        av_packet_unref(m_packet);
        if (!kept.back()) {
            kept.pop_back();
            FreePackets(kept);
            return false;
        }
        if (pastTarget)
            break;
        if (Cancelled()) {
            FreePackets(kept);
            return false;
        }
    }
    FreePackets(m_pending);
    m_pending.swap(kept);
    return true;
}

bool DecodingRun::StartAtKeyAfter(int64_t target, int64_t& keyTime) {
    int64_t key = NoTime;
    if (!StartBefore(target + 1, key))
        return false;
    // A key packet whose time is only a guess may be the next key frame even when the guess
    // says otherwise (MPEG program streams time few of them); its picture tells.
    int64_t next = NoTime;
    if (GuessedKeyTime(m_pending.front()))
        next = key;
    else
        ClearPending(); // the group on display is not wanted
    while (next == NoTime && ReadVideoPacket() >= 0) {
        const int64_t time = IsKey(m_packet) ? KeyTime(m_packet) : NoTime;
        if (time != NoTime && (time > target || GuessedKeyTime(m_packet))) {
            if (!PutBack(false))
                return false;
            next = time;
            break;
        }
        av_packet_unref(m_packet);
        if (Cancelled())
            return false;
    }
    keyTime = next;
    return next != NoTime;
}

// --- decoding ------------------------------------------------------------------------

int DecodingRun::ReadVideoPacket() {
    av_packet_unref(m_packet);
    if (!m_pending.empty()) {
        AVPacket* packet = m_pending.front();
        m_pending.pop_front();
        av_packet_move_ref(m_packet, packet);
        av_packet_free(&packet);
        return 0;
    }
    for (;;) {
        if (m_unpack) {
            const int filtered = av_bsf_receive_packet(m_unpack, m_packet);
            if (filtered == 0 || filtered != AVERROR(EAGAIN))
                return filtered;
        }
        const int rc = av_read_frame(m_format, m_packet);
        if (rc < 0) {
            if (!m_unpack || m_unpackEnded)
                return rc;
            m_unpackEnded = true;
            av_bsf_send_packet(m_unpack, nullptr); // the picture it still holds
            continue;
        }
        if (m_packet->stream_index != m_videoIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        if (!m_unpack)
            return 0;
        if (av_bsf_send_packet(m_unpack, m_packet) < 0)
            av_packet_unref(m_packet);
    }
}

bool DecodingRun::DecodePicture() {
    int drainErrors = 0;
    for (;;) {
        if (Cancelled())
            return false;
        const int rc = avcodec_receive_frame(m_codec, m_decoded);
        if (rc == 0) {
            // A picture's time: its presentation time, else its decoding time (all a file
            // without presentation times has), else counted on from the picture before
            // (the last pictures such a file gives out when the codec is drained).
            int64_t time = m_decoded->best_effort_timestamp;
            const bool ownTime = time != NoTime;
            if (time == NoTime && m_lastDecodedTime != NoTime)
                time = m_lastDecodedTime + PictureDuration();
            else if (time == NoTime && m_decoded->key_frame)
                time = m_runKeyTime; // a run near the end: only its key packet has a time
            m_decoded->best_effort_timestamp = time;
            // A leading picture without its references: timed before the run's key frame, or,
            // where that time is only a guess, given out before the key frame picture (a guess
            // too late would otherwise pass over the key frame itself).
            const bool leading =
                m_clock.RunKeyGuessed()
                    ? !m_clock.RunShowedKey() && !m_decoded->key_frame
                    : m_runKeyTime != NoTime && time != NoTime && time < m_runKeyTime;
            if (leading) {
                av_frame_unref(m_decoded);
                continue;
            }
            if (m_decoded->key_frame)
                m_clock.KeyPictureDecoded(time, ownTime, m_decoded->pkt_pos, m_decoded->pts);
            ++m_decodedPictures;
            return true;
        }
        if (rc == AVERROR_EOF || m_drained) {
            m_drained = true;
            return false;
        }
        if (m_inputEnded) {
            // A damaged picture near the end reports an error; the ones after it still come.
            if (rc != AVERROR(EAGAIN) && ++drainErrors < MaxDrainErrors)
                continue;
            m_drained = true;
            return false;
        }
        if (ReadVideoPacket() < 0) {
            m_inputEnded = true;
            avcodec_send_packet(m_codec, nullptr); // give out the pictures still held
            continue;
        }
        if (m_waitForKey) {
            if (!IsKey(m_packet))
                continue;
            m_waitForKey = false;
            m_runKeyTime = KeyTime(m_packet);
            m_clock.StartRun(m_packet->pts, m_packet->dts);
        }
        const int sent = avcodec_send_packet(m_codec, m_packet);
        if (sent == AVERROR(EAGAIN)) {
            // Pictures are still waiting to be taken out; the packet goes in after them.
            if (AVPacket* again = av_packet_clone(m_packet))
                m_pending.push_front(again);
        } else if (sent >= 0 && IsKey(m_packet) && m_packet->pts == NoTime &&
                   m_packet->dts != NoTime) {
            m_clock.KeyPacketSent(m_packet->pos, m_packet->dts);
        }
        // Any other refusal is a damaged packet: it is passed over, and the codec picks up
        // again at the following ones.
        av_packet_unref(m_packet);
    }
}

bool DecodingRun::DecodeKeyPictureAlone() {
    // The key packet, then the end of input: the codec gives out just its picture.
    bool decoded = false;
    if (ReadVideoPacket() >= 0 && avcodec_send_packet(m_codec, m_packet) >= 0 &&
        avcodec_send_packet(m_codec, nullptr) >= 0) {
        while (!decoded && !Cancelled()) {
            const int rc = avcodec_receive_frame(m_codec, m_decoded);
            if (rc == AVERROR_EOF || (rc < 0 && rc != AVERROR(EAGAIN)))
                break;
            decoded = rc == 0;
        }
    }
    av_packet_unref(m_packet);
    return decoded;
}
