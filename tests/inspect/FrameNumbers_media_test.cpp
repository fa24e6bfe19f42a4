#include "platform/FFFrameDecoder.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

// Clips whose every frame carries its number, drawn as eight black or white bars (bit 0 at
// the left), so that a step is checked by what the picture shows, not by the times the
// decoder reports.
namespace {
constexpr int Width = 160;
constexpr int Height = 120;
constexpr int BarWidth = Width / 8;
constexpr int FrameCount = 60;

QString NumberedSource(bool variableRate) {
    QString source =
        QStringLiteral("color=black:size=160x120:rate=25:duration=2.4,format=yuv420p,"
                       "geq=lum='if(mod(floor(N/pow(2,floor(X/%1))),2),235,16)':cb=128:cr=128")
            .arg(BarWidth);
    // The first half at 12.5 frames per second, the rest at 25.
    if (variableRate)
        source += QStringLiteral(",setpts='(if(lt(N,30),2*N,30+N))/25/TB'");
    return source;
}

// The number drawn into the frame on display; -1 when there is none.
int FrameNumber(FFFrameDecoder& decoder) {
    TBitmap bitmap;
    if (!decoder.CopyToBitmap(bitmap) || bitmap.Width != Width || bitmap.Height != Height)
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = bit * BarWidth + BarWidth / 2;
        const auto* pixel = reinterpret_cast<const uchar*>(bitmap.Pixels.constData()) +
                            (Height / 2) * bitmap.BytesPerLine + x * 3;
        if (pixel[1] > 128)
            number |= 1 << bit;
    }
    return number;
}

struct Clip {
    const char* name;
    const char* extension;
    QStringList codec;
    bool variableRate = false;
};

const Clip Clips[] = {
    // MPEG-4 Part 2 as XviD writes it. (libxvid itself loses the last packed B-frames of a
    // clip when it finishes, so no decoder can show them; FFmpeg's own encoder does not.)
    {"AVI, XviD with B-frames", "avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-bf", "2", "-g", "12"}},
    {"AVI, H.264 with B-frames",
     "avi",
     {"-c:v", "libx264", "-g", "12", "-x264-params", "bframes=2:b-adapt=0:scenecut=0"}},
    {"AVI, H.264 without B-frames",
     "avi",
     {"-c:v", "libx264", "-g", "12", "-x264-params", "bframes=0:scenecut=0"}},
    {"MPEG-PS, MPEG-2 with B-frames", "mpg", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12"}},
    {"TS, H.264 with B-frames",
     "ts",
     {"-c:v", "libx264", "-g", "12", "-x264-params", "bframes=2:b-adapt=0:scenecut=0"}},
    {"MP4, H.264 with B-frames",
     "mp4",
     {"-c:v", "libx264", "-g", "12", "-x264-params", "bframes=2:b-adapt=0:scenecut=0"}},
    {"MKV, H.264, variable frame rate",
     "mkv",
     {"-c:v", "libx264", "-g", "12", "-x264-params", "bframes=2:b-adapt=0:scenecut=0", "-fps_mode",
      "vfr"},
     true},
};

// Puts frame `number` on display, reached by a seek to its time and steps from there.
bool GoTo(FFFrameDecoder& decoder, const std::vector<qint64>& times, int number) {
    if (!decoder.Seek(times[number]))
        return false;
    while (decoder.Decode()) {
        const int shown = FrameNumber(decoder);
        if (shown >= number)
            return shown == number;
    }
    return false;
}

// Every container the list accepts steps exactly: frame by frame and key frame by key frame,
// both ways, from several places, to the first and the last frame.
TEST(FrameNumbers, StepsAreExactInEveryContainer) {
    QTemporaryDir dir;
    for (const Clip& clip : Clips) {
        SCOPED_TRACE(clip.name);
        const QString path = dir.filePath(QStringLiteral("clip.") + QLatin1String(clip.extension));
        ASSERT_TRUE(Fixtures::RunFfmpeg(
            QStringList{"-f", "lavfi", "-i", NumberedSource(clip.variableRate)} + clip.codec +
            QStringList{"file:" + path}));
        FFFrameDecoder decoder;
        ASSERT_TRUE(decoder.LoadAVLib(QString()));
        ASSERT_TRUE(decoder.LoadFile(path));

        // Forward to the very last frame; every frame has a time of its own.
        std::vector<qint64> times;
        std::set<int> keys;
        while (decoder.Decode() && times.size() < 2 * FrameCount) {
            ASSERT_EQ(FrameNumber(decoder), static_cast<int>(times.size()));
            ASSERT_NE(decoder.FrameInfo().PTS, NoTimeValue) << times.size();
            if (!times.empty()) {
                ASSERT_GT(decoder.FrameInfo().PTS, times.back()) << times.size();
            }
            if (decoder.FrameInfo().KeyFrame)
                keys.insert(static_cast<int>(times.size()));
            times.push_back(decoder.FrameInfo().PTS);
        }
        ASSERT_EQ(times.size(), std::size_t(FrameCount));
        ASSERT_TRUE(keys.count(0));
        ASSERT_GE(keys.size(), 3u);
        EXPECT_FALSE(decoder.Decode());
        EXPECT_EQ(FrameNumber(decoder), FrameCount - 1);

        // Back to the first frame one by one.
        for (int k = FrameCount - 2; k >= 0; --k) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << k;
            ASSERT_EQ(FrameNumber(decoder), k);
        }
        EXPECT_FALSE(decoder.DecodePreviousFrame());

        // Key frame to key frame, there and back, with a decoder that has learned nothing of
        // the file yet (key frames whose packets carry no time are only guessed).
        {
            FFFrameDecoder fresh;
            ASSERT_TRUE(fresh.LoadAVLib(QString()));
            ASSERT_TRUE(fresh.LoadFile(path));
            ASSERT_TRUE(fresh.Decode());
            for (auto key = std::next(keys.begin()); key != keys.end(); ++key) {
                ASSERT_TRUE(fresh.DecodeNextKeyFrame());
                ASSERT_EQ(FrameNumber(fresh), *key);
            }
            EXPECT_FALSE(fresh.DecodeNextKeyFrame());
            for (auto key = std::next(keys.rbegin()); key != keys.rend(); ++key) {
                ASSERT_TRUE(fresh.DecodePreviousKeyFrame());
                ASSERT_EQ(FrameNumber(fresh), *key);
            }
        }

        const int lastKey = *keys.rbegin();
        const int secondKey = *std::next(keys.begin());
        const int starts[] = {0,           secondKey - 1, secondKey,     secondKey + 1,
                              lastKey - 1, lastKey,       FrameCount - 1};
        for (const int start : starts) {
            SCOPED_TRACE(start);
            ASSERT_TRUE(GoTo(decoder, times, start));
            // Next and previous key frame, as often as there are any.
            int at = start;
            for (auto next = keys.upper_bound(at); next != keys.end();
                 next = keys.upper_bound(at)) {
                ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << at;
                ASSERT_EQ(FrameNumber(decoder), *next);
                at = *next;
            }
            EXPECT_FALSE(decoder.DecodeNextKeyFrame());
            ASSERT_TRUE(decoder.Decode() || at == FrameCount - 1);
            at = FrameNumber(decoder);
            while (at > 0) {
                const int previous = *std::prev(keys.lower_bound(at));
                ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << at;
                ASSERT_EQ(FrameNumber(decoder), previous);
                at = previous;
            }
            EXPECT_FALSE(decoder.DecodePreviousKeyFrame());

            // One frame on, one back, from the start position.
            ASSERT_TRUE(GoTo(decoder, times, start));
            if (start + 1 < FrameCount) {
                ASSERT_TRUE(decoder.Decode());
                EXPECT_EQ(FrameNumber(decoder), start + 1);
                ASSERT_TRUE(decoder.DecodePreviousFrame());
                EXPECT_EQ(FrameNumber(decoder), start);
            }
            if (start > 0) {
                ASSERT_TRUE(decoder.DecodePreviousFrame());
                EXPECT_EQ(FrameNumber(decoder), start - 1);
            }
        }
    }
}
} // namespace
