/*
 * Checks the Catalogue lookups that turn positions in the settings boxes into display lists,
 * encoder lists, file extensions, priorities and thread counts, and the search that places a typed
 * frame size. Positions are what the settings store, so the tests pin each list's order and length
 * as well as its entries. A position outside a list gives an empty result here, not a failure.
 * CopiedAudioExtension is checked on its own: it picks a file type from a codec name and falls
 * back to .mka.
 */
#include "profiles/Catalogue.h"

#include <gtest/gtest.h>

using namespace Catalogue;

TEST(Catalogue, EncoderListsPerContainer) {
    struct Case {
        const char* container;
        QStringList video;
        QStringList audio;
        const char* extension;
    };
    // The table is in VideoFormats order, so the loop below can use each row's index as the
    // container's position.
    const Case cases[] = {
        {"AVI", {"MPEG4", "H.264", "DivX", "xVid"}, {"MP3", "AC3"}, ".avi"},
        {"M4V", {"MPEG4", "H.264"}, {"AAC"}, ".m4v"},
        {"MKV", {"MPEG4", "H.264", "H.265", "xVid"}, {"MP3", "AAC"}, ".mkv"},
        {"MOV", {"MPEG4", "H.264", "H.265"}, {"AAC"}, ".mov"},
        {"MP4", {"MPEG4", "H.264", "H.265"}, {"AAC", "AC3"}, ".mp4"},
        {"MPG", {"MPEG2"}, {"MP2"}, ".mpg"},
        {"TS", {"H.264", "H.265"}, {"AC3"}, ".ts"},
        {"VOB", {"MPEG2"}, {"MP2", "AC3"}, ".vob"},
        {"WebM", {"VP8"}, {"OGG"}, ".webm"},
        {"WMV", {"WMV"}, {"WMA"}, ".wmv"},
    };
    // Checking the count first keeps VideoFormats().at(position) inside the list for every row of
    // the table.
    ASSERT_EQ(VideoFormats().size(), std::size(cases));
    for (int position = 0; position < static_cast<int>(std::size(cases)); ++position) {
        const Case& c = cases[position];
        SCOPED_TRACE(c.container);
        EXPECT_EQ(VideoFormats().at(position), QLatin1String(c.container));
        // The encoder lists depend only on the container's position; for AVI at position 0 the
        // expected lists are four video and two audio encoders.
        const ContainerEncoders lists = EncoderLists(position);
        EXPECT_EQ(lists.video, c.video);
        EXPECT_EQ(lists.audio, c.audio);
        EXPECT_EQ(ContainerExtension(position), QLatin1String(c.extension));
    }
    // No container selected: both lists stay empty.
    for (int outside : {-1, 10}) {
        // -1 lies before the first container and 10 lies just past the last of the ten.
        EXPECT_TRUE(EncoderLists(outside).video.isEmpty());
        EXPECT_TRUE(EncoderLists(outside).audio.isEmpty());
        EXPECT_TRUE(ContainerExtension(outside).isEmpty());
    }
}

TEST(Catalogue, ListsAndMeanings) {
    EXPECT_EQ(VideoFrameSizes().size(), FrameSizeCount);
    EXPECT_EQ(VideoFrameSizes().first(), "Original");
    // The custom slot is the last entry and starts out holding the default custom size.
    EXPECT_EQ(VideoFrameSizes().at(CustomFrameSizePosition), "7680x4800");
    EXPECT_EQ(DefaultCustomFrameSize(), "7680x4800");
    EXPECT_EQ(VideoBitrates().size(), 30);
    EXPECT_EQ(VideoBitrates().last(), "50000");
    EXPECT_EQ(VideoAspects(), QStringList({"Original", "4:3", "16:9", "37:20", "47:20"}));
    EXPECT_EQ(VideoFrameRates(), QStringList({"Original", "10", "15", "25", "30"}));
    EXPECT_EQ(AudioSampleRates(),
              QStringList({"Original", "8000", "11025", "22050", "44100", "48000"}));
    EXPECT_EQ(AudioChannels(), QStringList({"Original", "Mono", "Stereo"}));
    EXPECT_EQ(AudioBitrates().first(), "32"); // no "Original": a bit rate is always given
    EXPECT_EQ(AudioBitrates().size(), 14);
    EXPECT_EQ(Priorities().at(InitialPriority), "Normal");

    // Stored positions keep their meaning: the copy entry came last.
    const QStringList extensions{".mp3", ".wav", ".ogg", ".flac", ".wma", ".mka"};
    ASSERT_EQ(AudioFormats(), QStringList({"MP3", "WAV", "OGG", "FLAC", "WMA", "Original (copy)"}));
    // CopyAudioFormat points at the sixth entry, index 5, which matches the sixth extension, .mka.
    EXPECT_EQ(AudioFormats().at(CopyAudioFormat), "Original (copy)");
    for (int position = 0; position < extensions.size(); ++position)
        EXPECT_EQ(AudioFormatExtension(position), extensions.at(position));
    // 6 is one past the six audio formats, so it gets an empty extension just as -1 does.
    EXPECT_TRUE(AudioFormatExtension(6).isEmpty());
    EXPECT_TRUE(AudioFormatExtension(-1).isEmpty());

    // Positions 0 to 3 in the priority box map in order to Idle, Lowest, Normal and Highest.
    EXPECT_EQ(PriorityAt(0), EncoderPriority::Idle);
    EXPECT_EQ(PriorityAt(1), EncoderPriority::Lowest);
    EXPECT_EQ(PriorityAt(2), EncoderPriority::Normal);
    EXPECT_EQ(PriorityAt(3), EncoderPriority::Highest);
    EXPECT_EQ(ThreadCount(QStringLiteral("8")), 8);
    // An empty text gives one thread, not zero.
    EXPECT_EQ(ThreadCount(QString()), 1);
    // Positions are what the settings keep: a longer list only adds at the end.
    EXPECT_EQ(ThreadsFor(2), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    // ThreadsFor(2) gives the eight entries 1 to 8, and ThreadsFor(12) starts with those same
    // eight and ends at 12, so a stored position keeps its meaning.
    EXPECT_EQ(ThreadsFor(12).mid(0, 8), ThreadsFor(2));
    EXPECT_EQ(ThreadsFor(12).last(), QStringLiteral("12"));
}

TEST(Catalogue, CustomFrameSizeFindsAnEntryOrTakesTheLastSlot) {
    QStringList entries = VideoFrameSizes();
    // An exact match returns that entry's position, here 14 for 1280x720.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("1280x720")), 14);
    // A size that matches no entry lands in the custom slot rather than giving -1.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("1000x500")), CustomFrameSizePosition);
    // "Original" is not a size; the comparison starts after it.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("Original")), CustomFrameSizePosition);
    // Once the slot holds a custom size, typing the old default lands in the slot again.
    entries.last() = QStringLiteral("1000x500");
    // Once the slot holds 1000x500, that text matches the slot itself.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("1000x500")), CustomFrameSizePosition);
    // The old default no longer appears in any entry, so it also goes to the slot.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("7680x4800")), CustomFrameSizePosition);
    // A partial size such as x500 is not taken as a match for 1000x500.
    EXPECT_EQ(FrameSizePositionFor(entries, QStringLiteral("x500")), CustomFrameSizePosition);
}

TEST(Catalogue, CopiedAudioGoesIntoTheFileTypeOfItsCodec) {
    struct Case {
        const char* codec;
        const char* extension;
    };
    const Case cases[] = {
        {"aac", ".m4a"},       {"mp3", ".mp3"},       {"vorbis", ".ogg"},    {"opus", ".opus"},
        {"flac", ".flac"},     {"ac3", ".ac3"},       {"pcm_s16le", ".wav"}, {"pcm_s24le", ".wav"},
        {"pcm_f32le", ".wav"}, {"pcm_u8", ".wav"},    {"pcm_mulaw", ".wav"}, {"wmav1", ".wma"},
        {"wmav2", ".wma"},     {"eac3", ".mka"},      {"dts", ".mka"},       {"alac", ".mka"},
        {"mp2", ".mka"},       {"wmapro", ".mka"},    {"", ".mka"},          {"AAC", ".mka"},
        {"pcm", ".mka"},       {"pcm_s16be", ".mka"}, {"pcm_s24be", ".mka"}, {"aac_latm", ".mka"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        // The expectations show the match is exact and case-sensitive: "AAC", "pcm", "aac_latm"
        // and the big-endian PCM codecs all fall back to .mka, as does the empty name.
        EXPECT_EQ(CopiedAudioExtension(QLatin1String(c.codec)), QLatin1String(c.extension));
    }
}
