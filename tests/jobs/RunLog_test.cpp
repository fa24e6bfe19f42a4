/*
 * Checks where SaveRunLog writes the log: it tries the program's folder and then the settings
 * folder, and it returns the path it wrote, or an empty text with one problem for each folder that
 * failed. A failed save must leave the log already in place byte for byte.
 */
#include "jobs/RunLog.h"
#include "jobs/RunTexts.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Gives empty bytes for a file that cannot be opened, so a missing log compares as empty.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(RunLog, FullDiskKeepsTheOldLogAndTriesTheFallback) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkpath(program));
    // The previous log, made in the same form by RunLogBytes.
    const QByteArray old = RunLogBytes({QStringLiteral("the previous run")});
    {
        QFile file(QDir(program).filePath(QStringLiteral("log.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // The save runs inside RunWithWriteLimit with a limit of 8, and its checks are folded into the
    // returned 0 or 1, which is compared once the limit ends.
    const int result = RunWithWriteLimit(8, [&] {
        QStringList problems;
        const QString written = SaveRunLog(
            program, settings, {QStringLiteral("File #1"), QStringLiteral("Done.")}, &problems);
        // Both folders were tried, each failure named.
        return written.isEmpty() && problems.size() == 2 &&
                       problems.first().startsWith(QStringLiteral("Cannot create file \""))
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    // The old log keeps every byte after both saves have failed.
    EXPECT_EQ(Contents(QDir(program).filePath(QStringLiteral("log.txt"))), old);
}

TEST(RunLog, AFolderThatCannotBeWrittenFallsBack) {
    QTemporaryDir dir;
    // A file where the program's folder should be: no log can go there.
    const QString program = dir.filePath(QStringLiteral("program"));
    // A plain file takes the program folder's name, so no folder, and no log, can be made there.
    QFile blocker(program);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString settings = dir.filePath(QStringLiteral("settings"));
    QStringList problems;
    const QString written = SaveRunLog(program, settings, {QStringLiteral("Done.")}, &problems);
    // The log goes to the settings folder, with one problem for the program's folder.
    EXPECT_EQ(written, QDir(settings).filePath(QStringLiteral("log.txt")));
    EXPECT_EQ(Contents(written), RunLogBytes({QStringLiteral("Done.")}));
    EXPECT_EQ(problems.size(), 1);
}
