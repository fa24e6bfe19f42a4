#include "platform/FolderFinder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(FolderFinder, MaskByMaskThenSubFoldersAndLoopsEnd) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString top = root.path();
    QDir(top).mkpath(QStringLiteral("sub/deeper"));
    QDir(top).mkpath(QStringLiteral("another"));
    Touch(top + QStringLiteral("/z.avi"));
    Touch(top + QStringLiteral("/a.MP4"));
    Touch(top + QStringLiteral("/b.mkv"));
    Touch(top + QStringLiteral("/notes.txt"));
    Touch(top + QStringLiteral("/sub/c.avi"));
    Touch(top + QStringLiteral("/sub/deeper/d.mp4"));
    Touch(top + QStringLiteral("/another/e.mkv"));
    // A link back to the top: the search must still end, and list nothing twice.
    ASSERT_TRUE(QFile::link(top, top + QStringLiteral("/sub/loop")));

    QStringList found;
    FolderFinder(QStringLiteral("*.AVI;*.MKV;*.MP4;"))
        .Search(top, [&](const QString& folder, const QString& name) {
            found << QDir(top).relativeFilePath(folder + name);
        });
    EXPECT_EQ(found, QStringList({"z.avi", "b.mkv", "a.MP4", "another/e.mkv", "sub/c.avi",
                                  "sub/deeper/d.mp4"}));
}
TEST(FolderFinder, OnlyRegularFilesMatchAndTheSearchStopsWhenAsked) {
    QTemporaryDir root;
    const QString top = root.path();
    QDir(top).mkpath(QStringLiteral("sub"));
    Touch(top + QStringLiteral("/a.ts"));
    Touch(top + QStringLiteral("/sub/b.ts"));
    ASSERT_EQ(mkfifo(QFile::encodeName(top + QStringLiteral("/capture.ts")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(top + QStringLiteral("/a.ts"), top + QStringLiteral("/link.ts")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), top + QStringLiteral("/zero.ts")));

    QStringList found;
    const FolderFinder finder(QStringLiteral("*.TS;"));
    finder.Search(top, [&](const QString&, const QString& name) { found << name; });
    EXPECT_EQ(found, QStringList({"a.ts", "link.ts", "b.ts"}));

    found.clear();
    finder.Search(
        top, [&](const QString&, const QString& name) { found << name; },
        [&] { return !found.isEmpty(); });
    EXPECT_EQ(found, QStringList{"a.ts"});
}
} // namespace
