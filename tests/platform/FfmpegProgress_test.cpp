/*
 * Tests FfmpegProgressReader, which reads ffmpeg's key=value progress text in chunks and returns a
 * FfmpegProgressBlock each time a "progress=" line closes a block. It also tests ParseFfmpegClock
 * and the two helpers that shorten ffmpeg's error text. The reader keeps unfinished lines between
 * Feed calls, so the way the bytes are split does not change the blocks. A value that is missing,
 * "N/A" or unreadable stays -1 rather than 0.
 */
#include "platform/FfmpegProgress.h"

#include <gtest/gtest.h>

namespace {
// What ffmpeg 5.1 writes for a video job, with the padding it really uses.
const QByteArray VideoBlocks = "frame=25\n"
                               "fps= 24.50\n"
                               "stream_0_0_q=28.0\n"
                               "bitrate=  72.7kbits/s\n"
                               "total_size=18337\n"
                               "out_time_us=1017000\n"
                               "out_time_ms=1017000\n"
                               "out_time=00:00:01.017000\n"
                               "dup_frames=0\n"
                               "drop_frames=0\n"
                               "speed=  24x\n"
                               "progress=continue\n"
                               "frame=50\n"
                               "fps=0.00\n"
                               "bitrate=N/A\n"
                               "total_size=N/A\n"
                               "out_time_us=2017000\n"
                               "out_time_ms=2017000\n"
                               "out_time=00:00:02.017000\n"
                               "speed=N/A\n"
                               "progress=end\n";

// Padding such as "fps= 24.50" and "bitrate=  72.7kbits/s" is trimmed. The unit is dropped, giving
// 24.5 and 72.7.
TEST(FfmpegProgress, BlocksOfAVideoJob) {
    FfmpegProgressReader reader;
    const auto blocks = reader.Feed(VideoBlocks);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].frame, 25);
    EXPECT_DOUBLE_EQ(blocks[0].fps, 24.5);
    // Quality is read from the "stream_0_0_q" key.
    EXPECT_DOUBLE_EQ(blocks[0].quality, 28.0);
    EXPECT_DOUBLE_EQ(blocks[0].bitRateKbps, 72.7);
    EXPECT_EQ(blocks[0].totalSize, 18337);
    EXPECT_EQ(blocks[0].outTimeUs, 1017000);
    EXPECT_FALSE(blocks[0].end);
    // N/A leaves a value unknown instead of turning it into 0.
    EXPECT_EQ(blocks[1].frame, 50);
    EXPECT_EQ(blocks[1].bitRateKbps, -1);
    EXPECT_EQ(blocks[1].totalSize, -1);
    EXPECT_EQ(blocks[1].outTimeUs, 2017000);
    // "progress=end" sets end; "progress=continue" leaves it false.
    EXPECT_TRUE(blocks[1].end);
}

TEST(FfmpegProgress, PiecesOfAnySizeGiveTheSameBlocks) {
    const auto whole = FfmpegProgressReader().Feed(VideoBlocks);
    // A piece of 1 splits every key and value, and 64 cuts across several lines. Each must give
    // the same blocks as feeding the whole text at once.
    for (const int piece : {1, 2, 7, 64}) {
        FfmpegProgressReader reader;
        QVector<FfmpegProgressBlock> blocks;
        for (qsizetype at = 0; at < VideoBlocks.size(); at += piece)
            blocks += reader.Feed(VideoBlocks.mid(at, piece));
        ASSERT_EQ(blocks.size(), whole.size()) << piece;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].frame, whole[i].frame) << piece;
            EXPECT_EQ(blocks[i].totalSize, whole[i].totalSize) << piece;
            EXPECT_EQ(blocks[i].outTimeUs, whole[i].outTimeUs) << piece;
            EXPECT_EQ(blocks[i].end, whole[i].end) << piece;
        }
    }
    // A block is only complete with its progress line.
    FfmpegProgressReader reader;
    // The text stops inside "progress=contin", so no block is returned yet. The rest of the line
    // stays buffered in the reader.
    EXPECT_TRUE(reader.Feed("frame=1\nout_time_us=40000\nprogress=contin").isEmpty());
    // The end of the line comes with "\r\n", and the "\r" must not spoil the value "continue".
    const auto blocks = reader.Feed("ue\r\n");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].outTimeUs, 40000);
}

// outTimeUs comes from out_time_us, else out_time_ms, else the out_time clock. out_time_ms is
// taken as microseconds: 1500000 stays 1500000. For the clock, 01:02:03.5 gives (3600 + 120 + 3) *
// 1000000 + 500000 = 3723500000. Negative values, unreadable values ("12abc") and "N/A" give -1.
// Spaces around a number are allowed.
TEST(FfmpegProgress, TheOutputTimeFromWhicheverKeyGivesIt) {
    struct Case {
        const char* text;
        qint64 outTimeUs;
    };
    const Case cases[] = {
        // An audio-only job: no frame, no quantiser.
        {"bitrate=  66.1kbits/s\ntotal_size=16839\nout_time_us=2038617\nout_time_ms=2038617\n"
         "out_time=00:00:02.038617\nprogress=end\n",
         2038617},
        {"out_time_us=N/A\nout_time_ms=1500000\nprogress=continue\n", 1500000},
        {"out_time_us=N/A\nout_time_ms=N/A\nout_time=01:02:03.5\nprogress=continue\n", 3723500000},
        {"out_time_us=N/A\nout_time_ms=N/A\nout_time=N/A\nprogress=continue\n", -1},
        // Before the first packet the time can be negative (encoder priming).
        {"out_time_us=-23220\nout_time_ms=-23220\nout_time=-00:00:00.023220\nprogress=continue\n",
         -1},
        {"out_time_us=  250000  \nprogress=continue\n", 250000},
        {"out_time_us=12abc\nprogress=continue\n", -1},
    };
    for (const Case& c : cases) {
        const auto blocks = FfmpegProgressReader().Feed(c.text);
        ASSERT_EQ(blocks.size(), 1) << c.text;
        EXPECT_EQ(blocks[0].outTimeUs, c.outTimeUs) << c.text;
        // None of these texts has a frame line, so frame stays -1.
        EXPECT_EQ(blocks[0].frame, -1) << c.text;
    }
}

// Fraction digits past six are cut, not rounded, so ".1234567" gives 123456. Minutes over 59, a
// bare dot, fewer than three fields and non-digits give -1. Hours have no two-digit limit: 2562046
// hours still fits in 64 bits. An hour count whose product overflows gives -1.
TEST(FfmpegProgress, ClockText) {
    struct Case {
        const char* text;
        qint64 microseconds;
    };
    const Case cases[] = {
        {"00:00:02.038617", 2038617},
        {"00:00:02", 2000000},
        {"10:00:00.000001", 36000000001},
        {"00:01:00.1234567", 60123456},
        {"N/A", -1},
        {"00:00:02.", -1},
        {"00:61:00", -1},
        {"1:2", -1},
        {"00:00:0x.5", -1},
        {"2562046:00:00", 2562046LL * 3600 * 1000000},
        {"31999999996800:00:00", -1}, // would overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFfmpegClock(c.text), c.microseconds) << c.text;
}
// ffmpeg writes a message it repeats once and then "Last message repeated N times": the
// lines shown keep the message with its count, and a count whose message was cut off the
// kept tail is no line of its own.
TEST(FfmpegProgress, ARepeatedMessageIsShownWithItsCount) {
    // The " @ address" part of the bracketed tag is removed, giving "[matroska]". The repeat line
    // becomes "(repeated 54 more times)" on the message above it. Shown lines are joined with
    // "\r".
    const QByteArray fullDisk =
        "[matroska @ 0x55aa07eb4a40] Error writing packet: No space left on device\n"
        "    Last message repeated 54 times\n"
        "av_interleaved_write_frame(): No space left on device\n"
        "Error writing trailer of out.mkv: No space left on device\n";
    EXPECT_EQ(LastErrorLines(fullDisk).toStdString(),
              "[matroska] Error writing packet: No space left on device (repeated 54 more "
              "times)\rav_interleaved_write_frame(): No space left on device\rError writing "
              "trailer of out.mkv: No space left on device");
    // FirstErrorLines keeps three lines. The repeat count is joined to its message and is not a
    // line of its own, so "d" is the line left out.
    EXPECT_EQ(FirstErrorLines("Unknown encoder 'x'\n    Last message repeated 2 times\nb\nc\nd\n")
                  .toStdString(),
              "Unknown encoder 'x' (repeated 2 more times)\rb\rc");
    // The count's message is not in the text, so the count is dropped and only "the end" remains.
    EXPECT_EQ(LastErrorLines("    Last message repeated 3 times\nthe end\n").toStdString(),
              "the end");
}
} // namespace
