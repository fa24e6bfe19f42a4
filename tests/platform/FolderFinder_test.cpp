/*
 * Tests FolderFinder, which takes a ";"-separated list of masks and walks a folder tree, passing
 * each matching regular file to a callback as its folder (ending in "/") and its name. Matching
 * ignores letter case. Files are listed mask by mask in each folder before its sub-folders are
 * walked. An optional predicate stops the walk. An optional callback receives names that cannot be
 * decoded, with their bad bytes written out.
 */
#include "platform/FolderFinder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Creates an empty file. A failed ASSERT here returns only from Touch, and the test goes on.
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
    // The masks are upper case while the files are lower or mixed case, so matching must ignore
    // case. The trailing ";" adds no empty mask that would match everything.
    FolderFinder(QStringLiteral("*.AVI;*.MKV;*.MP4;"))
        .Search(top, [&](const QString& folder, const QString& name) {
            found << QDir(top).relativeFilePath(folder + name);
        });
    // The order is top-level files by mask order (avi, mkv, mp4), then sub-folders in name order,
    // each walked deeper before the next. "notes.txt" matches no mask. The loop link adds nothing.
    EXPECT_EQ(found, QStringList({"z.avi", "b.mkv", "a.MP4", "another/e.mkv", "sub/c.avi",
                                  "sub/deeper/d.mp4"}));
}
TEST(FolderFinder, OnlyRegularFilesMatchAndTheSearchStopsWhenAsked) {
    QTemporaryDir root;
    const QString top = root.path();
    QDir(top).mkpath(QStringLiteral("sub"));
    Touch(top + QStringLiteral("/a.ts"));
    Touch(top + QStringLiteral("/sub/b.ts"));
    // A named pipe with a matching name must not match, since it is not a regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(top + QStringLiteral("/capture.ts")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(top + QStringLiteral("/a.ts"), top + QStringLiteral("/link.ts")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), top + QStringLiteral("/zero.ts")));

    QStringList found;
    const FolderFinder finder(QStringLiteral("*.TS;"));
    finder.Search(top, [&](const QString&, const QString& name) { found << name; });
    // The link to a regular file matches. The fifo and the link to the /dev/zero device do not.
    EXPECT_EQ(found, QStringList({"a.ts", "link.ts", "b.ts"}));

    found.clear();
    finder.Search(
        top, [&](const QString&, const QString& name) { found << name; },
        [&] { return !found.isEmpty(); });
    EXPECT_EQ(found, QStringList{"a.ts"});
}

// Names that are not valid UTF-8 cannot be opened by their text: they are reported, not lost.
TEST(FolderFinder, UndecodableNamesAreReportedNotMatched) {
    // Files and folders are created through POSIX calls with raw byte names, since the names are
    // not valid UTF-8 and cannot be passed as text.
    QTemporaryDir root;
    const QByteArray top = QFile::encodeName(root.path());
    // Not one of ours (.txt): passed over as any other file of that type.
    for (const QByteArray& name : {QByteArray("/caf\xE9.mp4"), QByteArray("/notes\xE9.txt")}) {
        const int fd = ::open((top + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((top + "/\xFC"
                             "ber")
                          .constData(),
                      0700),
              0);
    Touch(root.path() + QStringLiteral("/ok.mp4"));

    QStringList found;
    QStringList undecodable;
    FolderFinder(QStringLiteral("*.MP4;"))
        .Search(
            root.path(), [&](const QString&, const QString& name) { found << name; }, {},
            [&](const QString& folder, const QString& shown) {
                EXPECT_EQ(folder, root.path() + QLatin1Char('/'));
                undecodable << shown;
            });
    // Removed by their bytes: the temporary folder cannot remove what it cannot name.
    ::unlink((top + "/caf\xE9.mp4").constData());
    ::unlink((top + "/notes\xE9.txt").constData());
    ::rmdir((top + "/\xFC"
                   "ber")
                .constData());
    EXPECT_EQ(found, QStringList{"ok.mp4"});
    // A bad byte is shown as a "\x" escape with its two hex digits. Both the matching file and the
    // sub-folder are reported, with the folder path ending in "/".
    EXPECT_EQ(undecodable,
              QStringList({QStringLiteral("caf\\xE9.mp4"), QStringLiteral("\\xFCber")}));
}
} // namespace
