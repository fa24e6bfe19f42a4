/*
 * Tests the text helpers the burn window writes: the medium name, the data and disc lines, the
 * time stamp, and the written and elapsed texts.
 */
#include "burn/BurnTexts.h"

#include <QTime>
#include <gtest/gtest.h>

namespace {
// The two DVD-RW recording modes share one name. Every other medium keeps the type text it
// reports.
TEST(BurnTexts, MediumNameJoinsBothKindsOfDvdRw) {
    struct Case {
        TMediumTypeCode code;
        QString type;
        QString expected;
    };
    const QList<Case> cases{
        {mtcDVD_RW_RO, QStringLiteral("DVD-RW restricted overwrite"), QStringLiteral("DVD-RW")},
        {mtcDVD_RW_SR, QStringLiteral("DVD-RW sequential recording"), QStringLiteral("DVD-RW")},
        {mtcDVD_PLUS_R, QStringLiteral("DVD+R"), QStringLiteral("DVD+R")},
        {mtcImageFile, QStringLiteral("stdio file"), QStringLiteral("stdio file")},
    };
    for (const Case& c : cases) {
        TMediumInfo medium;
        medium.MediumTypeCode = c.code;
        medium.MediumType = c.type;
        EXPECT_EQ(MediumName(medium), c.expected);
    }
}

TEST(BurnTexts, DataAndDiscLines) {
    constexpr qint64 GiB = 1073741824;
    EXPECT_EQ(DataLine(1, 3 * 1048576), QStringLiteral("Data: 1 file, 3 MB"));
    EXPECT_EQ(DataLine(0, 1048576), QStringLiteral("Data: 0 files, 1 MB"));
    // Exactly 1 GiB stays in MB with a thousands separator, while one byte more switches to GB
    // with two decimals.
    EXPECT_EQ(DataLine(2, GiB), QStringLiteral("Data: 2 files, 1,024 MB"));
    EXPECT_EQ(DataLine(2, GiB + 1), QStringLiteral("Data: 2 files, 1.00 GB"));
    // 5 GiB / 2 is 2.5 GiB, shown as "2.50 GB".
    EXPECT_EQ(DataLine(12, 5 * GiB / 2), QStringLiteral("Data: 12 files, 2.50 GB"));

    TMediumInfo medium;
    medium.MediumType = QStringLiteral("DVD-RW sequential recording");
    medium.MediumTypeCode = mtcDVD_RW_SR;
    medium.MediumFreeSize = 4706074624.0;
    // The disc line uses MediumName, so the sequential-recording DVD-RW shows as plain DVD-RW,
    // with 4,706,074,624 free bytes as 4.38 GB.
    EXPECT_EQ(DiscLine(medium), QStringLiteral("Disc: DVD-RW, 4.38 GB"));
}

TEST(BurnTexts, TimeStampsAndProgressTexts) {
    // The locale's long time format, without its time zone.
    const QString stamp = TimeStamp(QTime(13, 2, 3));
    // 13:02:03 shows in twelve-hour form, without a leading zero on the hour. This expectation
    // assumes a locale whose long format is like that.
    EXPECT_TRUE(stamp.startsWith(QStringLiteral("[1:02:03"))) << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(QStringLiteral("PM] "))) << stamp.toStdString();
    // Matching the length as well as both ends proves nothing, such as a time zone, sits between
    // them.
    EXPECT_EQ(stamp.size(), QStringLiteral("[1:02:03 PM] ").size());

    // Both values are in bytes and are shown rounded to whole MB: 3.5 MiB becomes 4 MB, and
    // 1,234.4 MiB becomes 1,234.
    EXPECT_EQ(WrittenText(0, 3.5 * 1048576), QStringLiteral("Written: 0 of 4 MB"));
    EXPECT_EQ(WrittenText(1234.4 * 1048576, 4567.0 * 1048576),
              QStringLiteral("Written: 1,234 of 4,567 MB"));

    EXPECT_EQ(BurnElapsedText(1), QStringLiteral("00:00:01"));
    // 3,725 seconds is 1 hour, 2 minutes and 5 seconds.
    EXPECT_EQ(BurnElapsedText(3725), QStringLiteral("01:02:05"));
    // The erasing window shows minutes and seconds only.
    EXPECT_EQ(EraseElapsedText(3725), QStringLiteral("02:05"));
    EXPECT_EQ(EraseElapsedText(59), QStringLiteral("00:59"));
}
} // namespace
