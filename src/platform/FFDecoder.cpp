/*
 * Reads the stream facts of media files through libavformat, inside this process. LoadAVLib checks
 * that each linked FFmpeg library belongs to the expected major series and sets a process-wide
 * flag. LoadFile opens a file into m_input, and the stream getters read from it until CloseFile or
 * destruction. Failures leave their text in m_lastError for LastErrMsg.
 */
#include "platform/FFDecoder.h"

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
}

namespace {
// Shared by every decoder in the process: set by the first successful LoadAVLib and never cleared.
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
        // The library version packs the major number above bit 16, so the shift leaves the major
        // alone; 0x3B2564 >> 16 gives 59.
        const unsigned found = lib.version() >> 16;
        if (found != lib.major) {
            // The error number in the message is the major version that was found, not an errno.
            m_lastError =
                QStringLiteral("Load library %1 error(#%2): %3")
                    .arg(QString::fromLatin1(lib.fileName))
                    .arg(found)
                    .arg(QStringLiteral("version %1 found, %2 expected").arg(found).arg(lib.major));
            // Stops at the first library of the wrong series, so only that one is named.
            return false;
        }
    }
    // Probing broken files is routine here; their complaints are not the user's business.
    av_log_set_level(AV_LOG_FATAL);
    g_libLoaded = true;
    return true;
}

bool FFDecoder::LoadFile(const QString& path, const QString& formatName) {
    return m_input.Open(path, formatName, m_lastError, m_interrupted);
}

void FFDecoder::CloseFile() {
    m_input.Close();
}

TFileStreamInfo FFDecoder::FileStreamInfo() const {
    return m_input.FileStreamInfo();
}

int FFDecoder::VideoStreamCount() const {
    return m_input.VideoStreamCount();
}

bool FFDecoder::IsVideoStream(int streamIndex) const {
    return m_input.IsVideoStream(streamIndex);
}

bool FFDecoder::GetVideoStreamInfos(TVideoStreamInfo& info, int streamIndex) const {
    if (!IsVideoStream(streamIndex))
        return false;
    const AVStream* stream = m_input.Stream(streamIndex);
    info.FrameRate = StreamFrameRate(stream);
    const QSize size = ShownSize(stream);
    info.Width = size.width();
    info.Height = size.height();
    info.BitRate = stream->codecpar->bit_rate;
    // A rate of zero or less counts as unknown; a tag text that is not a number gives 0 again.
    if (info.BitRate <= 0) {
        // Matroska keeps the rate, when at all, in a statistics tag of the stream.
        if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "BPS", nullptr, 0))
            info.BitRate = QByteArray(tag->value).toLongLong();
    }
    info.Duration = StreamDuration(stream);
    return true;
}

int FFDecoder::StreamCount() const {
    return m_input.StreamCount();
}

bool FFDecoder::GetAudioStreamInfos(TAudioStreamInfo& info, int streamIndex) const {
    const AVStream* stream = m_input.Stream(streamIndex);
    // No stream at that index gives false with info untouched.
    if (!stream)
        return false;
    const AVCodecParameters* codec = stream->codecpar;
    if (codec->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    // An unknown codec leaves info.Codec as the caller had it.
    if (codec->codec_id != AV_CODEC_ID_NONE)
        info.Codec = QString::fromUtf8(avcodec_get_name(codec->codec_id));
    info.Channels = codec->ch_layout.nb_channels;
    info.SampleRate = codec->sample_rate;
    info.BitRate = codec->bit_rate;
    info.Duration = StreamDuration(stream);
    return true;
}

QString FFDecoder::FormatName() const {
    return m_input.FormatName();
}
