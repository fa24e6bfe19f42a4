// The picture effects as a viewer sees them: a red marker in the top-left corner of the
// source must end up in the corner each turn or flip puts it.

#include "profiles/Catalogue.h"
#include "profiles/OptionBuilder.h"
#include "common/OptionText.h"
#include "support/Fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The source frame is 64 by 48, and the red box drawn below fills its top-left 16 by 12, a quarter
// of each side.
constexpr int Width = 64;
constexpr int Height = 48;

// None stands for both "no corner is red" and "more than one corner is red".
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight, None };

// Readable names let a failed comparison print words rather than enum values.
const char* CornerName(Corner corner) {
    switch (corner) {
    case Corner::TopLeft:
        return "top left";
    case Corner::TopRight:
        return "top right";
    case Corner::BottomLeft:
        return "bottom left";
    case Corner::BottomRight:
        return "bottom right";
    case Corner::None:
        break;
    }
    return "none";
}

// The first frame of a file as RGB bytes, and its size.
QByteArray FirstFrame(const QString& path, int& width, int& height) {
    // With csv=p=0 ffprobe prints just "width,height", for example "64,48".
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                 "-of", "csv=p=0", "file:" + path});
    // A timeout gives an empty array; RedCorner then finds the frame too short and reports None.
    if (!probe.waitForFinished(60000))
        return {};
    // QList::value gives an empty array for a missing field, so a bad answer leaves the size at 0.
    const QList<QByteArray> size = probe.readAllStandardOutput().trimmed().split(',');
    width = size.value(0).toInt();
    height = size.value(1).toInt();
    QProcess decode;
    // rgb24 raw video is three bytes per pixel in rows, so a 64x48 frame is 9216 bytes.
    decode.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-i", "file:" + path, "-frames:v", "1", "-f",
                  "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    if (!decode.waitForFinished(60000))
        return {};
    return decode.readAllStandardOutput();
}

// The one corner whose pixel is red.
Corner RedCorner(const QString& path) {
    int width = 0;
    int height = 0;
    const QByteArray rgb = FirstFrame(path, width, height);
    // The length check comes before any pixel is read, so a short or failed decode cannot be
    // indexed past its end.
    if (width <= 0 || height <= 0 || rgb.size() < width * height * 3)
        return Corner::None;
    // The loose thresholds (red above 160, green and blue below 90) let lossy encoding shift the
    // colour a little without losing the marker.
    auto red = [&](int x, int y) {
        const auto* pixel = reinterpret_cast<const unsigned char*>(rgb.constData()) +
                            (static_cast<qsizetype>(y) * width + x) * 3;
        return pixel[0] > 160 && pixel[1] < 90 && pixel[2] < 90;
    };
    // A few pixels in from the edge, where the encoder's blur does not reach.
    const int in = 3;
    // For a 64x48 frame the four samples are at (3,3), (60,3), (3,44) and (60,44).
    const std::pair<Corner, bool> corners[] = {
        {Corner::TopLeft, red(in, in)},
        {Corner::TopRight, red(width - 1 - in, in)},
        {Corner::BottomLeft, red(in, height - 1 - in)},
        {Corner::BottomRight, red(width - 1 - in, height - 1 - in)},
    };
    Corner found = Corner::None;
    for (const auto& [corner, isRed] : corners) {
        if (!isRed)
            continue;
        // A second red corner makes the answer ambiguous, so None is returned at once.
        if (found != Corner::None)
            return Corner::None; // more than one: no clear answer
        found = corner;
    }
    return found;
}

TEST(Effects, TurnsAreClockwiseAndFlipsMirror) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("marker.mkv"));
    // Five frames (0.2 s at 25 per second) of blue with the red box, stored losslessly with ffv1,
    // so the source's marker is exact.
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i",
                                     QStringLiteral("color=c=blue:size=%1x%2:rate=25:duration=0.2,"
                                                    "drawbox=x=0:y=0:w=16:h=12:color=red:t=fill")
                                         .arg(Width)
                                         .arg(Height),
                                     "-c:v", "ffv1", "file:" + source}));
    // This checks the detector against the untouched source before any effect result is trusted.
    ASSERT_EQ(RedCorner(source), Corner::TopLeft);

    // The helper starts from default EffectSettings and applies one setter, so each case sets only
    // the effect it tests.
    auto with = [](auto set) {
        EffectSettings effects;
        set(effects);
        return effects;
    };
    // By the expected corners, degrees 0, 1 and 2 turn 90, 180 and 270 degrees clockwise, and the
    // combined case turns first: top left goes to top right, and the vertical flip then takes it
    // to bottom right.
    const struct {
        const char* name;
        EffectSettings effects;
        Corner expected;
    } cases[] = {
        {"90 degrees", with([](EffectSettings& e) { e.rotate = true, e.degrees = 0; }),
         Corner::TopRight},
        {"180 degrees", with([](EffectSettings& e) { e.rotate = true, e.degrees = 1; }),
         Corner::BottomRight},
        {"270 degrees", with([](EffectSettings& e) { e.rotate = true, e.degrees = 2; }),
         Corner::BottomLeft},
        {"vertical flip", with([](EffectSettings& e) { e.vFlip = true; }), Corner::BottomLeft},
        {"horizontal flip", with([](EffectSettings& e) { e.hFlip = true; }), Corner::TopRight},
        {"both flips", with([](EffectSettings& e) { e.vFlip = e.hFlip = true; }),
         Corner::BottomRight},
        {"90 degrees and a vertical flip",
         with([](EffectSettings& e) { e.rotate = true, e.degrees = 0, e.vFlip = true; }),
         Corner::BottomRight},
    };
    // Only the container and video encoder are set; every other box stays at its default position.
    SettingPositions boxes;
    boxes.videoFormat = static_cast<int>(Catalogue::VideoFormats().indexOf("MKV"));
    boxes.videoEncoder = 1; // H.264
    for (const auto& c : cases) {
        // The options come from the same snapshot path the program uses, so the test covers how
        // effects become converter arguments.
        const QString options = BuildVideoOptions(SnapshotFromPositions(boxes, c.effects));
        // The built options go into the trace so a wrong corner shows the command that produced
        // it.
        SCOPED_TRACE(std::string(c.name) + ": " + qPrintable(options));
        const QString output = dir.filePath(QString::fromLatin1(c.name) + ".mkv");
        // Each case writes its own file, named after the case, in the temporary directory.
        ASSERT_TRUE(Fixtures::RunFfmpeg(QStringList{"-i", "file:" + source} +
                                        SplitOptionText(options) + QStringList{"file:" + output}));
        // Comparing names rather than enum values makes a failure message say which corner was
        // found.
        EXPECT_STREQ(CornerName(RedCorner(output)), CornerName(c.expected));
    }
}
} // namespace
