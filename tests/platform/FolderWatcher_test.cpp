/*
 * Tests FolderWatcher, which reports the files under a folder tree through its FileSeen, FileGone,
 * FolderLost and FolderBack signals. Start reports the files already there before it returns.
 * Later changes arrive through the event loop, so the test waits for them. When the watched folder
 * disappears, the watcher reports it lost and checks for it every LookForLostFolderMs until it is
 * back, then reads it again. Look is a static call that reads a file's size and modified time on
 * demand.
 */
#include "platform/FolderWatcher.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Gives each wait a 10-second default while the event loop runs.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return Fixtures::WaitFor(done, timeoutMs);
}

// True only when the file opened and every byte was written.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Records what the watcher signals: the last size per path (a later FileSeen overwrites it), gone
// paths, loss reasons and how many times the folder came back.
struct Seen {
    explicit Seen(FolderWatcher& watcher) {
        QObject::connect(&watcher, &FolderWatcher::FileSeen,
                         [this](const QString& path, qint64 size, qint64) { sizes[path] = size; });
        QObject::connect(&watcher, &FolderWatcher::FileGone,
                         [this](const QString& path) { gone << path; });
        QObject::connect(&watcher, &FolderWatcher::FolderLost,
                         [this](const QString& reason) { lost << reason; });
        QObject::connect(&watcher, &FolderWatcher::FolderBack, [this] { ++back; });
    }
    QHash<QString, qint64> sizes;
    QStringList gone;
    QStringList lost;
    int back = 0;
};
} // namespace

// Files already there, files that come later in new sub-folders, files that grow and files
// that go are all reported; a watched folder that disappears is said to be lost and is read
// again when it is back.
TEST(FolderWatcher, FollowsTheTreeAndAFolderThatComesAndGoes) {
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/old")));
    ASSERT_TRUE(Write(root + QStringLiteral("/old/a.mp4"), "aaaa"));
    FolderWatcher watcher(root);
    Seen seen(watcher);
    watcher.Start();
    // No wait is needed here, because Start has already reported the files that exist.
    EXPECT_EQ(seen.sizes.value(root + QStringLiteral("/old/a.mp4")), 4);

    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/new/deeper")));
    const QString later = root + QStringLiteral("/new/deeper/b.mkv");
    ASSERT_TRUE(Write(later, "bb"));
    // The file is in folders made after Start, so new sub-folders must be watched as they appear.
    EXPECT_TRUE(WaitFor([&] { return seen.sizes.value(later) == 2; }));
    // A file that grows changes no folder: whoever waits for it looks at it again.
    ASSERT_TRUE(Write(later, "bbbbbb"));
    qint64 size = 0;
    qint64 modified = 0;
    EXPECT_TRUE(FolderWatcher::Look(later, size, modified));
    EXPECT_EQ(size, 6);
    // Look gives false for a folder and true with the size for a regular file.
    EXPECT_FALSE(FolderWatcher::Look(root + QStringLiteral("/new"), size, modified));

    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/old/a.mp4")));
    EXPECT_TRUE(WaitFor([&] { return seen.gone.contains(root + QStringLiteral("/old/a.mp4")); }));

    ASSERT_TRUE(QDir(root).removeRecursively());
    // Removing the whole tree must be reported as a lost folder with the reason "it is gone".
    EXPECT_TRUE(WaitFor([&] { return !seen.lost.isEmpty(); }));
    EXPECT_EQ(seen.lost.value(0), QStringLiteral("it is gone"));
    // Files under a lost folder are also reported as gone.
    EXPECT_TRUE(seen.gone.contains(later));

    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(Write(root + QStringLiteral("/c.avi"), "c"));
    // The return is found only by checking every LookForLostFolderMs, so the wait allows three
    // periods.
    EXPECT_TRUE(WaitFor([&] { return seen.back == 1; }, FolderWatcher::LookForLostFolderMs * 3));
    EXPECT_TRUE(WaitFor([&] { return seen.sizes.contains(root + QStringLiteral("/c.avi")); }));
    const QString after = root + QStringLiteral("/d.avi");
    ASSERT_TRUE(Write(after, "d"));
    // After the folder is back it is watched again, not just read once: a file written later is
    // still seen.
    EXPECT_TRUE(WaitFor([&] { return seen.sizes.contains(after); }));
}
