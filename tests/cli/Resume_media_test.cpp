#include "support/Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// The real program killed halfway through an unattended run, then "--resume x": each file is
// converted once over the two runs and every output is whole.
namespace {
constexpr int FileCount = 6;
// Every process the test's program leads to carries it, so the test finds its own
// converters among those of tests running beside it.
constexpr char TestMarker[] = "REELSMITH_RESUME_TEST";

// The states of the files as the run's journal says, in list order; empty while there is
// no journal (or it cannot be read).
using States = QStringList;

// Converters started by the test's program (and still running after it was killed).
int ConvertersOf(const QString& tag) {
    int found = 0;
    const QByteArray marker = QByteArray(TestMarker) + '=' + tag.toLocal8Bit();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "ffmpeg")
            continue;
        QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            ++found;
    }
    return found;
}

// How many times each file's block in the logs ends in "Success!".
QMap<QString, int> Successes(const QStringList& logs) {
    QMap<QString, int> count;
    for (const QString& log : logs) {
        const QStringList lines = log.split(QLatin1Char('\n'));
        QString file;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("File #")) && i + 1 < lines.size())
                file = lines[i + 1];
            else if (lines[i] == QStringLiteral("Success!") && !file.isEmpty())
                ++count[file];
        }
    }
    return count;
}

struct KillMoment {
    const char* name;
    int signalNumber;
    // Whether to kill the program now, from what its journal says and what is in the output
    // folder.
    std::function<bool(const States& states, const QStringList& hidden)> now;
};

class ResumeRun : public ::testing::Test {
protected:
    // The clips are made once; every test converts them into a folder of its own.
    static void SetUpTestSuite() {
        clips = new QTemporaryDir();
        for (int i = 1; i <= FileCount; ++i) {
            const QString clip = clips->filePath(QStringLiteral("clip %1.mp4").arg(i));
            // Long enough to be caught converting.
            if (!Fixtures::MakeClip(clip, 2.0, {QStringLiteral("-s"), QStringLiteral("640x480")}))
                return;
            made << clip;
        }
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
        made.clear();
    }

    void SetUp() override {
        ASSERT_EQ(made.size(), FileCount) << "the clips could not be made";
        sources = made;
        ASSERT_TRUE(dir.isValid());
        program = Fixtures::CopyOfProgram(dir.path());
        ASSERT_FALSE(program.isEmpty());
        ASSERT_FALSE(Fixtures::WriteSettingsFile(dir.filePath(QStringLiteral("settings")),
                                                 "[Settings]\nVideoFormat2=2\n")
                         .isEmpty());
        environment.insert(QLatin1String(TestMarker), tag);
    }

    QString Journals() const {
        return dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/runs"));
    }

    States JournalStates() const {
        const QStringList names = QDir(Journals()).entryList({QStringLiteral("run-*.json")});
        if (names.size() != 1)
            return {};
        QFile file(Journals() + QLatin1Char('/') + names.first());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        States states;
        for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll())
                                           .object()
                                           .value(QStringLiteral("files"))
                                           .toArray())
            states << entry.toObject().value(QStringLiteral("state")).toString();
        return states;
    }

    QStringList Hidden() const {
        return QDir(dir.filePath(QStringLiteral("out")))
            .entryList({QStringLiteral(".rs-*")}, QDir::Files | QDir::Hidden);
    }

    // Runs the program to its end; its log (standard output) and standard error.
    int Run(const QStringList& arguments, QString& log, QString& errors) {
        QProcess process;
        Fixtures::StartWithoutDisplay(
            process, program, QStringList{QStringLiteral("--log"), QStringLiteral("-")} + arguments,
            dir.filePath(QStringLiteral("settings")), environment);
        const bool ended = process.waitForFinished(60000);
        if (!ended)
            process.kill();
        log = QString::fromUtf8(process.readAllStandardOutput());
        errors = QString::fromLocal8Bit(process.readAllStandardError());
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir dir;
    QString program;
    QStringList sources;
    static inline QTemporaryDir* clips = nullptr;
    static inline QStringList made;
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcessEnvironment environment;
};

class ResumeAfterKill : public ResumeRun, public ::testing::WithParamInterface<KillMoment> {};

// A run that never began (no converter to load) ended as it could: nothing is left to resume.
TEST_F(ResumeRun, ARunThatCannotBeginLeavesNothingToResume) {
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    environment.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("empty")));
    QString log;
    QString errors;
    EXPECT_EQ(Run(QStringList{QStringLiteral("-v"), dir.filePath(QStringLiteral("out"))} + sources +
                      QStringList{QStringLiteral("x")},
                  log, errors),
              2)
        << log.toStdString();
    EXPECT_EQ(QDir(Journals()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(Run({QStringLiteral("--resume"), QStringLiteral("x")}, log, errors), 2);
}

// Two programs never work from one journal: a run that goes on is not resumed elsewhere.
TEST_F(ResumeRun, ARunThatGoesOnIsNotTakenUpBySecondProgram) {
    QProcess first;
    Fixtures::StartWithoutDisplay(first, program,
                                  QStringList{QStringLiteral("--log"), QStringLiteral("-"),
                                              QStringLiteral("-v"),
                                              dir.filePath(QStringLiteral("out"))} +
                                      sources + QStringList{QStringLiteral("x")},
                                  dir.filePath(QStringLiteral("settings")), environment);
    ASSERT_TRUE(Fixtures::WaitFor([this] { return JournalStates().size() == FileCount; }, 30000));
    QString log;
    QString errors;
    EXPECT_EQ(Run({QStringLiteral("--resume"), QStringLiteral("x")}, log, errors), 2);
    EXPECT_TRUE(errors.contains(QStringLiteral("The last run is still going on in another "
                                               "Reelsmith program (process %1)")
                                    .arg(first.processId())))
        << errors.toStdString();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(first.readAllStandardOutput())
                    .contains(QStringLiteral("6 converted, 0 failed, 0 skipped")));
    EXPECT_EQ(QDir(Journals()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// An output folder named relative to where the run was started: continued from another
// working folder, the run still writes where it was writing, and leaves nothing behind.
TEST_F(ResumeRun, ARelativeOutputFolderIsContinuedWhereTheRunWasWriting) {
    const QString started = dir.filePath(QStringLiteral("started"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(started) && QDir().mkpath(elsewhere));
    const QString out = started + QStringLiteral("/c7INT");
    QProcess first;
    first.setWorkingDirectory(started);
    Fixtures::StartWithoutDisplay(first, program,
                                  QStringList{QStringLiteral("--log"), QStringLiteral("-"),
                                              QStringLiteral("-v"), QStringLiteral("c7INT/")} +
                                      sources + QStringList{QStringLiteral("x")},
                                  dir.filePath(QStringLiteral("settings")), environment);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(Fixtures::WaitFor(
        [&] {
            const States states = JournalStates();
            return states.size() == FileCount && states.at(2) == QStringLiteral("running") &&
                   !QDir(out)
                        .entryList({QStringLiteral(".rs-*")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        },
        60000));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(20000));
    ASSERT_TRUE(Fixtures::WaitFor([this] { return ConvertersOf(tag) == 0; }, 10000));
    const QString firstLog = QString::fromUtf8(first.readAllStandardOutput());

    QProcess resumed;
    resumed.setWorkingDirectory(elsewhere);
    Fixtures::StartWithoutDisplay(resumed, program,
                                  {QStringLiteral("--log"), QStringLiteral("-"),
                                   QStringLiteral("--resume"), QStringLiteral("x")},
                                  dir.filePath(QStringLiteral("settings")), environment);
    ASSERT_TRUE(resumed.waitForFinished(60000));
    const QString resumedLog = QString::fromUtf8(resumed.readAllStandardOutput());
    EXPECT_EQ(resumed.exitCode(), 0) << resumedLog.toStdString();
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    QStringList expected;
    for (int i = 1; i <= FileCount; ++i)
        expected << QStringLiteral("clip %1.mkv").arg(i);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected)
        << "the killed run's hidden output is cleared, every output is there";
    const QMap<QString, int> successes = Successes({firstLog, resumedLog});
    for (const QString& source : sources)
        EXPECT_EQ(successes.value(source), 1) << source.toStdString();
}

TEST_P(ResumeAfterKill, EveryFileIsConvertedOnceAndWhole) {
    QProcess first;
    Fixtures::StartWithoutDisplay(first, program,
                                  QStringList{QStringLiteral("--log"), QStringLiteral("-"),
                                              QStringLiteral("-v"),
                                              dir.filePath(QStringLiteral("out"))} +
                                      sources + QStringList{QStringLiteral("x")},
                                  dir.filePath(QStringLiteral("settings")), environment);
    ASSERT_TRUE(first.waitForStarted());
    States killedAt;
    QElapsedTimer timer;
    timer.start();
    const int signalNumber = GetParam().signalNumber;
    while (first.state() == QProcess::Running && timer.elapsed() < 60000) {
        const States states = JournalStates();
        if (states.size() == FileCount && GetParam().now(states, Hidden())) {
            ::kill(static_cast<pid_t>(first.processId()), signalNumber);
            killedAt = states;
            break;
        }
        first.waitForFinished(2);
    }
    ASSERT_FALSE(killedAt.isEmpty()) << "the run ended before the moment came";
    ASSERT_TRUE(first.waitForFinished(20000));
    // Ended as the system asks, the file under way is stopped and its output kept as far as
    // it got; the journal is kept all the same.
    if (signalNumber == SIGKILL)
        ASSERT_EQ(first.exitStatus(), QProcess::CrashExit);
    else
        ASSERT_EQ(first.exitCode(), 128 + signalNumber);
    const bool partialKept = QFile::exists(dir.filePath(QStringLiteral("out/clip 3.mkv")));
    const QString firstLog = QString::fromUtf8(first.readAllStandardOutput());
    // The killed program's converter ends by itself (a stop when its parent goes).
    ASSERT_TRUE(Fixtures::WaitFor([this] { return ConvertersOf(tag) == 0; }, 10000));
    const States left = JournalStates();
    ASSERT_EQ(left.size(), FileCount) << "no journal left for the run";

    QString resumedLog;
    QString errors;
    EXPECT_EQ(Run({QStringLiteral("--resume"), QStringLiteral("x")}, resumedLog, errors), 0)
        << errors.toStdString() << resumedLog.toStdString();
    // The resumed run names the run it continues and takes up just the files it says are left.
    const QRegularExpressionMatch resuming =
        QRegularExpression(QStringLiteral("^Resuming the run of \\d{4}-\\d\\d-\\d\\d "
                                          "\\d\\d:\\d\\d \\((\\d) of 6 files left\\)\\.$"),
                           QRegularExpression::MultilineOption)
            .match(resumedLog);
    ASSERT_TRUE(resuming.hasMatch()) << resumedLog.toStdString();
    const int resumedFiles = resuming.captured(1).toInt();
    EXPECT_EQ(resumedLog.count(QRegularExpression(QStringLiteral("^File #"),
                                                  QRegularExpression::MultilineOption)),
              resumedFiles);
    EXPECT_LE(resumedFiles, FileCount - left.count(QStringLiteral("converted")));
    EXPECT_GE(resumedFiles, 1);
    if (partialKept) {
        EXPECT_TRUE(
            resumedLog.contains(QStringLiteral("clip 3.mkv\" of the interrupted run was removed.")))
            << resumedLog.toStdString();
    }

    const QMap<QString, int> successes = Successes({firstLog, resumedLog});
    for (const QString& source : sources)
        EXPECT_EQ(successes.value(source), 1) << source.toStdString() << "\n--- killed at "
                                              << killedAt.join(QLatin1Char(' ')).toStdString();
    for (int i = 1; i <= FileCount; ++i) {
        const QString output = dir.filePath(QStringLiteral("out/clip %1.mkv").arg(i));
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        ASSERT_TRUE(decode.waitForFinished(30000));
        EXPECT_EQ(decode.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(decode.readAllStandardError().isEmpty()) << output.toStdString();
        const double seconds =
            Fixtures::ProbeEntries(output, QStringLiteral("format=duration")).trimmed().toDouble();
        EXPECT_NEAR(seconds, 2.0, 0.2) << output.toStdString();
    }
    EXPECT_EQ(Hidden(), QStringList());
    EXPECT_EQ(QDir(Journals()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Nothing is left to resume.
    QString again;
    EXPECT_EQ(Run({QStringLiteral("--resume"), QStringLiteral("x")}, again, errors), 2);
    EXPECT_TRUE(errors.contains(QStringLiteral("There is no interrupted run to resume.")))
        << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResumeAfterKill,
    ::testing::Values(
        // The third file under way, its output half written under its hidden name.
        KillMoment{"DuringAFile", SIGKILL,
                   [](const States& states, const QStringList& hidden) {
                       return states.at(2) == QStringLiteral("running") && !hidden.isEmpty();
                   }},
        // The moment the journal says the second file was converted: before the next one is
        // taken up, or as it is.
        KillMoment{"RightAfterAJournalWrite", SIGKILL,
                   [](const States& states, const QStringList&) {
                       return states.at(1) == QStringLiteral("converted");
                   }},
        // A logout: the program stops the file under way and ends; the output it kept cut
        // short is replaced by the whole one.
        KillMoment{"TerminatedDuringAFile", SIGTERM,
                   [](const States& states, const QStringList& hidden) {
                       return states.at(2) == QStringLiteral("running") && !hidden.isEmpty();
                   }}),
    [](const ::testing::TestParamInfo<KillMoment>& moment) {
        return std::string(moment.param.name);
    });
} // namespace
