/*
 * Wraps one opened FFmpeg format context, m_format, and answers the decoders' questions about its
 * streams. Open replaces any earlier file, and every query gives an empty, zero or nullptr answer
 * while no file is open. DescribeStream turns one AVStream into the properties window's
 * TStreamInfo. A stream that is a cover picture counts as video in kind but never as a real video
 * stream. The free functions read a single stream, so they also work on a context that is not held
 * by a MediaInput.
 */
#include "platform/MediaInput.h"

#include "platform/BitmapRotation.h"
#include "platform/MediaFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

namespace {
// Callers then test for one marker, NoTimeValue, instead of FFmpeg's AV_NOPTS_VALUE.
qint64 TimeOrNone(int64_t value) {
    return value == AV_NOPTS_VALUE ? NoTimeValue : value;
}

// A cover image is stored as a video stream with the attached-picture flag. The flag keeps it out
// of every video count and index here.
bool IsRealVideo(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

QString Tag(const AVStream* stream, const char* key) {
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, key, nullptr, 0);
    return tag ? QString::fromUtf8(tag->value) : QString();
}

// Only the fields that belong to the stream's kind are filled in. The rest keep their zero or
// empty defaults, which mean the file does not tell.
TStreamInfo DescribeStream(const AVStream* stream) {
    const AVCodecParameters* codec = stream->codecpar;
    TStreamInfo info;
    if (codec->codec_id != AV_CODEC_ID_NONE)
        info.Codec = QString::fromUtf8(avcodec_get_name(codec->codec_id));
    info.Language = Tag(stream, "language");
    info.Title = Tag(stream, "title");
    // This is also true of streams that ReadOnly has told the reader to skip.
    info.SetAside = stream->discard == AVDISCARD_ALL;
    info.DefaultTrack = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    switch (codec->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
        info.Kind = TStreamKind::Video;
        // For example, a 1920x1080 stream with a 90-degree display turn is reported as 1080x1920.
        const QSize size = ShownSize(stream);
        info.Width = size.width();
        info.Height = size.height();
        info.CoverPicture = !IsRealVideo(stream);
        // A cover picture keeps a frame rate of 0/0.
        if (!info.CoverPicture)
            info.FrameRate = StreamFrameRate(stream);
        break;
    }
    case AVMEDIA_TYPE_AUDIO: {
        info.Kind = TStreamKind::Audio;
        info.SampleRate = codec->sample_rate;
        info.Channels = codec->ch_layout.nb_channels;
        // The layout text is taken only when the channel count is known and the description
        // produced text.
        char layout[128] = {};
        if (codec->ch_layout.nb_channels > 0 &&
            av_channel_layout_describe(&codec->ch_layout, layout, sizeof layout) > 0)
            info.ChannelLayout = QString::fromUtf8(layout);
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        info.Kind = TStreamKind::Subtitle;
        // An unknown codec has no descriptor, so both flags stay false, which means unknown.
        if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->codec_id)) {
            info.TextSubtitle = (descriptor->props & AV_CODEC_PROP_TEXT_SUB) != 0;
            info.PictureSubtitle = (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0;
        }
        break;
    case AVMEDIA_TYPE_ATTACHMENT:
        info.Kind = TStreamKind::Other;
        info.Attachment = true;
        info.FileName = Tag(stream, "filename");
        break;
    default:
        info.Kind = TStreamKind::Other;
        break;
    }
    return info;
}
} // namespace

MediaInput::~MediaInput() {
    Close();
}

bool MediaInput::Open(const QString& path, const QString& formatName, QString& error,
                      const std::function<bool()>& interrupted) {
    // On failure m_format ends up nullptr, so the object then behaves as if no file were open.
    Close();
    m_format = OpenMediaFile(path, formatName, error, interrupted);
    return m_format != nullptr;
}

void MediaInput::Close() {
    if (m_format)
        avformat_close_input(&m_format);
}

TFileStreamInfo MediaInput::FileStreamInfo() const {
    TFileStreamInfo info;
    if (!m_format)
        return info;
    info.Duration = TimeOrNone(m_format->duration); // AV_TIME_BASE is microseconds
    info.StartTime = TimeOrNone(m_format->start_time);
    info.BitRate = m_format->bit_rate;
    for (int i = 0; i < StreamCount(); ++i)
        info.Streams.append(DescribeStream(m_format->streams[i]));
    info.Chapters = static_cast<int>(m_format->nb_chapters);
    return info;
}

QString MediaInput::FormatName() const {
    return m_format && m_format->iformat ? QString::fromUtf8(m_format->iformat->name) : QString();
}

int MediaInput::StreamCount() const {
    return m_format ? static_cast<int>(m_format->nb_streams) : 0;
}

AVStream* MediaInput::Stream(int index) const {
    // The check against a negative index comes before the unsigned cast, because a negative value
    // would wrap to a huge index.
    if (!m_format || index < 0 || static_cast<unsigned>(index) >= m_format->nb_streams)
        return nullptr;
    return m_format->streams[index];
}

int MediaInput::VideoStreamCount() const {
    int count = 0;
    for (int i = 0; i < StreamCount(); ++i)
        count += IsRealVideo(m_format->streams[i]) ? 1 : 0;
    return count;
}

bool MediaInput::IsVideoStream(int index) const {
    const AVStream* stream = Stream(index);
    return stream && IsRealVideo(stream);
}

int MediaInput::FirstVideoStream() const {
    for (int i = 0; i < StreamCount(); ++i)
        if (IsRealVideo(m_format->streams[i]))
            return i;
    return -1;
}

void MediaInput::ReadOnly(int index) {
    // An index that is out of range, such as -1, marks every stream to be skipped.
    for (int i = 0; i < StreamCount(); ++i)
        if (i != index)
            m_format->streams[i]->discard = AVDISCARD_ALL;
}

TRational StreamFrameRate(const AVStream* stream) {
    // A rate of 0/0 means unknown. For example, an average of 0/0 with a base rate of 30000/1001
    // gives 30000/1001.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0)
        rate = stream->r_frame_rate;
    return {rate.num, rate.den};
}

QSize ShownSize(const AVStream* stream) {
    const bool turned = SwapsSides(DisplayRotation(stream));
    const AVCodecParameters* codec = stream->codecpar;
    return turned ? QSize(codec->height, codec->width) : QSize(codec->width, codec->height);
}

qint64 StreamDuration(const AVStream* stream) {
    if (stream->duration != AV_NOPTS_VALUE)
        return av_rescale_q(stream->duration, stream->time_base, MicrosecondTimeBase);
    // Matroska keeps a stream's length, when at all, in a statistics tag ("00:00:03.523000000");
    // FFmpeg would otherwise lend every stream the container's, which a subtitle may stretch.
    int64_t tagged = 0;
    const QString tag = Tag(stream, "DURATION");
    // With the duration flag set, "00:00:03.523000000" parses to 3523000 microseconds, and the
    // digits past microseconds are ignored. A tag of zero is treated as unknown.
    if (!tag.isEmpty() && av_parse_time(&tagged, tag.toUtf8().constData(), 1) == 0 && tagged > 0)
        return tagged;
    return NoTimeValue;
}
