#include "inspect/PictureFormat.h"

#include <gtest/gtest.h>

namespace {
constexpr int Png = 0;
constexpr int Jpeg = 1;
constexpr int Bmp = 2;

TEST(ChooseFramePicture, TheNameAlwaysSaysWhatTheFileHolds) {
    const struct {
        const char* name;
        int chosen;
        const char* format;
        const char* written;
    } cases[] = {
        // A suffix of a type, in any case, decides over the chosen type and keeps the name.
        {"/p/frame.png", Jpeg, "png", "/p/frame.png"},
        {"/p/frame.PNG", Bmp, "png", "/p/frame.PNG"},
        {"/p/frame.jpg", Png, "jpeg", "/p/frame.jpg"},
        {"/p/frame.Jpeg", Png, "jpeg", "/p/frame.Jpeg"},
        {"/p/frame.JPG", Bmp, "jpeg", "/p/frame.JPG"},
        {"/p/frame.bmp", Png, "bmp", "/p/frame.bmp"},
        {"/p/frame.tar.Bmp", Jpeg, "bmp", "/p/frame.tar.Bmp"},
        // Any other suffix, or none, takes the chosen type and its suffix as well.
        {"/p/frame2.xyz", Png, "png", "/p/frame2.xyz.png"},
        {"/p/frame3.tif", Png, "png", "/p/frame3.tif.png"},
        {"/p/frame.xyz", Jpeg, "jpeg", "/p/frame.xyz.jpg"},
        {"/p/frame.ppm", Bmp, "bmp", "/p/frame.ppm.bmp"},
        {"/p/frame.pngx", Png, "png", "/p/frame.pngx.png"},
        {"/p/frame", Bmp, "bmp", "/p/frame.bmp"},
        {"/p/frame", Jpeg, "jpeg", "/p/frame.jpg"},
        {"/p.png/frame", Jpeg, "jpeg", "/p.png/frame.jpg"}, // a folder's suffix is not the file's
        {"/p/frame.png.", Bmp, "bmp", "/p/frame.png.bmp"},
        {"/p/frame.", Png, "png", "/p/frame.png"},
        // No type chosen (or one the list does not have): the first.
        {"/p/frame", -1, "png", "/p/frame.png"},
        {"/p/frame.gif", 3, "png", "/p/frame.gif.png"},
    };
    for (const auto& c : cases) {
        const FramePicture picture = ChooseFramePicture(QString::fromUtf8(c.name), c.chosen);
        EXPECT_EQ(picture.format, QByteArray(c.format)) << c.name << " " << c.chosen;
        EXPECT_EQ(picture.name, QString::fromUtf8(c.written)) << c.name << " " << c.chosen;
    }
}

TEST(FramePictureTypes, PngFirstAndEachSuffixNamesItsOwnType) {
    const QList<PictureType>& types = FramePictureTypes();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(QByteArray(types.first().format), "png");
    for (int i = 0; i < types.size(); ++i) {
        const QString name = QStringLiteral("f.") + QLatin1String(types[i].suffix);
        // Another type chosen: the suffix still decides, and nothing is appended.
        const FramePicture picture = ChooseFramePicture(name, (i + 1) % types.size());
        EXPECT_EQ(picture.format, QByteArray(types[i].format)) << types[i].suffix;
        EXPECT_EQ(picture.name, name);
        // The filter offers the suffix the type appends.
        EXPECT_TRUE(QByteArray(types[i].filter).contains(QByteArray("*.") + types[i].suffix));
    }
}
} // namespace
