#include "common/SafeFile.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Names in the folder besides the ones given: a failed save must leave no temporary behind.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
} // namespace

TEST(SafeFile, ReplacesContentKeepsPermissionsAndLinks) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("reelsmith.ini"));
    Write(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(target, link));

    QString error;
    EXPECT_TRUE(SaveFileSafely(link, "new content", &error)) << error.toStdString();
    EXPECT_EQ(Contents(target), "new content");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(dir.path()), (QStringList{"link.ini", "reelsmith.ini"}));
}

// The program's own state (journals, ledgers) is never written or read through a link: one
// there may lead to any file the user can write. Saving puts a file of its own in the link's
// place; reading refuses the link.
TEST(SafeFile, StateFilesAreNotFollowedThroughLinks) {
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    Write(outside, "not the program's");
    for (const QString& name : {QStringLiteral("run.json"), QStringLiteral("dangling.json")}) {
        SCOPED_TRACE(name.toStdString());
        const QString link = dir.filePath(name);
        ASSERT_TRUE(QFile::link(
            name == QStringLiteral("run.json") ? outside : dir.filePath(QStringLiteral("gone.txt")),
            link));
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(ReadSmallFile(link, 100, bytes, &error, FileLinks::NotFollowed));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(bytes.isEmpty());

        EXPECT_TRUE(SaveFileSafely(link, "state", &error, FileLinks::NotFollowed))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Contents(link), "state");
        ASSERT_TRUE(ReadSmallFile(link, 100, bytes, &error, FileLinks::NotFollowed));
        EXPECT_EQ(bytes, "state");
    }
    EXPECT_EQ(Contents(outside), "not the program's");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone.txt"))));
    EXPECT_EQ(Entries(dir.path()), (QStringList{"dangling.json", "outside.txt", "run.json"}));
}

TEST(SafeFile, NewFileUnderALongName) {
    // The name is as long as a name may be: the temporary name must still fit.
    QTemporaryDir dir;
    const QString target = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".fls"));
    QString error;
    EXPECT_TRUE(SaveFileSafely(target, "a\r\n", &error)) << error.toStdString();
    EXPECT_EQ(Contents(target), "a\r\n");
}

TEST(SafeFile, AFailingWriteKeepsTheOldBytes) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.fls"));
    const QByteArray old = "/home/u/a.mp4\r\n/home/u/b.mp4\r\n/home/u/c.mp4\r\n";
    Write(target, old);
    // Small and large contents: the small one fails only when the buffered bytes go out.
    for (const int size : {40, 200000}) {
        SCOPED_TRACE(size);
        const int result = RunWithWriteLimit(16, [&] {
            QString error;
            const bool saved = SaveFileSafely(target, QByteArray(size, 'x'), &error);
            return saved ? 1 : (error.isEmpty() ? 2 : 0);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Contents(target), old);
        EXPECT_EQ(Entries(dir.path()), QStringList{"list.fls"});
    }
}

TEST(SafeFile, RefusesWhatIsNotARegularFile) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.fls"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(SaveFileSafely(pipe, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(SaveFileSafely(dir.filePath(QStringLiteral("missing/x.fls")), "x", &error));
}

TEST(SafeFile, ReadsOnlySmallRegularFiles) {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.fls"));
    Write(small, "12345");
    const QString pipe = dir.filePath(QStringLiteral("pipe.fls"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        qint64 limit;
        bool read;
    } cases[] = {
        {small, 5, true},
        {small, 4, false},                         // larger than allowed
        {pipe, 100, false},                        // would block for ever if opened for reading
        {QStringLiteral("/dev/zero"), 100, false}, // would never end
        {dir.path(), 100, false},
        {dir.filePath(QStringLiteral("missing")), 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes;
        QString error;
        EXPECT_EQ(ReadSmallFile(c.path, c.limit, bytes, &error), c.read);
        EXPECT_EQ(error.isEmpty(), c.read);
        EXPECT_EQ(bytes, c.read ? QByteArray("12345") : QByteArray());
        EXPECT_EQ(IsRegularFile(c.path), c.path == small);
    }
}

TEST(SafeFile, MovesWithoutReplacingWithinAndAcrossFileSystems) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mkv"));
    const QString b = dir.filePath(QStringLiteral("b.mkv"));
    Write(a, "first");
    QString error;
    ASSERT_TRUE(MoveFileWithoutReplacing(a, b, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(Contents(b), QByteArray("first"));

    // A file under the new name stays as it is, and so does the one that was to move.
    Write(a, "second");
    EXPECT_FALSE(MoveFileWithoutReplacing(a, b, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Contents(a), QByteArray("second"));
    EXPECT_EQ(Contents(b), QByteArray("first"));

    // Across file systems the file is copied; a write that fails (as on a full disk) leaves
    // nothing under the new name and keeps the original.
    QTemporaryDir other(QStringLiteral("/dev/shm/reelsmith-test-XXXXXX"));
    struct stat here {
    }, there{};
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString away = other.filePath(QStringLiteral("away.mkv"));
    const QString back = dir.filePath(QStringLiteral("back.mkv"));
    Write(away, QByteArray(100000, 'x'));
    const int failed = RunWithWriteLimit(16, [&] {
        QString reason;
        return !MoveFileWithoutReplacing(away, back, &reason) && !reason.isEmpty() ? 0 : 1;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(QFile::exists(back));
    EXPECT_EQ(Contents(away), QByteArray(100000, 'x'));
    ASSERT_TRUE(MoveFileWithoutReplacing(away, back, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(away));
    EXPECT_EQ(Contents(back), QByteArray(100000, 'x'));
}
