#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// The real program watching a folder from the command line, without a display: files that
// arrive are converted once, a restart converts nothing again, and SIGTERM or SIGINT end the
// watch with 0.
namespace {
class WatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = Fixtures::CopyOfProgram(dir.path());
        ASSERT_FALSE(program.isEmpty());
        ASSERT_FALSE(Fixtures::WriteSettingsFile(dir.filePath(QStringLiteral("settings")),
                                                 "[Settings]\nWatchQuietSeconds=1\n")
                         .isEmpty());
        ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(staging));
    }

    // optionsLast: "--log -" after the watch's folders, as a service file may have it.
    void Start(QProcess& process, bool optionsLast = false) {
        const QStringList log{QStringLiteral("--log"), QStringLiteral("-")};
        const QStringList watch{QStringLiteral("--watch"), watched, QStringLiteral("-a"), out};
        Fixtures::StartWithoutDisplay(process, program, optionsLast ? watch + log : log + watch,
                                      dir.filePath(QStringLiteral("settings")));
    }

    // Reads what the program said so far into `said`; true once `done` holds.
    bool WaitFor(QProcess& process, QString& said, const std::function<bool()>& done,
                 int timeoutMs) {
        return Fixtures::WaitFor(
            [&] {
                said += QString::fromUtf8(process.readAllStandardOutput());
                return done();
            },
            timeoutMs);
    }

    // Reads what the program says until it says it is watching; false if it never does.
    bool Watching(QProcess& process, QString& said) {
        return WaitFor(
            process, said, [&] { return said.contains(QStringLiteral("Watching ")); }, 30000);
    }

    QTemporaryDir dir;
    QString program;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    const QString out = watched + QStringLiteral("/out");
    const QString staging = dir.filePath(QStringLiteral("staging"));
};

int Count(const QString& text, const QString& line) {
    return static_cast<int>(text.split(QLatin1Char('\n')).count(line));
}
} // namespace

TEST_F(WatchRun, ConvertsWhatArrivesOnceAcrossRestartsAndEndsWithZero) {
    const QStringList names{QStringLiteral("one.mp4"), QStringLiteral("sub/two words.mkv"),
                            QStringLiteral("three.avi")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(Fixtures::MakeClip(staging + QStringLiteral("/%1").arg(i) +
                                           QFileInfo(names[i]).suffix().prepend('.'),
                                       0.5));
    QProcess first;
    Start(first);
    QString said;
    ASSERT_TRUE(Watching(first, said))
        << said.toStdString() << first.readAllStandardError().toStdString();
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(QFile::rename(staging + QStringLiteral("/%1").arg(i) +
                                      QFileInfo(names[i]).suffix().prepend('.'),
                                  watched + QLatin1Char('/') + names[i]));
    // Each output under its own name (a sub-folder's in its place), none still being written.
    const QStringList outputs{QStringLiteral("one.mp3"), QStringLiteral("sub/two words.mp3"),
                              QStringLiteral("three.mp3")};
    EXPECT_TRUE(WaitFor(
        first, said,
        [&] {
            QStringList expected = outputs;
            expected.sort();
            return Fixtures::FilesBelow(out) == expected;
        },
        90000))
        << said.toStdString();
    for (const QString& name : names)
        EXPECT_EQ(Count(said, watched + QLatin1Char('/') + name), 1) << said.toStdString();
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    said += QString::fromUtf8(first.readAllStandardOutput());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Watching ended."))) << said.toStdString();
    EXPECT_EQ(Fixtures::FilesBelow(out),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("sub/two words.mp3"),
                           QStringLiteral("three.mp3")}));

    // Started again: nothing is converted twice, and its own outputs are no sources.
    QProcess second;
    Start(second, true);
    QString again;
    ASSERT_TRUE(Watching(second, again));
    Fixtures::WaitFor([] { return false; }, 4000);
    again += QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_FALSE(again.contains(QStringLiteral("File #"))) << again.toStdString();
    ::kill(static_cast<pid_t>(second.processId()), SIGINT);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
}

// A quiet time of 68 years would keep every file waiting for ever: the watch waits a day and
// says so in its log.
TEST_F(WatchRun, AQuietTimeOutOfRangeIsSaidInTheLog) {
    ASSERT_FALSE(Fixtures::WriteSettingsFile(dir.filePath(QStringLiteral("settings")),
                                             "[Settings]\nWatchQuietSeconds=2147483647\n")
                     .isEmpty());
    QProcess process;
    Start(process);
    QString said;
    EXPECT_TRUE(Watching(process, said))
        << said.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_EQ(Count(said, QStringLiteral("WatchQuietSeconds=2147483647 is out of range (1 to "
                                         "86400): the watch waits 86400 s for a file to keep "
                                         "still.")),
              1)
        << said.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(WatchRun, AFolderThatIsNotThereEndsWithTwo) {
    QProcess process;
    Fixtures::StartWithoutDisplay(process, program,
                                  {QStringLiteral("--watch"), dir.filePath(QStringLiteral("none")),
                                   QStringLiteral("-v"), out},
                                  dir.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains(QStringLiteral("The folder to watch does not exist")));
    // A malformed watch is a usage error.
    QProcess malformed;
    Fixtures::StartWithoutDisplay(malformed, program, {QStringLiteral("--watch"), watched},
                                  dir.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(malformed.waitForFinished(30000));
    EXPECT_EQ(malformed.exitCode(), 2);
    // An option given twice names itself.
    QProcess twice;
    Fixtures::StartWithoutDisplay(twice, program,
                                  {QStringLiteral("--log"), QStringLiteral("-"),
                                   QStringLiteral("--watch"), watched, QStringLiteral("-a"), out,
                                   QStringLiteral("--log"), QStringLiteral("-")},
                                  dir.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(twice.waitForFinished(30000));
    EXPECT_EQ(twice.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(twice.readAllStandardError())
                    .contains(QStringLiteral("reelsmith: \"--log\" is given twice")));
}
