#include "burn/FakeBurner.h"
#include "burn/SpeedList.h"

#include <gtest/gtest.h>

namespace {
const QStringList FixedList{QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("8x"),
                            QStringLiteral("6x"),  QStringLiteral("4x"),  QStringLiteral("2x")};

// 16x, 12x, 8x and 4x of a DVD.
const QList<int> DvdSpeeds{22160, 16620, 11080, 5540};

TEST(SpeedList, FixedListWithoutDiscOrWithoutSpeeds) {
    FakeBurner noDisc;
    noDisc.speeds = DvdSpeeds;
    const SpeedChoices withoutDisc = FillSpeedList(noDisc, 2, true);
    EXPECT_EQ(noDisc.BurnDevice(), 3);
    EXPECT_EQ(withoutDisc.items, FixedList);
    EXPECT_EQ(withoutDisc.speedUnit, 1385);
    EXPECT_EQ(noDisc.speedRequests.last(), -1);

    // A drive that reports no speed (a file drive) falls back to the same list.
    FakeBurner silent;
    const SpeedChoices withoutSpeeds = FillSpeedList(silent, 0, false);
    EXPECT_EQ(withoutSpeeds.items, FixedList);
    EXPECT_EQ(withoutSpeeds.speedUnit, 1385);
}

// An image file is written as fast as the disk takes it: there is no speed to offer, even
// where the burner would answer the probes.
TEST(SpeedList, AnImageFileHasNone) {
    FakeBurner image;
    image.speeds = DvdSpeeds;
    image.medium.MediumTypeCode = mtcImageFile;
    image.medium.MediumType = QStringLiteral("stdio file");
    const SpeedChoices choices = FillSpeedList(image, 1, false);
    EXPECT_EQ(image.BurnDevice(), 2);
    EXPECT_TRUE(choices.items.isEmpty());
    EXPECT_EQ(image.speedRequests.last(), -1);
    EXPECT_EQ(ChosenSpeed(choices.items, 0, choices.speedUnit), -1);
}

TEST(SpeedList, ProbingFollowsTheDrivesRounding) {
    struct Case {
        FakeBurner::Rounding rounding;
        QStringList expected;
    };
    const QList<Case> cases{
        // The first probe (15x) already rounds down to 12x; the first item still means the
        // fastest speed.
        {FakeBurner::Rounding::Down,
         {QStringLiteral("12x"), QStringLiteral("8x"), QStringLiteral("4x")}},
        {FakeBurner::Rounding::Nearest,
         {QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("8x"),
          QStringLiteral("4x")}},
    };
    for (const Case& c : cases) {
        FakeBurner drive;
        drive.speeds = DvdSpeeds;
        drive.rounding = c.rounding;
        const SpeedChoices choices = FillSpeedList(drive, 0, false);
        EXPECT_EQ(choices.items, c.expected);
        EXPECT_EQ(choices.speedUnit, 22160 / 16);
        // Probed downwards in steps of 1x, then back to the fastest.
        EXPECT_EQ(drive.speedRequests.at(1), 22160 - 1385);
        EXPECT_EQ(drive.speedRequests.last(), -1);
        EXPECT_EQ(drive.BurnSpeed(), 22160);
    }
}

TEST(SpeedList, ChoiceGivesTheFastestOrAMultipleOfTheUnit) {
    const QStringList items{QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("8x")};
    EXPECT_EQ(ChosenSpeed(items, 0, 1385), -1);
    EXPECT_EQ(ChosenSpeed(items, 2, 1385), 8 * 1385);
    EXPECT_EQ(ChosenSpeed({QStringLiteral("24x"), QStringLiteral("16x")}, 1, 176), 16 * 176);
    EXPECT_EQ(ChosenSpeed({QStringLiteral("8x")}, 0, 1385), -1);
}
} // namespace
