#include "platform/FFFrameDecoder.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr qint64 FrameStep = 40000; // 25 frames per second
constexpr int FrameCount = 50;      // two seconds

QString X264Params(bool openGop) {
    // Fixed B-frames, so that decoding order and display order differ; an open group puts
    // pictures that belong before a key frame after it.
    return QStringLiteral("bframes=2:b-adapt=0") +
           (openGop ? QStringLiteral(":open-gop=1") : QString());
}

bool MakeGroupedClip(const QString& path, int group, bool openGop, double seconds = 2.0,
                     const QString& size = QStringLiteral("160x120")) {
    return Fixtures::RunFfmpeg(
        {"-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("sine=duration=%1").arg(seconds),
         "-pix_fmt",
         "yuv420p",
         "-c:v",
         "libx264",
         "-g",
         QString::number(group),
         "-keyint_min",
         QString::number(group),
         "-sc_threshold",
         "0",
         "-x264-params",
         X264Params(openGop),
         "file:" + path});
}

std::vector<qint64> DecodeAll(FFFrameDecoder& decoder) {
    std::vector<qint64> times;
    while (decoder.Decode() && times.size() < 1000)
        times.push_back(decoder.FrameInfo().PTS);
    return times;
}

qint64 Now(const FFFrameDecoder& decoder) {
    return decoder.FrameInfo().PTS;
}

struct Clip {
    const char* extension;
    int group; // a key frame every `group` frames
    bool openGop;
};

// Every step lands on the frame just before or after, or on the key frame before or after,
// by the frames' own times; also across key frames, in containers with and without an index,
// and in an open group whose key frame is followed by pictures shown before it.
TEST(FrameDecoder, NavigationIsExact) {
    const Clip clips[] = {{"mp4", 10, false}, {"mkv", 12, true}, {"ts", 10, false}};
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.extension);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/clip.") + QLatin1String(clip.extension);
        ASSERT_TRUE(MakeGroupedClip(path, clip.group, clip.openGop));
        const int lastKey = (FrameCount - 1) / clip.group * clip.group;

        FFFrameDecoder decoder;
        ASSERT_TRUE(decoder.LoadAVLib(QString()));
        ASSERT_TRUE(decoder.LoadFile(path));
        EXPECT_EQ(decoder.VideoStreamCount(), 1);
        EXPECT_FALSE(decoder.DecodePreviousFrame()); // nothing on display yet
        TBitmap bitmap;
        EXPECT_FALSE(decoder.CopyToBitmap(bitmap));

        // Forward: the known frame times, key frames where the encoder put them.
        std::vector<qint64> times;
        std::vector<bool> keys;
        while (decoder.Decode() && times.size() < 100) {
            times.push_back(Now(decoder));
            keys.push_back(decoder.FrameInfo().KeyFrame);
        }
        ASSERT_EQ(times.size(), std::size_t(FrameCount));
        const qint64 t0 = times[0];
        EXPECT_GE(t0, 0);
        EXPECT_LT(t0, FrameStep);
        for (int k = 0; k < FrameCount; ++k) {
            EXPECT_EQ(times[k], t0 + k * FrameStep) << k;
            EXPECT_EQ(keys[k], k % clip.group == 0) << k;
        }
        EXPECT_FALSE(decoder.Decode()); // the end stays the end
        EXPECT_EQ(Now(decoder), times.back());
        ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
        EXPECT_EQ(bitmap.Width, 160);
        EXPECT_EQ(bitmap.Height, 120);
        EXPECT_EQ(bitmap.BytesPerLine, 480);
        EXPECT_EQ(bitmap.Pixels.size(), 480 * 120);

        // Back to the start one frame at a time. The last frames decoded are kept, so the
        // first steps back decode nothing again.
        const qint64 decodedBefore = decoder.DecodedPictureCount();
        for (int k = FrameCount - 2; k >= 0; --k) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << k;
            ASSERT_EQ(Now(decoder), times[k]) << k;
            if (k == FrameCount - 20) {
                EXPECT_EQ(decoder.DecodedPictureCount(), decodedBefore);
            }
        }
        EXPECT_FALSE(decoder.DecodePreviousFrame());
        EXPECT_EQ(Now(decoder), times[0]);

        // Key frame by key frame to the last group, and no further; the next frame after a
        // refused step is still the one after the frame on display.
        for (int k = clip.group; k <= lastKey; k += clip.group) {
            ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << k;
            ASSERT_EQ(Now(decoder), times[k]) << k;
        }
        EXPECT_FALSE(decoder.DecodeNextKeyFrame());
        EXPECT_EQ(Now(decoder), times[lastKey]);
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(Now(decoder), times[lastKey + 1]);

        // And back: from inside a group to its own key frame, then group by group.
        for (int k = lastKey; k >= 0; k -= clip.group) {
            ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << k;
            ASSERT_EQ(Now(decoder), times[k]) << k;
        }
        EXPECT_FALSE(decoder.DecodePreviousKeyFrame());
        EXPECT_EQ(Now(decoder), times[0]);

        // From the frame just before a key frame (a leading picture in the open group).
        ASSERT_TRUE(decoder.Seek(times[clip.group - 1]));
        while (decoder.Decode() && Now(decoder) < times[clip.group - 1]) {
        }
        ASSERT_EQ(Now(decoder), times[clip.group - 1]);
        ASSERT_TRUE(decoder.DecodeNextKeyFrame());
        EXPECT_EQ(Now(decoder), times[clip.group]);
        ASSERT_TRUE(decoder.DecodePreviousFrame());
        EXPECT_EQ(Now(decoder), times[clip.group - 1]);
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
        EXPECT_EQ(Now(decoder), times[0]);

        // Seek to 0: the first frame comes next.
        ASSERT_TRUE(decoder.Seek(0));
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(Now(decoder), times[0]);

        // Seek past the end: decoding on never goes beyond the last frame, then stops.
        if (decoder.Seek(10 * 1000000)) {
            int decoded = 0;
            while (decoder.Decode() && decoded < 100) {
                EXPECT_LE(Now(decoder), times.back());
                ++decoded;
            }
            EXPECT_LT(decoded, 100);
        }
        EXPECT_FALSE(decoder.Decode());
    }
}

// With room for a single picture every step back decodes its group again, and still lands
// on exactly the frame before.
TEST(FrameDecoder, StepsStayExactWithoutCache) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(MakeGroupedClip(path, 12, true));
    FFFrameDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    decoder.SetCacheBudget(1);
    ASSERT_TRUE(decoder.LoadFile(path));
    const std::vector<qint64> times = DecodeAll(decoder);
    ASSERT_EQ(times.size(), std::size_t(FrameCount));
    for (int k = FrameCount - 2; k >= 0; --k) {
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << k;
        ASSERT_EQ(Now(decoder), times[k]) << k;
    }
    for (int k = 1; k < FrameCount; ++k) {
        ASSERT_TRUE(decoder.Decode()) << k;
        ASSERT_EQ(Now(decoder), times[k]) << k;
    }
}

// A file cut off in the middle, and one whose frame size changes half-way.
TEST(FrameDecoder, TruncatedFileAndSizeChange) {
    QTemporaryDir dir;
    const QString whole = dir.path() + QStringLiteral("/whole.ts");
    ASSERT_TRUE(MakeGroupedClip(whole, 10, false));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString cut = dir.path() + QStringLiteral("/cut.ts");
    ASSERT_TRUE(Fixtures::WriteBytes(cut, bytes.left(bytes.size() * 6 / 10)));

    FFFrameDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    ASSERT_TRUE(decoder.LoadFile(cut));
    const std::vector<qint64> times = DecodeAll(decoder);
    ASSERT_GT(times.size(), std::size_t(10));
    ASSERT_LT(times.size(), std::size_t(FrameCount));
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    ASSERT_TRUE(decoder.DecodePreviousFrame());
    EXPECT_EQ(Now(decoder), times[times.size() - 2]);

    const QString small = dir.path() + QStringLiteral("/small.ts");
    const QString large = dir.path() + QStringLiteral("/large.ts");
    const QString list = dir.path() + QStringLiteral("/list.txt");
    const QString joined = dir.path() + QStringLiteral("/joined.ts");
    ASSERT_TRUE(MakeGroupedClip(small, 10, false, 1.0));
    ASSERT_TRUE(MakeGroupedClip(large, 10, false, 1.0, QStringLiteral("320x240")));
    ASSERT_TRUE(Fixtures::WriteBytes(list, "file 'small.ts'\nfile 'large.ts'\n"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "concat", "-safe", "0", "-i", "file:" + list, "-c", "copy", "file:" + joined}));
    ASSERT_TRUE(decoder.LoadFile(joined));
    std::vector<int> widths;
    TBitmap bitmap;
    while (decoder.Decode() && widths.size() < 100) {
        ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
        widths.push_back(bitmap.Width);
        EXPECT_EQ(bitmap.Height * 4, bitmap.Width * 3);
    }
    ASSERT_EQ(widths.size(), std::size_t(FrameCount));
    EXPECT_EQ(widths.front(), 160);
    EXPECT_EQ(widths.back(), 320);
}
} // namespace
