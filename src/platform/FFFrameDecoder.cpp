#include "platform/FFFrameDecoder.h"

#include "platform/BitmapRotation.h"
#include "platform/FFDecoder.h"
#include "platform/MediaFile.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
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
constexpr int64_t NoTime = AV_NOPTS_VALUE;
// About 80 full HD pictures: ten steps back after a jump cost no decoding.
constexpr qint64 DefaultCacheBudget = 256LL * 1024 * 1024;
// Tiny pictures would otherwise fill the budget with thousands of entries.
constexpr std::size_t MaxCachedFrames = 1000;
// Decoding forward keeps only the last second or so: every picture kept is fresh memory,
// and touching it for each picture of a long jump would cost more than the jump itself.
constexpr std::size_t ForwardTail = 25;
// Key packets found out to be no key frames, at most, in one step back by key frame.
constexpr int MaxFalseKeys = 8;
// Containers that seek only roughly get this many tries at landing early enough.
constexpr int MaxSeekTries = 24;
// Decoding errors tolerated while the codec gives out its last pictures.
constexpr int MaxDrainErrors = 16;
// Spare bytes after an RGB picture: some swscale writers store whole vectors.
constexpr int PicturePadding = 64;

bool IsRealVideo(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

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

qint64 PictureBytes(const AVFrame* frame) {
    qint64 bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer)
            bytes += static_cast<qint64>(buffer->size);
    return bytes;
}

void FreePackets(std::deque<AVPacket*>& packets) {
    for (AVPacket*& packet : packets)
        av_packet_free(&packet);
    packets.clear();
}
} // namespace

FFFrameDecoder::FFFrameDecoder()
    : m_currentTime(NoTime), m_runKeyTime(NoTime), m_lastDecodedTime(NoTime),
      m_cacheBudget(DefaultCacheBudget) {}

FFFrameDecoder::~FFFrameDecoder() {
    CloseFile();
}

std::unique_ptr<FrameDecoder> FFFrameDecoder::Create() {
    return std::make_unique<FFFrameDecoder>();
}

bool FFFrameDecoder::AVLibLoaded() const {
    return FFDecoder().AVLibLoaded();
}

bool FFFrameDecoder::LoadAVLib(const QString& folder) {
    // The probing decoder owns the check of the library series; both share its outcome.
    FFDecoder libraries;
    if (libraries.LoadAVLib(folder))
        return true;
    m_lastError = libraries.LastErrMsg();
    return false;
}

void FFFrameDecoder::SetCacheBudget(qint64 bytes) {
    m_cacheBudget = bytes;
    Evict(m_hasCurrent ? m_currentTime : NoTime, MaxCachedFrames);
}

bool FFFrameDecoder::LoadFile(const QString& path, const QString& formatName) {
    CloseFile();
    m_format = OpenMediaFile(path, formatName, m_lastError);
    if (!m_format)
        return false;
    m_startUs = m_format->start_time != NoTime ? m_format->start_time : 0;
    m_packet = av_packet_alloc();
    m_decoded = av_frame_alloc();
    m_current = av_frame_alloc();
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVStream* stream = m_format->streams[i];
        if (!m_video && IsRealVideo(stream)) {
            m_video = stream;
            m_videoIndex = static_cast<int>(i);
        } else {
            stream->discard = AVDISCARD_ALL; // only the first video stream is ever read
        }
    }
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
    ResetRun();
    m_waitForKey = false; // the first run starts at the beginning of the file, key frame or not
    return true;
}

void FFFrameDecoder::CloseFile() {
    ClearPending();
    av_bsf_free(&m_unpack);
    m_unpackEnded = false;
    ClearCache();
    sws_freeContext(m_sws);
    m_sws = nullptr;
    av_frame_free(&m_current);
    av_frame_free(&m_decoded);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    if (m_format)
        avformat_close_input(&m_format);
    m_video = nullptr;
    m_videoIndex = -1;
    m_hasCurrent = false;
    m_currentTime = NoTime;
    m_afterSeek = m_atCurrent = m_waitForKey = m_inputEnded = m_drained = false;
    m_runKeyTime = m_lastDecodedTime = NoTime;
    m_runKeys.clear();
    m_keyPictureTimes.clear();
    m_falseKeys.clear();
    m_keyDelay = 0;
    m_decodedPictures = 0;
}

TFileStreamInfo FFFrameDecoder::FileStreamInfo() const {
    TFileStreamInfo info;
    if (!m_format)
        return info;
    info.Duration = m_format->duration != NoTime ? m_format->duration : NoTimeValue;
    info.StartTime = m_format->start_time != NoTime ? m_format->start_time : NoTimeValue;
    info.BitRate = m_format->bit_rate;
    return info;
}

QString FFFrameDecoder::FormatName() const {
    return m_format && m_format->iformat ? QString::fromUtf8(m_format->iformat->name) : QString();
}

int FFFrameDecoder::VideoStreamCount() const {
    if (!m_format)
        return 0;
    int count = 0;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        count += IsRealVideo(m_format->streams[i]) ? 1 : 0;
    return count;
}

TFirstVideoStreamInfo FFFrameDecoder::FirstVideoStreamInfo() const {
    TFirstVideoStreamInfo info;
    if (!m_video)
        return info;
    AVRational rate = m_video->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0)
        rate = m_video->r_frame_rate;
    info.FrameRate = {rate.num, rate.den};
    if (m_video->duration != NoTime && m_video->duration > 0)
        info.DurationScaled =
            av_rescale_q(m_video->duration, m_video->time_base, MicrosecondTimeBase);
    const bool turned = SwapsSides(DisplayRotation(m_video));
    info.Width = turned ? m_video->codecpar->height : m_video->codecpar->width;
    info.Height = turned ? m_video->codecpar->width : m_video->codecpar->height;
    return info;
}

TFrameInfo FFFrameDecoder::FrameInfo() const {
    TFrameInfo info;
    if (m_hasCurrent) {
        info.PTS = ToMicroseconds(m_currentTime);
        info.KeyFrame = m_current->key_frame != 0;
    }
    return info;
}

// --- navigation ----------------------------------------------------------------------

bool FFFrameDecoder::IsKey(const AVPacket* packet) const {
    if ((packet->flags & AV_PKT_FLAG_KEY) == 0 ||
        (packet->pos >= 0 && m_falseKeys.count(packet->pos) != 0))
        return false;
    return m_video->codecpar->codec_id != AV_CODEC_ID_MPEG4 || IsIntraVop(packet);
}

int64_t FFFrameDecoder::KeyTime(const AVPacket* packet) const {
    if (packet->pts != NoTime)
        return packet->pts;
    if (packet->dts == NoTime)
        return NoTime;
    const auto learned = m_keyPictureTimes.find(packet->dts);
    return learned != m_keyPictureTimes.end() ? learned->second : packet->dts + m_keyDelay;
}

int64_t FFFrameDecoder::PictureDuration() const {
    if (m_decoded->pkt_duration > 0)
        return m_decoded->pkt_duration;
    AVRational rate = m_video->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = m_video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 1;
    return std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), m_video->time_base));
}

bool FFFrameDecoder::Usable(int stream) const {
    return stream == -1 && m_codec && m_video;
}

bool FFFrameDecoder::Cancelled() const {
    return m_cancel && m_cancel();
}

int64_t FFFrameDecoder::ToStreamTime(qint64 microseconds) const {
    // Far beyond any real file, yet clear of overflow once the start time is added.
    constexpr qint64 Limit = qint64(1) << 60;
    const qint64 bounded = std::clamp(microseconds, -Limit, Limit);
    return av_rescale_q(bounded + m_startUs, MicrosecondTimeBase, m_video->time_base);
}

qint64 FFFrameDecoder::ToMicroseconds(int64_t streamTime) const {
    if (streamTime == NoTime || !m_video)
        return NoTimeValue;
    return av_rescale_q(streamTime, m_video->time_base, MicrosecondTimeBase) - m_startUs;
}

bool FFFrameDecoder::Decode(int stream) {
    if (!Usable(stream))
        return false;
    if (m_afterSeek || !m_hasCurrent || (m_atCurrent && m_currentTime == NoTime)) {
        m_afterSeek = false;
        if (!DecodePicture())
            return false;
        TakePicture(NoTime, ForwardTail);
        SetCurrentFromDecoded();
        return true;
    }
    if (m_currentTime == NoTime)
        return false; // without a time only the run itself knew what came next
    if (m_drained && m_lastDecodedTime != NoTime && m_lastDecodedTime <= m_currentTime)
        return false; // the run ended with the frame on display
    if (const int64_t next = CachedNext(m_currentTime); next != NoTime) {
        SetCurrentFromCache(next);
        return true;
    }
    // Go on with the run while it has not passed the frame on display; otherwise decode
    // again from the key frame at or before it.
    const bool runBehind =
        !m_drained && m_lastDecodedTime != NoTime && m_lastDecodedTime <= m_currentTime;
    if (!runBehind) {
        int64_t key = NoTime;
        if (!StartRunBefore(m_currentTime + 1, key))
            return false;
    }
    return DecodeUntil(m_currentTime, true);
}

bool FFFrameDecoder::DecodePreviousFrame(int stream) {
    if (!Usable(stream) || !m_hasCurrent || m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    if (const int64_t previous = CachedPrevious(target); previous != NoTime) {
        SetCurrentFromCache(previous);
        return true;
    }
    AVFrame* best = av_frame_alloc();
    if (!best)
        return false;
    int64_t bestTime = NoTime;
    int64_t bound = target;
    for (int tries = 0; tries < MaxSeekTries && bestTime == NoTime; ++tries) {
        int64_t key = NoTime;
        if (!StartRunBefore(bound, key))
            break;
        while (DecodePicture()) {
            const int64_t time = TakePicture(target, MaxCachedFrames);
            if (time != NoTime && time >= target)
                break;
            if (time != NoTime && time > bestTime) {
                av_frame_unref(best);
                av_frame_move_ref(best, m_decoded);
                bestTime = time;
            }
            av_frame_unref(m_decoded);
        }
        av_frame_unref(m_decoded);
        if (Cancelled())
            break;
        bound = key; // that group had nothing below the target: look in the one before it
    }
    if (bestTime == NoTime || Cancelled()) {
        av_frame_free(&best);
        return false;
    }
    SetCurrent(best, bestTime);
    av_frame_free(&best);
    return true;
}

bool FFFrameDecoder::DecodePreviousKeyFrame(int stream) {
    if (!Usable(stream) || !m_hasCurrent || m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    // A key packet whose time was only guessed may turn out to be no key frame at all; it is
    // then known as such, and the search runs again.
    AVFrame* shown = av_frame_clone(m_current);
    if (!shown)
        return false;
    for (int tries = 0; tries < MaxFalseKeys; ++tries) {
        const std::size_t known = m_falseKeys.size() + m_keyPictureTimes.size();
        if (!PreviousKeyFrameBefore(target))
            break;
        if (m_currentTime < target) {
            av_frame_free(&shown);
            return true;
        }
        if (m_falseKeys.size() + m_keyPictureTimes.size() == known)
            break;
    }
    SetCurrent(shown, target);
    av_frame_free(&shown);
    return false;
}

bool FFFrameDecoder::PreviousKeyFrameBefore(int64_t target) {
    int64_t key = NoTime;
    if (!StartRunBefore(target, key))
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
            key = time;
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
    return ShowRunKeyFrame(key);
}

bool FFFrameDecoder::DecodeNextKeyFrame(int stream) {
    if (!Usable(stream))
        return false;
    if (!m_hasCurrent)
        return Decode(stream); // decoding starts at a key frame anyway
    if (m_currentTime == NoTime)
        return false;
    const int64_t target = m_currentTime;
    int64_t key = NoTime;
    if (!StartRunBefore(target + 1, key))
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
            AVPacket* copy = av_packet_clone(m_packet);
            av_packet_unref(m_packet);
            if (!copy)
                return false;
            m_pending.push_back(copy);
            next = time;
            break;
        }
        av_packet_unref(m_packet);
        if (Cancelled())
            return false;
    }
    if (next == NoTime)
        return false;
    AVFrame* shown = av_frame_clone(m_current);
    if (!shown)
        return false;
    bool found = ShowRunKeyFrame(next);
    // A guessed key frame that proves to lie at or before the frame left: the run goes on to
    // the first key frame picture after it.
    while (found && m_currentTime <= target) {
        found = DecodePicture();
        if (!found)
            break;
        const int64_t time = TakePicture(target, ForwardTail);
        if (m_decoded->key_frame && time != NoTime && time > target)
            SetCurrentFromDecoded();
        else
            av_frame_unref(m_decoded);
    }
    if (!found)
        SetCurrent(shown, target); // no later key frame: the frame on display stays
    av_frame_free(&shown);
    return found;
}

bool FFFrameDecoder::GuessedKeyTime(const AVPacket* packet) const {
    return packet->pts == NoTime && packet->dts != NoTime &&
           m_keyPictureTimes.count(packet->dts) == 0;
}

bool FFFrameDecoder::DecodeKeyFrameAt(qint64 time, int stream) {
    if (!Usable(stream))
        return false;
    int64_t key = NoTime;
    if (!StartRunBefore(ToStreamTime(time) + 1, key) || Cancelled())
        return false;
    if (key != NoTime && IsCached(key)) {
        SetCurrentFromCache(key);
        ResetRun();
        return true;
    }
    // The key packet alone, then the end of input: the codec gives out just its picture, with
    // no wait for the pictures that would follow it.
    bool shown = false;
    if (ReadVideoPacket() >= 0 && avcodec_send_packet(m_codec, m_packet) >= 0 &&
        avcodec_send_packet(m_codec, nullptr) >= 0) {
        while (!shown && !Cancelled()) {
            const int rc = avcodec_receive_frame(m_codec, m_decoded);
            if (rc == AVERROR_EOF || (rc < 0 && rc != AVERROR(EAGAIN)))
                break;
            if (rc != 0)
                continue;
            const int64_t pictureTime =
                m_decoded->best_effort_timestamp != NoTime ? m_decoded->best_effort_timestamp : key;
            SetCurrent(m_decoded, pictureTime);
            shown = true;
        }
    }
    av_packet_unref(m_packet);
    // The codec has ended its input: the next step starts a run of its own.
    ResetRun();
    m_atCurrent = false;
    return shown;
}

bool FFFrameDecoder::Seek(qint64 time, TSeekFlags flags) {
    if (!m_format || !m_video)
        return false;
    const int64_t target = ToStreamTime(time);
    if (!(flags & (sfAny | sfBackward))) {
        // The key frame at or before the time, so that decoding on reaches the time exactly,
        // also where the container lands only roughly; before the first key frame, the start.
        int64_t key = NoTime;
        if (!StartRunBefore(target + 1, key) && (Cancelled() || !SeekToStart()))
            return false;
        m_afterSeek = true;
        return true;
    }
    const int rc = av_seek_frame(m_format, m_videoIndex, target,
                                 (flags & sfAny) ? AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD
                                                 : AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        m_lastError = AvErrorText(rc);
        return false;
    }
    ResetRun();
    m_afterSeek = true;
    return true;
}

// --- runs ----------------------------------------------------------------------------

void FFFrameDecoder::ResetRun() {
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
    m_runKeys.clear();
    m_runUnplacedKeys.clear();
    m_runStartDts = NoTime;
    m_runKeyGuessed = false;
    m_runShowedKey = false;
}

void FFFrameDecoder::ClearPending() {
    FreePackets(m_pending);
}

bool FFFrameDecoder::SeekAtOrBefore(int64_t streamTime) {
    int rc = avformat_seek_file(m_format, m_videoIndex, std::numeric_limits<int64_t>::min(),
                                streamTime, streamTime, 0);
    if (rc < 0)
        rc = av_seek_frame(m_format, m_videoIndex, streamTime, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        m_lastError = AvErrorText(rc);
        return false;
    }
    ResetRun();
    return true;
}

bool FFFrameDecoder::SeekToStart() {
    // Streams meant to be cut anywhere (MPEG transport and program streams) find their
    // times by bisection, which may land behind the first frame; their first byte is the
    // start. Other containers would misread a byte position; they seek by time.
    const int formatFlags = m_format->iformat->flags;
    if ((formatFlags & AVFMT_TS_DISCONT) && !(formatFlags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BYTE) >= 0) {
        ResetRun();
        return true;
    }
    return SeekAtOrBefore(m_video->start_time != NoTime ? m_video->start_time : 0);
}

// Positions a new run at a key frame timed below bound; its packet waits in m_pending.
bool FFFrameDecoder::StartRunBefore(int64_t bound, int64_t& keyTime) {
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
            AVPacket* copy = av_packet_clone(m_packet);
            av_packet_unref(m_packet);
            if (!copy)
                return false;
            m_pending.push_front(copy);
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

int FFFrameDecoder::ReadVideoPacket() {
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

// The run's next picture into m_decoded; false at its end (also of a truncated file).
bool FFFrameDecoder::DecodePicture() {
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
                m_runKeyGuessed ? !m_runShowedKey && !m_decoded->key_frame
                                : m_runKeyTime != NoTime && time != NoTime && time < m_runKeyTime;
            if (leading) {
                av_frame_unref(m_decoded);
                continue;
            }
            LearnKeyDelay(time, ownTime);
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
            m_runStartDts = m_packet->pts == NoTime ? m_packet->dts : NoTime;
            m_runKeyGuessed =
                m_runStartDts != NoTime && m_keyPictureTimes.count(m_runStartDts) == 0;
        }
        const int sent = avcodec_send_packet(m_codec, m_packet);
        if (sent == AVERROR(EAGAIN)) {
            // Pictures are still waiting to be taken out; the packet goes in after them.
            if (AVPacket* again = av_packet_clone(m_packet))
                m_pending.push_front(again);
        } else if (sent >= 0 && IsKey(m_packet) && m_packet->pts == NoTime &&
                   m_packet->dts != NoTime) {
            if (m_packet->pos >= 0)
                m_runKeys[m_packet->pos] = m_packet->dts;
            else
                m_runUnplacedKeys.push_back(m_packet->dts);
        }
        // Any other refusal is a damaged packet: it is passed over, and the codec picks up
        // again at the following ones.
        av_packet_unref(m_packet);
    }
}

// Files without presentation times (AVI) give a picture the decoding time of the packet that
// let the codec give it out, which comes some packets after the picture's own when pictures
// are reordered: a key frame's packet and its picture differ by a delay that depends on the
// pictures around it. Every key frame decoded pairs its packet with its picture's time; key
// frames not decoded yet are guessed with the delay seen last, and a step to one of them
// decodes up to the key frame picture itself rather than trusting the guess.
void FFFrameDecoder::LearnKeyDelay(int64_t pictureTime, bool ownTime) {
    if (!m_decoded->key_frame)
        return;
    // Where packets carry no file position, the run's own key frame stands for the delay.
    const bool runKey = !m_runShowedKey;
    m_runShowedKey = true;
    if (runKey && ownTime && m_runStartDts != NoTime)
        m_keyDelay = std::max<int64_t>(0, pictureTime - m_runStartDts);
    // A picture keeps the file position of its own packet, whatever time the codec gave it.
    // Packets without one (MPEG program streams) are paired in order: key frame pictures
    // come out in the order of their packets.
    int64_t dts = NoTime;
    const auto key = m_runKeys.find(m_decoded->pkt_pos);
    if (key != m_runKeys.end()) {
        dts = key->second;
        m_runKeys.erase(key);
    } else if (m_decoded->pkt_pos < 0 && m_decoded->pts == NoTime && !m_runUnplacedKeys.empty()) {
        dts = m_runUnplacedKeys.front();
        m_runUnplacedKeys.pop_front();
    } else {
        return;
    }
    if (pictureTime == NoTime)
        return;
    m_keyPictureTimes[dts] = pictureTime;
    m_keyDelay = std::max<int64_t>(0, pictureTime - dts);
}

// Files the picture just decoded in the cache, linked to the run's picture before it. The
// cache keeps what lies nearest the anchor: where the display is headed.
int64_t FFFrameDecoder::TakePicture(int64_t anchor, std::size_t keep) {
    const int64_t time = m_decoded->best_effort_timestamp;
    m_atCurrent = false;
    if (time != NoTime) {
        const bool follows = m_lastDecodedTime != NoTime && m_lastDecodedTime < time;
        CachePicture(time, follows ? m_lastDecodedTime : NoTime);
        Evict(anchor != NoTime ? anchor : time, keep);
    }
    m_lastDecodedTime = time;
    return time;
}

// Puts the key frame the run starts at on display; keyTime is the time its packet gave.
bool FFFrameDecoder::ShowRunKeyFrame(int64_t keyTime) {
    const AVPacket* key = m_pending.empty() ? nullptr : m_pending.front();
    const bool exact = key && (key->pts != NoTime || m_keyPictureTimes.count(key->dts) != 0);
    if (exact && IsCached(keyTime)) {
        SetCurrentFromCache(keyTime);
        return true;
    }
    if (exact)
        return DecodeUntil(keyTime, false);
    // Only a guess: the run's first key frame picture is the one, and its time is the key
    // packet's from now on.
    const int64_t position = key ? key->pos : -1;
    const int64_t keyDts = key ? key->dts : NoTime;
    while (DecodePicture()) {
        TakePicture(keyTime, ForwardTail);
        if (m_decoded->key_frame && m_decoded->best_effort_timestamp != NoTime) {
            if (position >= 0 && m_decoded->pkt_pos != position)
                m_falseKeys.insert(position);
            else if (keyDts != NoTime)
                m_keyPictureTimes[keyDts] = m_decoded->best_effort_timestamp;
            SetCurrentFromDecoded();
            return true;
        }
        av_frame_unref(m_decoded);
    }
    return false;
}

// Decodes on in the current run to the first picture timed after `time` (at or after it when
// !after) and puts it on display.
bool FFFrameDecoder::DecodeUntil(int64_t time, bool after) {
    while (DecodePicture()) {
        const int64_t decoded = TakePicture(time, ForwardTail);
        if (decoded != NoTime && (after ? decoded > time : decoded >= time)) {
            SetCurrentFromDecoded();
            return true;
        }
        av_frame_unref(m_decoded);
    }
    return false;
}

// --- the frame on display and the cache ------------------------------------------------

void FFFrameDecoder::SetCurrent(AVFrame* picture, int64_t time) {
    av_frame_unref(m_current);
    av_frame_move_ref(m_current, picture);
    m_hasCurrent = true;
    m_currentTime = time;
    m_atCurrent = !m_afterSeek && time != NoTime && m_lastDecodedTime == time;
}

void FFFrameDecoder::SetCurrentFromDecoded() {
    SetCurrent(m_decoded, m_decoded->best_effort_timestamp);
    m_atCurrent = true;
}

void FFFrameDecoder::SetCurrentFromCache(int64_t time) {
    const auto it = m_cache.find(time);
    if (it == m_cache.end())
        return;
    AVFrame* copy = av_frame_clone(it->second.frame);
    if (!copy)
        return;
    SetCurrent(copy, time);
    av_frame_free(&copy);
}

void FFFrameDecoder::CachePicture(int64_t time, int64_t previous) {
    AVFrame* copy = av_frame_clone(m_decoded);
    if (!copy)
        return;
    const qint64 bytes = PictureBytes(copy);
    auto it = m_cache.find(time);
    if (it != m_cache.end()) {
        m_cacheBytes -= it->second.bytes;
        av_frame_free(&it->second.frame);
        it->second.frame = copy;
        it->second.bytes = bytes;
        if (previous != NoTime)
            it->second.previous = previous;
    } else {
        m_cache.emplace(time, CachedFrame{copy, previous, NoTime, bytes});
    }
    m_cacheBytes += bytes;
    if (previous != NoTime) {
        const auto before = m_cache.find(previous);
        if (before != m_cache.end())
            before->second.next = time;
    }
}

void FFFrameDecoder::Evict(int64_t anchor, std::size_t keep) {
    while (m_cache.size() > 1 && (m_cacheBytes > m_cacheBudget || m_cache.size() > keep)) {
        const auto first = m_cache.begin();
        const auto last = std::prev(m_cache.end());
        const bool dropFirst =
            anchor == NoTime || (anchor - first->first) >= (last->first - anchor);
        const auto victim = dropFirst ? first : last;
        m_cacheBytes -= victim->second.bytes;
        av_frame_free(&victim->second.frame);
        m_cache.erase(victim);
    }
}

void FFFrameDecoder::ClearCache() {
    for (auto& entry : m_cache)
        av_frame_free(&entry.second.frame);
    m_cache.clear();
    m_cacheBytes = 0;
}

int64_t FFFrameDecoder::CachedNext(int64_t time) const {
    const auto self = m_cache.find(time);
    if (self != m_cache.end() && self->second.next != NoTime && IsCached(self->second.next))
        return self->second.next;
    const auto after = m_cache.upper_bound(time);
    if (after != m_cache.end() && after->second.previous == time)
        return after->first;
    return NoTime;
}

int64_t FFFrameDecoder::CachedPrevious(int64_t time) const {
    const auto self = m_cache.find(time);
    if (self != m_cache.end() && self->second.previous != NoTime && IsCached(self->second.previous))
        return self->second.previous;
    auto before = m_cache.lower_bound(time);
    if (before != m_cache.begin()) {
        --before;
        if (before->second.next == time)
            return before->first;
    }
    return NoTime;
}

// --- picture -------------------------------------------------------------------------

bool FFFrameDecoder::CopyToBitmap(TBitmap& bitmap) {
    if (!m_hasCurrent || m_current->width <= 0 || m_current->height <= 0)
        return false;
    const AVFrame* picture = m_current;
    m_sws = sws_getCachedContext(
        m_sws, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
        picture->width, picture->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    // Untagged HD video is BT.709 in practice, smaller video BT.601.
    int colorSpace = picture->colorspace;
    if (colorSpace == AVCOL_SPC_UNSPECIFIED)
        colorSpace = picture->height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = picture->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Refused for pictures that are RGB already, which need no matrix.
    sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorSpace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

    const int bytesPerLine = (picture->width * 3 + 3) & ~3;
    QByteArray pixels;
    pixels.resize(static_cast<qsizetype>(bytesPerLine) * picture->height + PicturePadding);
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    const int targetStride[4] = {bytesPerLine, 0, 0, 0};
    const int rows = sws_scale(m_sws, picture->data, picture->linesize, 0, picture->height, target,
                               targetStride);
    if (rows != picture->height)
        return false;
    pixels.resize(static_cast<qsizetype>(bytesPerLine) * picture->height);
    TBitmap decoded;
    decoded.Width = picture->width;
    decoded.Height = picture->height;
    decoded.BytesPerLine = bytesPerLine;
    decoded.Pixels = std::move(pixels);
    // Shown (and saved) as players show it.
    bitmap = RotatedBitmap(decoded, DisplayRotation(m_video));
    return true;
}
