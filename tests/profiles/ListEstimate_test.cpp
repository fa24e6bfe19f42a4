#include "profiles/Catalogue.h"
#include "profiles/ListEstimate.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 Second = 1000000;

// A film with AAC sound as the list holds it: 2 Mbit/s of video, 192 kbit/s stereo sound.
SourceFacts Film() {
    SourceFacts source;
    source.known = true;
    source.hasVideo = true;
    source.videoBitRate = 2000000;
    source.frameRateNum = 25;
    source.frameRateDen = 1;
    source.width = 640;
    source.height = 360;
    source.hasAudio = true;
    source.audioChannels = 2;
    source.audioSampleRate = 48000;
    source.audioBitRates = 192000;
    source.firstAudioCodec = QStringLiteral("aac");
    return source;
}

SourceFacts Mp3Film() {
    SourceFacts source = Film();
    source.audioBitRates = 128000;
    source.firstAudioCodec = QStringLiteral("mp3");
    return source;
}

// Neither the stream nor the container tells the video's rate.
SourceFacts RateUnknown() {
    SourceFacts source = Film();
    source.videoBitRate = 0;
    return source;
}

FileRow Row(const SourceFacts& source, qint64 durationUs) {
    FileRow row;
    row.caption = QStringLiteral("clip.mp4");
    row.sub(SubItem::Path) = QStringLiteral("/videos/clip.mp4");
    row.sub(SubItem::DurationUs) = QString::number(durationUs);
    row.source = source;
    return row;
}

int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// MP4 with H.264 and AAC; the video bit rate by its entry ("Original" keeps the source's).
ConversionSnapshot Mp4(const char* videoBitrate) {
    SettingPositions boxes;
    boxes.videoFormat = At(Catalogue::VideoFormats(), "MP4");
    boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, "H.264");
    boxes.audioEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).audio, "AAC");
    boxes.videoBitrate = At(Catalogue::VideoBitrates(), videoBitrate);
    return SnapshotFromPositions(boxes);
}

// An extraction to this audio format, stereo at 192 kbit/s where the format takes a rate.
ConversionSnapshot Extraction(const char* format) {
    SettingPositions boxes;
    boxes.audioFormat = At(Catalogue::AudioFormats(), format);
    boxes.channel = At(Catalogue::AudioChannels(), "Stereo");
    boxes.audioBitrate = At(Catalogue::AudioBitrates(), "192");
    return SnapshotFromPositions(boxes);
}
} // namespace

// Rows × jobs: each row's output as its run would be fitted to it, summed; rows that cannot be
// estimated are counted and the text says "at least", or "unknown" when none can be.
TEST(ListEstimate, SumsEachRowsOutputForTheJob) {
    // 1500k + 128k for a minute, with the container's 1.5 %.
    constexpr qint64 FixedMinute = 12393150;
    const struct {
        const char* what;
        std::vector<FileRow> rows;
        EstimatedJob job;
        ConversionSnapshot settings;
        qint64 bytes;
        int known;
        int unknown;
        std::optional<qint64> least;
        const char* text;
    } cases[] = {
        {"fixed rates: every row, each by its own length",
         {Row(Film(), 60 * Second), Row(Mp3Film(), 120 * Second), Row(Film(), 30 * Second)},
         EstimatedJob::Conversion,
         Mp4("1500"),
         FixedMinute * 7 / 2,
         3,
         0,
         FixedMinute * 7 / 2,
         "Estimated output: 41 MB"},
        {"a row of unknown length",
         {Row(Film(), 60 * Second), Row(Film(), 0)},
         EstimatedJob::Conversion,
         Mp4("1500"),
         FixedMinute,
         1,
         1,
         FixedMinute,
         "Estimated output: at least 12 MB"},
        {"a kept rate nobody knows",
         {Row(Film(), 60 * Second), Row(RateUnknown(), 60 * Second)},
         EstimatedJob::Conversion,
         Mp4("Original"),
         16199400, // the source's 2000k and the chosen 128k
         1,
         1,
         16199400,
         "Estimated output: at least 15 MB"},
        {"an extraction needs no video rate",
         {Row(RateUnknown(), 60 * Second)},
         EstimatedJob::AudioExtraction,
         Extraction("MP3"),
         1461600,
         1,
         0,
         1461600,
         "Estimated output: 1 MB"},
        {"WAV: the samples, whatever the rate box says",
         {Row(Film(), 60 * Second)},
         EstimatedJob::AudioExtraction,
         Extraction("WAV"),
         11692800,
         1,
         0,
         11692800,
         "Estimated output: 11 MB"},
        {"copied sound: each source's own rate, into its own file type",
         {Row(Film(), 60 * Second), Row(Mp3Film(), 120 * Second)},
         EstimatedJob::AudioExtraction,
         Extraction("Original (copy)"),
         1461600 + 1948800,
         2,
         0,
         1461600 + 1948800,
         "Estimated output: 3 MB"},
        {"a typed command",
         {Row(Film(), 60 * Second)},
         EstimatedJob::TypedCommand,
         Mp4("1500"),
         0,
         0,
         1,
         std::nullopt,
         "Estimated output: unknown"},
        {"no row known: no length, an unknown kept rate, a source nobody probed",
         {Row(Film(), 0), Row(RateUnknown(), 60 * Second), Row(SourceFacts(), 60 * Second)},
         EstimatedJob::Conversion,
         Mp4("Original"),
         0,
         0,
         3,
         std::nullopt,
         "Estimated output: unknown"},
        {"an empty list", {}, EstimatedJob::Conversion, Mp4("1500"), 0, 0, 0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ListEstimate estimate = EstimateList(c.rows, c.job, c.settings);
        EXPECT_NEAR(double(estimate.bytes), double(c.bytes), 4);
        EXPECT_EQ(estimate.knownFiles, c.known);
        EXPECT_EQ(estimate.unknownFiles, c.unknown);
        const std::optional<qint64> least = LeastOutputBytes(estimate);
        ASSERT_EQ(least.has_value(), c.least.has_value());
        if (least) {
            EXPECT_NEAR(double(*least), double(*c.least), 4);
        }
        EXPECT_EQ(EstimateText(estimate), QLatin1String(c.text));
    }
}
