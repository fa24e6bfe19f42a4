/*
 * Tests DiscName, which shortens a file name to at most 103 UTF-16 units while keeping a short
 * extension, and NamesCollide, which says whether two names become the same on the disc regardless
 * of letter case.
 */
#include "platform/IsoImage.h"

#include <gtest/gtest.h>

namespace {
TEST(IsoImage, LongNamesKeepTheirExtension) {
    // The face is one character outside the Basic Multilingual Plane, so it takes a surrogate
    // pair.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const struct {
        QString name;
        QString onDisc;
    } cases[] = {
        {QStringLiteral("short.mp4"), QStringLiteral("short.mp4")},
        {QString(99, QLatin1Char('a')) + QStringLiteral(".mp4"),
         QString(99, QLatin1Char('a')) + QStringLiteral(".mp4")},
        {QString(116, QLatin1Char('a')) + QStringLiteral(".mp4"),
         QString(99, QLatin1Char('a')) + QStringLiteral(".mp4")},
        {QString(110, QLatin1Char('n')), QString(103, QLatin1Char('n'))},
        // No extension worth keeping: cut like any name.
        {QString(90, QLatin1Char('x')) + QLatin1Char('.') + QString(20, QLatin1Char('y')),
         (QString(90, QLatin1Char('x')) + QLatin1Char('.') + QString(20, QLatin1Char('y')))
             .left(103)},
        // A character is never cut in half.
        {QString(98, QLatin1Char('a')) + face + QStringLiteral(".mp4"),
         QString(98, QLatin1Char('a')) + QStringLiteral(".mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(DiscName(c.name), c.onDisc);
        // The 103-unit limit holds for every case, not just the ones whose expected value shows
        // it.
        EXPECT_LE(DiscName(c.name).size(), 103);
    }
}

TEST(IsoImage, NamesCollideRegardlessOfLetterCase) {
    const struct {
        const char* first;
        const char* second;
        bool collide;
    } cases[] = {
        {"Case.mp4", "case.mp4", true},
        {"CLIP.MP4", "clip.mp4", true},
        {"\xC3\x84.mp4", "\xC3\xA4.mp4", true}, // Ä and ä
        {"a*b.mp4", "a?b.mp4", true},           // both become a_b.mp4
        {"a.mp4", "b.mp4", false},
        {"clip.mp4", "clip.mkv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(NamesCollide(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.collide);
    }
}
} // namespace
