#include "platform/FFDecoder.h"

#include "platform/BitmapRotation.h"
#include "platform/MediaFile.h"

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
}

namespace {
std::atomic<bool> g_libLoaded{false};

// The FFmpeg series the program is written for.
struct ExpectedLibrary {
    const char* fileName;
    unsigned (*version)();
    unsigned major;
};

const ExpectedLibrary ExpectedLibraries[] = {
    {"libavutil.so.57", &avutil_version, 57},
    {"libavcodec.so.59", &avcodec_version, 59},
    {"libavformat.so.59", &avformat_version, 59},
};

qint64 TimeOrNone(int64_t value) {
    return value == AV_NOPTS_VALUE ? NoTimeValue : value;
}

bool IsRealVideo(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}
} // namespace

FFDecoder::FFDecoder() = default;

FFDecoder::~FFDecoder() {
    CloseFile();
}

std::unique_ptr<MediaDecoder> FFDecoder::Create() {
    return std::make_unique<FFDecoder>();
}

bool FFDecoder::AVLibLoaded() const {
    return g_libLoaded.load();
}

bool FFDecoder::LoadAVLib(const QString& folder) {
    Q_UNUSED(folder) // the libraries are linked; what can still go wrong is a wrong series
    for (const auto& lib : ExpectedLibraries) {
        const unsigned found = lib.version() >> 16;
        if (found != lib.major) {
            m_lastError =
                QStringLiteral("Load library %1 error(#%2): %3")
                    .arg(QString::fromLatin1(lib.fileName))
                    .arg(found)
                    .arg(QStringLiteral("version %1 found, %2 expected").arg(found).arg(lib.major));
            return false;
        }
    }
    // Probing broken files is routine here; their complaints are not the user's business.
    av_log_set_level(AV_LOG_FATAL);
    g_libLoaded = true;
    return true;
}

bool FFDecoder::LoadFile(const QString& path, const QString& formatName) {
    CloseFile();
    m_format = OpenMediaFile(path, formatName, m_lastError, m_interrupted);
    return m_format != nullptr;
}

void FFDecoder::CloseFile() {
    if (m_format)
        avformat_close_input(&m_format);
}

TFileStreamInfo FFDecoder::FileStreamInfo() const {
    TFileStreamInfo info;
    if (!m_format)
        return info;
    info.Duration = TimeOrNone(m_format->duration); // AV_TIME_BASE is microseconds
    info.StartTime = TimeOrNone(m_format->start_time);
    info.BitRate = m_format->bit_rate;
    return info;
}

int FFDecoder::VideoStreamCount() const {
    if (!m_format)
        return 0;
    int count = 0;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        count += IsRealVideo(m_format->streams[i]) ? 1 : 0;
    return count;
}

bool FFDecoder::IsVideoStream(int streamIndex) const {
    if (!m_format || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= m_format->nb_streams)
        return false;
    return IsRealVideo(m_format->streams[streamIndex]);
}

bool FFDecoder::GetVideoStreamInfos(TVideoStreamInfo& info, int streamIndex) const {
    if (!IsVideoStream(streamIndex))
        return false;
    const AVStream* stream = m_format->streams[streamIndex];
    AVRational rate = stream->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0)
        rate = stream->r_frame_rate;
    info.FrameRate = {rate.num, rate.den};
    // The size as the picture is shown, turned as its stream asks.
    const bool turned = SwapsSides(DisplayRotation(stream));
    info.Width = turned ? stream->codecpar->height : stream->codecpar->width;
    info.Height = turned ? stream->codecpar->width : stream->codecpar->height;
    info.BitRate = stream->codecpar->bit_rate;
    if (info.BitRate <= 0) {
        // Matroska keeps the rate, when at all, in a statistics tag of the stream.
        if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "BPS", nullptr, 0))
            info.BitRate = QByteArray(tag->value).toLongLong();
    }
    info.Duration = stream->duration == AV_NOPTS_VALUE
                        ? NoTimeValue
                        : av_rescale_q(stream->duration, stream->time_base, MicrosecondTimeBase);
    return true;
}

int FFDecoder::StreamCount() const {
    return m_format ? static_cast<int>(m_format->nb_streams) : 0;
}

bool FFDecoder::GetAudioStreamInfos(TAudioStreamInfo& info, int streamIndex) const {
    if (!m_format || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= m_format->nb_streams)
        return false;
    const AVCodecParameters* codec = m_format->streams[streamIndex]->codecpar;
    if (codec->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    info.Channels = codec->ch_layout.nb_channels;
    info.SampleRate = codec->sample_rate;
    info.BitRate = codec->bit_rate;
    const AVStream* stream = m_format->streams[streamIndex];
    info.Duration = stream->duration == AV_NOPTS_VALUE
                        ? NoTimeValue
                        : av_rescale_q(stream->duration, stream->time_base, MicrosecondTimeBase);
    return true;
}

QString FFDecoder::FormatName() const {
    return m_format && m_format->iformat ? QString::fromUtf8(m_format->iformat->name) : QString();
}
