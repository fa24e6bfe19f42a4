#include "common/FileTypeName.h"
#include "support/Fixtures.h"

#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString CommentOf(const char* mimeName) {
    return QMimeDatabase().mimeTypeForName(QLatin1String(mimeName)).comment();
}

// ".ts" names both MPEG transport streams and translation catalogues: what the file holds
// decides; a file that is gone still gets the type its name suggests.
TEST(FileTypeName, ContentDecidesWhereTheExtensionIsAmbiguous) {
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.ts"));
    ASSERT_TRUE(Fixtures::MakeClip(video, 0.2));
    const QString catalogue = dir.filePath(QStringLiteral("app_de.ts"));
    ASSERT_TRUE(Fixtures::WriteBytes(
        catalogue, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" "
                   "language=\"de\"><context><name>A</name></context></TS>\n"));
    const QString gone = dir.filePath(QStringLiteral("gone.mp4"));

    const struct {
        QString path;
        QString expected;
    } cases[] = {{video, CommentOf("video/mp2t")},
                 {catalogue, CommentOf("text/vnd.trolltech.linguist")},
                 {gone, CommentOf("video/mp4")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(GetFileTypeName(c.path), c.expected);
    }
}
} // namespace
