#include "inspect/PreviewMath.h"

#include <gtest/gtest.h>

namespace {
TEST(PreviewMath, FormatPTS) {
    const struct {
        qint64 microseconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00.000"},
        {999, "00:00:00.000"},    // below a millisecond: dropped
        {999999, "00:00:00.999"}, // never rounded up into the next second
        {65040000, "00:01:05.040"},
        {3723004000, "01:02:03.004"},
        {360000000000, "100:00:00.000"}, // hours are not capped
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPTS(c.microseconds), QLatin1String(c.text)) << c.microseconds;
}

TEST(PreviewMath, RoundHalfEven) {
    const struct {
        double value;
        qint64 rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {2.5000001, 3}, {-0.5, 0}, {-1.5, -2}, {46.7, 47}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(PreviewMath, FitRectKeepsAspectCentred) {
    const PixelRect window{0, 0, 586, 423};
    const struct {
        PixelRect source;
        PixelRect destination;
        PixelRect fitted;
    } cases[] = {
        {{0, 0, 1920, 1080}, window, {0, 47, 586, 376}},
        {{0, 0, 720, 576}, window, {29, 0, 557, 423}},
        {{0, 0, 1080, 1920}, window, {174, 0, 412, 423}},
        // Margins of exactly half a pixel go to the even number.
        {{0, 0, 100, 99}, {0, 0, 100, 100}, {0, 0, 100, 100}}, // 0.5 -> 0
        {{0, 0, 100, 97}, {0, 0, 100, 100}, {0, 2, 100, 98}},  // 1.5 -> 2
        {{0, 0, 100, 95}, {0, 0, 100, 100}, {0, 2, 100, 98}},  // 2.5 -> 2
        {{0, 0, 97, 100}, {0, 0, 100, 100}, {2, 0, 98, 100}},  // the height limits
        // Equal ratios count as the width limiting; a small frame is scaled up.
        {{0, 0, 16, 9}, {10, 20, 330, 200}, {10, 20, 330, 200}},
        // Nothing to fit into: no division by zero.
        {{0, 0, 160, 120}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const PixelRect r = FitRect(c.source, c.destination);
        EXPECT_EQ(r, c.fitted) << c.source.right << "x" << c.source.bottom << " -> " << r.left
                               << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(PreviewMath, SliderSetup) {
    const struct {
        int position, max, frames;
        SliderSetup expected; // max, tick interval, page step, position
    } cases[] = {
        {0, 10, 0, {10, 1, 5, 0}},   // a fresh slider keeps its range
        {5, 10, 9, {9, 1, 2, 4}},    // 4.5 -> 4
        {5, 10, 50, {50, 5, 5, 25}}, // the relative position stays
        {3, 10, 99, {99, 9, 5, 30}}, // 29.7
        {1, 2, 100, {100, 10, 5, 50}}, {7, 10, 1000, {1000, 100, 50, 700}},
        {0, 0, 0, {0, 1, 2, 0}}, // no range at all
    };
    for (const auto& c : cases) {
        const SliderSetup s = SetupSlider(c.position, c.max, c.frames);
        EXPECT_EQ(s.max, c.expected.max) << c.frames;
        EXPECT_EQ(s.tickInterval, c.expected.tickInterval) << c.frames;
        EXPECT_EQ(s.pageStep, c.expected.pageStep) << c.frames;
        EXPECT_EQ(s.position, c.expected.position) << c.frames;
    }
}

TEST(PreviewMath, SliderAndTimeLine) {
    EXPECT_EQ(SliderPositionForTime(50, 1000000, 2000000), 25);
    EXPECT_EQ(SliderPositionForTime(50, 20000, 2000000), 0);    // 0.5 -> 0
    EXPECT_EQ(SliderPositionForTime(50, 3000000, 2000000), 50); // beyond the duration
    EXPECT_EQ(SliderPositionForTime(100000, qint64(1) << 60, 1000000), 100000); // no overflow
    EXPECT_EQ(SliderPositionForTime(50, 1000000, 0), 0);

    EXPECT_EQ(SliderTargetTime(25, 50, 2000000), 1000000);
    EXPECT_EQ(SliderTargetTime(1, 3, 1000001), 333334);
    EXPECT_EQ(SliderTargetTime(5, 0, 2000000), 0);
}

TEST(PreviewMath, EstimateFrameCount) {
    EXPECT_EQ(EstimateFrameCount(2000000, 3000000, 25, 1), 50); // the stream's duration first
    EXPECT_EQ(EstimateFrameCount(0, 3000000, 25, 1), 75);
    EXPECT_EQ(EstimateFrameCount(-1, 1001000, 30000, 1001), 30);
    EXPECT_EQ(EstimateFrameCount(0, 0, 25, 1), 0);       // no duration at all
    EXPECT_EQ(EstimateFrameCount(2000000, 0, 25, 0), 0); // no frame rate
    EXPECT_EQ(EstimateFrameCount(qint64(1) << 62, 0, 1000, 1), 2147483647);
}
} // namespace
