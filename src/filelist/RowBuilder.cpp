/*
 * Turns a decoder's probe of one file into a list row. ReadProbedFile reads the container info and
 * the first stream's video info, but only when stream 0 is video. It also gathers the SourceFacts
 * that ReadSourceFacts collects over all streams. BuildFileRow then fills the row's caption and
 * sub-items, with display text beside the raw numbers. The decoder must already hold the file when
 * ReadProbedFile runs.
 */
#include "filelist/RowBuilder.h"

#include "common/TextFormat.h"

#include <QFileInfo>

FileRow BuildFileRow(const ProbedFile& probed, const QString& mimeType) {
    FileRow row;
    row.caption = QFileInfo(probed.path).fileName();
    row.mimeType = mimeType;
    row.source = probed.source;
    // An unknown duration (NoTimeValue) and a negative one both become 0, so the duration text and
    // the raw microsecond column always agree.
    const qint64 duration =
        probed.fileInfo.Duration == NoTimeValue ? 0 : qMax<qint64>(0, probed.fileInfo.Duration);
    row.sub(SubItem::DurationText) = DurationToText(duration);
    row.sub(SubItem::SizeText) = GroupedBytesText(probed.size);
    row.sub(SubItem::Path) = probed.path;
    row.sub(SubItem::DurationUs) = QString::number(duration);
    row.sub(SubItem::SizeBytes) = QString::number(probed.size);
    // Without video in stream 0, the three video columns show "-" rather than empty text.
    if (probed.video) {
        const TVideoStreamInfo& v = *probed.video;
        row.sub(SubItem::FrameRate) = FrameRateText(v.FrameRate.num, v.FrameRate.den);
        row.sub(SubItem::VideoBitRate) = VideoBitRateText(v.BitRate);
        row.sub(SubItem::FrameSize) = FrameSizeText(v.Width, v.Height);
    } else {
        const QString none = QStringLiteral("-");
        row.sub(SubItem::FrameRate) = none;
        row.sub(SubItem::VideoBitRate) = none;
        row.sub(SubItem::FrameSize) = none;
    }
    return row;
}

namespace {
SourceFacts ReadSourceFacts(const MediaDecoder& decoder) {
    SourceFacts facts;
    facts.known = true;
    facts.containerBitRate = qMax<qint64>(0, decoder.FileStreamInfo().BitRate);
    for (int i = 0; i < decoder.StreamCount(); ++i) {
        TVideoStreamInfo video;
        // Only the first stream the decoder reports as video fills the video facts; later video
        // streams are skipped.
        if (!facts.hasVideo && decoder.GetVideoStreamInfos(video, i)) {
            facts.hasVideo = true;
            facts.videoBitRate = qMax<qint64>(0, video.BitRate);
            facts.frameRateNum = video.FrameRate.num;
            facts.frameRateDen = video.FrameRate.den;
            facts.width = video.Width;
            facts.height = video.Height;
        }
        TAudioStreamInfo audio;
        // Every audio stream adds its bit rate to the sum. Channels and sample rate come from the
        // stream with the most channels, and on a tie the earlier stream stays. For example, with
        // streams of 2, 6 and 6 channels, the second stream's values are kept.
        if (decoder.GetAudioStreamInfos(audio, i)) {
            if (!facts.hasAudio)
                facts.firstAudioCodec = audio.Codec;
            facts.audioBitRates += qMax<qint64>(0, audio.BitRate);
            if (!facts.hasAudio || audio.Channels > facts.audioChannels) {
                facts.hasAudio = true;
                facts.audioChannels = audio.Channels;
                facts.audioSampleRate = audio.SampleRate;
            }
        }
    }
    return facts;
}
} // namespace

ProbedFile ReadProbedFile(const MediaDecoder& decoder, const QString& path, qint64 size) {
    ProbedFile probed;
    probed.path = path;
    probed.size = size;
    probed.fileInfo = decoder.FileStreamInfo();
    // Stream 0 must itself be video; a file whose video comes later gets no video columns, though
    // ReadSourceFacts still finds it.
    if (decoder.VideoStreamCount() > 0 && decoder.IsVideoStream(0)) {
        TVideoStreamInfo video;
        if (decoder.GetVideoStreamInfos(video, 0))
            probed.video = video;
    }
    probed.source = ReadSourceFacts(decoder);
    return probed;
}
