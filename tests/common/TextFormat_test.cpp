/*
 * Pins the text shown for durations, file sizes, grouped byte counts, frame rates, bit rates and
 * frame sizes, with tables for durations and sizes and single checks for the rest.
 */
#include "common/TextFormat.h"

#include <gtest/gtest.h>

namespace {
// One gibibyte is 2^30 bytes. Sizes up to and including it are shown in megabytes; anything larger
// is shown in gigabytes with two decimals.
constexpr qint64 GiB = 1073741824LL;

struct DurationCase {
    qint64 microseconds;
    const char* text;
};

TEST(DurationToText, DropsFractionsAndNeverWrapsHours) {
    // Partial seconds are cut off, not rounded: 3,723,999,999 µs is 3,723 s, which is 01:02:03.
    // Hours go past 99 without wrapping. The value 2^31+1 µs is 2,147 s, or 35 min 47 s, so the
    // input is not cut to 32 bits.
    const DurationCase cases[] = {
        {0, "00:00:00"},
        {999999, "00:00:00"},
        {1000000, "00:00:01"},
        {3723999999LL, "01:02:03"},
        {59LL * 60 * 1000000 + 59999999, "00:59:59"},
        {100LL * 3600 * 1000000, "100:00:00"},
        {(1LL << 31) + 1, "00:35:47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationToText(c.microseconds), QString::fromLatin1(c.text)) << c.microseconds;
}

struct SizeCase {
    qint64 bytes;
    const char* text;
};

TEST(SizeToText, MegabytesUpToOneGibibyteThenGigabytes) {
    const SizeCase cases[] = {
        {0, "0 MB"},
        {524287, "0 MB"},
        {524288, "1 MB"}, // half a mebibyte rounds up
        {1048576, "1 MB"},
        {GiB, "1,024 MB"},
        {GiB + 1, "1.00 GB"},
        {5LL * GiB + GiB / 2, "5.50 GB"},
        {2000LL * GiB, "2000.00 GB"}, // no thousands separator in gigabytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeToText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ListFormats, GroupedBytesRatesAndSizes) {
    EXPECT_EQ(GroupedBytesText(0), QString());
    EXPECT_EQ(GroupedBytesText(999), QStringLiteral("999"));
    EXPECT_EQ(GroupedBytesText(5000000000LL), QStringLiteral("5,000,000,000"));
    // 30000/1001 is 29.97002…, shown with two decimals. A zero denominator gives a dash instead of
    // a division.
    EXPECT_EQ(FrameRateText(30000, 1001), QStringLiteral("29.97 fps"));
    EXPECT_EQ(FrameRateText(25, 1), QStringLiteral("25.00 fps"));
    EXPECT_EQ(FrameRateText(25, 0), QStringLiteral("-"));
    EXPECT_EQ(VideoBitRateText(1500999), QStringLiteral("1500 kb"));
    EXPECT_EQ(VideoBitRateText(0), QStringLiteral("-"));
    EXPECT_EQ(VideoBitRateText(-5), QStringLiteral("-"));
    EXPECT_EQ(FrameSizeText(1920, 1080), QStringLiteral("1920x1080"));
}
} // namespace
