#include "inspect/PictureFormat.h"

#include <gtest/gtest.h>

namespace {
TEST(FramePictureFormat, SuffixWhenWritableElseTheChosenType) {
    const QList<QByteArray> writable{"bmp", "jpeg", "jpg", "png", "ppm"};
    const struct {
        const char* name;
        const char* chosen;
        const char* format;
    } cases[] = {
        {"/p/frame.png", "jpeg", "png"}, {"/p/frame.PNG", "bmp", "png"},
        {"/p/frame.jpg", "png", "jpg"},  {"/p/frame.Jpeg", "png", "jpeg"},
        {"/p/frame.bmp", "png", "bmp"},  {"/p/frame.ppm", "png", "ppm"},
        {"/p/frame.xyz", "png", "png"},  {"/p/frame.xyz", "jpeg", "jpeg"},
        {"/p/frame", "bmp", "bmp"},      {"/p.png/frame", "jpeg", "jpeg"},
        {"/p/frame.png.", "bmp", "bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramePictureFormat(QString::fromUtf8(c.name), writable, c.chosen),
                  QByteArray(c.format))
            << c.name << " " << c.chosen;
}

TEST(FramePictureTypes, PngFirstAndEachSuffixNamesItsOwnFormat) {
    const QList<PictureType>& types = FramePictureTypes();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(QByteArray(types.first().format), "png");
    const QList<QByteArray> writable{"bmp", "jpeg", "jpg", "png"};
    for (const PictureType& type : types)
        EXPECT_EQ(
            FramePictureFormat(QStringLiteral("f.") + QLatin1String(type.suffix), writable, "none"),
            QByteArray(type.suffix))
            << type.suffix;
}
} // namespace
