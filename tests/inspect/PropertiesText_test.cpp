/*
 * Tests the text helpers behind the properties view: byte sizes that change unit in steps of 1024,
 * bit rates given a per-second suffix, captions for stream kinds, and stream summaries that join
 * only the known facts, in a fixed order. Each table row is checked on its own, and a failing row
 * reports its input.
 */
#include "inspect/PropertiesText.h"

#include <gtest/gtest.h>

namespace {
// The rows sit on each unit boundary. 1048575 bytes shows as "1,024 KB" because kilobytes round
// and the unit changes only at 1048576. Gigabytes take two decimals: 5000000000 / 1073741824 ≈
// 4.657, shown as "4.66".
TEST(PropertiesText, SizeTextBoundaries) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},           {1023, "1,023 bytes"},
        {1024, "1 KB"},           {1536, "2 KB"}, // a half rounds up
        {1048575, "1,024 KB"},    {1048576, "1 MB"},
        {1073741823, "1,024 MB"}, {1073741824, "1.00 GB"},
        {5000000000, "4.66 GB"},  {1649267441664, "1536.00 GB"}, // no grouping in gigabytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertiesSizeText(c.bytes), QLatin1String(c.text)) << c.bytes;
}

// A value ending in "kb" gains "/s". One that already ends in "/s", a dash or an empty text comes
// back unchanged, so the suffix is never doubled.
TEST(PropertiesText, BitRateIsARate) {
    const struct {
        const char* list;
        const char* shown;
    } cases[] = {
        {"2375 kb", "2375 kb/s"}, {"0 kb", "0 kb/s"},           {"-", "-"},
        {"", ""},                 {"2375 kb/s", "2375 kb/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertiesBitRateText(QString::fromUtf8(c.list)), QString::fromUtf8(c.shown))
            << c.list;
}

TEST(PropertiesText, StreamCaptionIsItsKind) {
    EXPECT_EQ(PropertiesStreamCaption(TStreamKind::Video), QStringLiteral("Video:"));
    EXPECT_EQ(PropertiesStreamCaption(TStreamKind::Audio), QStringLiteral("Audio:"));
    EXPECT_EQ(PropertiesStreamCaption(TStreamKind::Subtitle), QStringLiteral("Subtitle:"));
    EXPECT_EQ(PropertiesStreamCaption(TStreamKind::Other), QStringLiteral("Other:"));
}

// The rows pin the rules. A rate shows only with a nonzero base, and 30000/1001 gives "29.97". A
// size needs both sides nonzero. A cover picture replaces the rate. Language follows the codec
// facts, and a title comes last in double quotes with its inner quotes kept. A stream with nothing
// known shows "-".
TEST(PropertiesText, StreamTextTellsWhatIsKnownInOrder) {
    const auto video = [](const char* codec, int width, int height, int num, int den) {
        TStreamInfo s;
        s.Kind = TStreamKind::Video;
        s.Codec = QString::fromUtf8(codec);
        s.Width = width;
        s.Height = height;
        s.FrameRate = {num, den};
        return s;
    };
    const auto audio = [](const char* codec, const char* layout, int rate) {
        TStreamInfo s;
        s.Kind = TStreamKind::Audio;
        s.Codec = QString::fromUtf8(codec);
        s.ChannelLayout = QString::fromUtf8(layout);
        s.SampleRate = rate;
        return s;
    };
    // Takes the stream by value, so a builder's result can be tagged without a named variable.
    const auto tagged = [](TStreamInfo s, const char* language, const char* title) {
        s.Language = QString::fromUtf8(language);
        s.Title = QString::fromUtf8(title);
        return s;
    };
    TStreamInfo cover = video("mjpeg", 600, 600, 90000, 1);
    cover.CoverPicture = true;
    TStreamInfo subtitle;
    subtitle.Kind = TStreamKind::Subtitle;
    subtitle.Codec = QStringLiteral("subrip");
    TStreamInfo unknown;
    unknown.Kind = TStreamKind::Audio;
    // An empty codec and a 0/0 rate, to show that a size alone stands without a leading separator.
    TStreamInfo sizeOnly = video("", 1920, 1080, 0, 0);

    const struct {
        TStreamInfo stream;
        const char* text;
    } cases[] = {
        {video("h264", 1920, 1080, 30000, 1001), "h264, 1920x1080, 29.97 fps"},
        {video("h264", 160, 120, 25, 0), "h264, 160x120"},          // a rate without a base
        {video("mpeg4", 0, 120, 25, 1), "mpeg4, 25.00 fps"},        // half a size is none
        {cover, "mjpeg, 600x600, cover picture"},                   // a still has no rate
        {sizeOnly, "1920x1080"},
        {audio("aac", "stereo", 48000), "aac, stereo, 48000 Hz"},
        {audio("ac3", "5.1(side)", 0), "ac3, 5.1(side)"},
        {audio("flac", "", 22050), "flac, 22050 Hz"},
        {tagged(audio("aac", "stereo", 48000), "eng", "Director's \"cut\", 2"),
         "aac, stereo, 48000 Hz, eng, \"Director's \"cut\", 2\""},
        {tagged(subtitle, "fre", ""), "subrip, fre"},
        {tagged(subtitle, "", "Forced"), "subrip, \"Forced\""},
        {tagged(video("h264", 160, 120, 25, 1), "und", "Main"),
         "h264, 160x120, 25.00 fps, und, \"Main\""},
        {unknown, "-"},
        {tagged(unknown, "jpn", ""), "jpn"},
    };
    // The expected text goes into the failure message to name the row.
    for (const auto& c : cases)
        EXPECT_EQ(PropertiesStreamText(c.stream), QString::fromUtf8(c.text)) << c.text;
}
} // namespace
