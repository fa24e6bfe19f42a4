#include "support/Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Runs the real program as a script would, without a display, and waits for it to end.
namespace {
struct Outcome {
    bool ended = false;
    int exitCode = -1;
    QStringList log;
    QByteArray rawLog;
    QString errors;  // standard error
    QString printed; // standard output
};

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The program writes "log.txt" beside itself: give it a folder of its own.
        program = Fixtures::CopyOfProgram(dir.path());
        ASSERT_FALSE(program.isEmpty());
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        ASSERT_TRUE(Fixtures::MakeClip(dir.filePath(QStringLiteral("in/clip one.mp4")), 0.5));
    }

    void Start(QProcess& process, const QStringList& arguments,
               const QProcessEnvironment& extra = QProcessEnvironment()) {
        Fixtures::StartWithoutDisplay(process, program, arguments,
                                      dir.filePath(QStringLiteral("settings")), extra);
    }

    Outcome Run(const QStringList& arguments,
                const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcess process;
        Start(process, arguments, extra);
        return Finish(process);
    }

    // Waits for a started program to end and reads what it left.
    Outcome Finish(QProcess& process) {
        Outcome outcome;
        outcome.ended = process.waitForFinished(120000);
        if (!outcome.ended)
            process.kill();
        outcome.exitCode = process.exitCode();
        outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
        outcome.printed = QString::fromUtf8(process.readAllStandardOutput());
        QFile log(dir.filePath(QStringLiteral("bin/log.txt")));
        if (log.open(QIODevice::ReadOnly)) {
            outcome.rawLog = log.readAll();
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(outcome.rawLog.constData()),
                                   outcome.rawLog.size() / 2);
            outcome.log = text.split(QStringLiteral("\r\n"));
        }
        return outcome;
    }

    // The settings file the program reads, its folder made and `text` written into it when
    // given; empty when it could not be written.
    QString SettingsFile(const char* text = nullptr) {
        const QString settings = dir.filePath(QStringLiteral("settings"));
        if (text)
            return Fixtures::WriteSettingsFile(settings, text);
        QDir().mkpath(settings + QStringLiteral("/Quenvale/Reelsmith"));
        return settings + QStringLiteral("/Quenvale/Reelsmith/reelsmith.ini");
    }

    QTemporaryDir dir;
    QString program;
};

TEST_F(UnattendedRun, ConvertsSavesTheLogAndEndsWithoutTouchingTheSettings) {
    const QString settings = SettingsFile("[Settings]\nVideoFormat2=2\n");
    ASSERT_FALSE(settings.isEmpty());
    const Outcome outcome =
        Run({QStringLiteral("-v"), dir.filePath(QStringLiteral("out")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")});
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/clip one.mkv"))));
    // UTF-16 little-endian, no byte-order mark, CR LF after every line.
    ASSERT_FALSE(outcome.rawLog.isEmpty());
    EXPECT_FALSE(outcome.rawLog.startsWith("\xFF\xFE"));
    EXPECT_TRUE(outcome.rawLog.startsWith(QByteArray("L\0o\0", 4)));
    EXPECT_TRUE(outcome.rawLog.endsWith(QByteArray("\r\0\n\0", 4)));
    const QStringList expected = {"Loading AV components...",
                                  "Success!",
                                  "",
                                  "File #1",
                                  dir.filePath(QStringLiteral("in/clip one.mp4")),
                                  "Loading file... OK",
                                  "Adding task... OK"};
    EXPECT_EQ(outcome.log.mid(0, expected.size()), expected);
    EXPECT_EQ(outcome.log.at(outcome.log.size() - 2), QStringLiteral("Done."));
    // Ended by the run, not by closing the window: the settings file is as it was.
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Settings]\nVideoFormat2=2\n"));
}

// The codecs of a file's streams, in order, as ffprobe names them.
QStringList CodecsOf(const QString& path) {
    return Fixtures::ProbeEntries(path, QStringLiteral("stream=codec_name"))
        .split('\n', Qt::SkipEmptyParts);
}

// How another computer's run is started: options as if typed, read from a file, and the
// log on standard output, so that nothing is left beside the program.
TEST_F(UnattendedRun, TypedOptionsFromAFileAndTheLogOnStandardOutput) {
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    const QString options = dir.filePath(QStringLiteral("typed options.txt"));
    ASSERT_TRUE(Fixtures::WriteBytes(options, "-c:v mpeg4 -q:v 4 -an\n"));
    const QString clip = dir.filePath(QStringLiteral("in/clip one.mp4"));
    const Outcome typed =
        Run({QStringLiteral("--options"), options, QStringLiteral("--log"), QStringLiteral("-"),
             QStringLiteral("-v"), dir.filePath(QStringLiteral("out")), clip, QStringLiteral("x")});
    EXPECT_EQ(typed.exitCode, 0);
    EXPECT_EQ(CodecsOf(dir.filePath(QStringLiteral("out/clip one.mkv"))),
              QStringList{QStringLiteral("mpeg4")});
    EXPECT_TRUE(typed.printed.contains(QStringLiteral("\nDone.\n"))) << typed.printed.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bin/log.txt"))));

    // A named file that is not there counts as for any run: not every file was converted.
    const Outcome missing =
        Run({QStringLiteral("--options"), options, QStringLiteral("--log"), QStringLiteral("-"),
             QStringLiteral("-v"), dir.filePath(QStringLiteral("out again")), clip,
             dir.filePath(QStringLiteral("in/not there.mp4")), QStringLiteral("x")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.printed.contains(QStringLiteral("\n1 converted, 0 failed, 1 skipped\n")))
        << missing.printed.toStdString();

    // A file of options that cannot be read, that is empty, or that goes with -a: nothing
    // runs, and the log says why.
    ASSERT_TRUE(Fixtures::WriteBytes(dir.filePath(QStringLiteral("empty.txt")), " \n"));
    const struct {
        const char* job;
        QString options;
        const char* said;
    } refused[] = {
        {"-v", dir.filePath(QStringLiteral("missing.txt")), "Cannot open file"},
        {"-v", dir.filePath(QStringLiteral("empty.txt")), "is empty"},
        {"-a", options, "--options goes with -v"},
    };
    for (const auto& c : refused) {
        const Outcome outcome =
            Run({QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("--options"),
                 c.options, QLatin1String(c.job), dir.filePath(QStringLiteral("refused")), clip,
                 QStringLiteral("x")});
        EXPECT_EQ(outcome.exitCode, 2) << c.said;
        EXPECT_TRUE(outcome.printed.contains(QLatin1String(c.said)))
            << outcome.printed.toStdString();
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("refused"))).exists());
}

TEST_F(UnattendedRun, ALogOnStandardOutputFollowsTheRun) {
    // "realtime" makes each file take as long as it plays: the second is still converting
    // when its block begins.
    const QString second = dir.filePath(QStringLiteral("in/clip two.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(second, 2.0));
    const QString options = dir.filePath(QStringLiteral("options.txt"));
    ASSERT_TRUE(Fixtures::WriteBytes(options, "-vf realtime -c:v mpeg4 -an\n"));
    QProcess process;
    Start(process, {QStringLiteral("--options"), options, QStringLiteral("--log"),
                    QStringLiteral("-"), QStringLiteral("-v"), dir.filePath(QStringLiteral("out")),
                    dir.filePath(QStringLiteral("in/clip one.mp4")), second, QStringLiteral("x")});
    QString printed;
    QString whenSecondBegan;
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
        process.waitForReadyRead(100);
        printed += QString::fromUtf8(process.readAllStandardOutput());
        if (whenSecondBegan.isEmpty() && printed.contains(QStringLiteral("File #2")))
            whenSecondBegan = printed;
    }
    printed += QString::fromUtf8(process.readAllStandardOutput());
    if (process.state() != QProcess::NotRunning)
        process.kill();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << printed.toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(whenSecondBegan.contains(QStringLiteral("File #1"))) << printed.toStdString();
    EXPECT_FALSE(whenSecondBegan.contains(QStringLiteral("Done."))) << printed.toStdString();
    // Every line once, the whole log by the end.
    EXPECT_EQ(printed.count(QStringLiteral("File #1")), 1);
    EXPECT_EQ(printed.count(QStringLiteral("\nDone.\n")), 1) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("2 converted"))) << printed.toStdString();
}

TEST_F(UnattendedRun, ALogNobodyReadsAnyMoreDoesNotEndTheRun) {
    // The reader takes the first line and goes; the run goes on to its end.
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    QProcess process;
    Fixtures::StartWithoutDisplay(
        process, QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("set -o pipefail; \"$0\" \"$@\" | head -n 1"),
         program, QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("-v"),
         dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("in/clip one.mp4")),
         QStringLiteral("x")},
        dir.filePath(QStringLiteral("settings")));
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("Loading AV components...\n"));
    EXPECT_EQ(CodecsOf(dir.filePath(QStringLiteral("out/clip one.mkv"))).size(), 2);
}

// A log on standard output that cannot be written (a full disk) is no log at all: the run
// says so on standard error and does not end as if all were well.
TEST_F(UnattendedRun, ALogOnAFullDiskIsAFailure) {
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    Start(process, {QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("-v"),
                    dir.filePath(QStringLiteral("out")),
                    dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")});
    const Outcome outcome = Finish(process);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
    EXPECT_EQ(outcome.errors.count(QStringLiteral("Cannot write the log to standard output: No "
                                                  "space left on device")),
              1)
        << outcome.errors.toStdString();
}

// A list document whose line is "/" would have every video of the machine converted: that
// line is named and skipped, and the files it names beside it are converted.
TEST_F(UnattendedRun, AListLineNamingTheWholeMachineIsSkipped) {
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    const QString list = dir.filePath(QStringLiteral("list.fls"));
    ASSERT_TRUE(Fixtures::WriteBytes(list, "/\r\n/proc/self/cwd\r\nin\r\n"));
    const Outcome outcome =
        Run({QStringLiteral("-v"), dir.filePath(QStringLiteral("out")), list, QStringLiteral("x")});
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.errors.contains(
        "Skipped \"/\": a list document cannot name the file system's root"))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(
        "Skipped \"/proc/self/cwd\": a list document cannot name the system's folder /proc"))
        << outcome.errors.toStdString();
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files),
              QStringList({QStringLiteral("clip one.mkv")}));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString(); // two were not converted
}

TEST_F(UnattendedRun, AnExistingOutputIsSkippedAndExtractionWorks) {
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString existing = dir.filePath(QStringLiteral("out/clip one.mp3"));
    ASSERT_TRUE(Fixtures::WriteBytes(existing, "old"));
    const Outcome skipped =
        Run({QStringLiteral("-a"), dir.filePath(QStringLiteral("out")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")});
    ASSERT_TRUE(skipped.ended);
    EXPECT_EQ(skipped.exitCode, 1);
    EXPECT_TRUE(skipped.log.contains(QStringLiteral("Skipped!")));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    const Outcome extracted =
        Run({QStringLiteral("-A"), dir.filePath(QStringLiteral("fresh")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("X")});
    ASSERT_TRUE(extracted.ended);
    EXPECT_EQ(extracted.exitCode, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("fresh/clip one.mp3"))));
}

// The process ids of running programs whose command line mentions text.
QList<int> ProcessesMentioning(const QString& text) {
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(cmdline.readAll()).contains(text))
            found << pid;
    }
    return found;
}

// Killed in the middle of a conversion, where it cannot stop its job, the program still takes
// its ffmpeg with it instead of leaving it converting for nobody.
TEST_F(UnattendedRun, AKilledProgramLeavesNoConverterRunning) {
    // H.265 at 720p: a conversion of many seconds, so ffmpeg would outlive the program.
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=4\nVideoEncoder2=2\n").isEmpty());
    const QString clip = dir.filePath(QStringLiteral("in/long.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 20,
                                   {QStringLiteral("-s"), QStringLiteral("1280x720"),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                    QStringLiteral("-preset"), QStringLiteral("ultrafast")}));
    const QString out = dir.filePath(QStringLiteral("out-of-a-killed-run"));
    QProcess process;
    Start(process, {QStringLiteral("-v"), out, clip, QStringLiteral("x")});
    QList<int> converters;
    for (int i = 0; i < 1000 && converters.isEmpty(); ++i) {
        QThread::msleep(20);
        converters = ProcessesMentioning(out);
        converters.removeAll(static_cast<int>(process.processId()));
    }
    ASSERT_FALSE(converters.isEmpty()) << "no ffmpeg seen";
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(10000);
    for (int i = 0; i < 150 && !ProcessesMentioning(out).isEmpty(); ++i)
        QThread::msleep(20);
    const QList<int> left = ProcessesMentioning(out);
    EXPECT_TRUE(left.isEmpty());
    for (int pid : left)
        ::kill(pid, SIGKILL);
}

// Sources are named by their full paths: a name relative to where the program was started,
// and a list document's relative entry, which names a file beside the document.
TEST_F(UnattendedRun, SourcesAreNamedByTheirFullPaths) {
    QDir().mkpath(dir.filePath(QStringLiteral("lists/sub")));
    const QString beside = dir.filePath(QStringLiteral("lists/sub/beside.mp4"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("in/clip one.mp4")), beside));
    const QString list = dir.filePath(QStringLiteral("lists/jobs.fls"));
    ASSERT_TRUE(Fixtures::WriteBytes(list, "sub/beside.mp4\r\n../in/clip one.mp4\r\n"));
    const struct {
        QStringList sources;
        QStringList named;
    } cases[] = {
        {{QStringLiteral("in/clip one.mp4")}, {dir.filePath(QStringLiteral("in/clip one.mp4"))}},
        {{QStringLiteral("lists/jobs.fls")},
         {beside, dir.filePath(QStringLiteral("in/clip one.mp4"))}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        Start(process,
              QStringList{QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("-a"),
                          dir.filePath(QStringLiteral("out%1").arg(++round))} +
                  c.sources + QStringList{QStringLiteral("x")});
        const Outcome outcome = Finish(process);
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        const QStringList lines = outcome.printed.split(QLatin1Char('\n'));
        QStringList named;
        for (int i = 1; i < lines.size(); ++i)
            if (lines.at(i - 1).startsWith(QStringLiteral("File #")))
                named << lines.at(i);
        named.sort();
        QStringList expected = c.named;
        expected.sort();
        EXPECT_EQ(named, expected) << outcome.printed.toStdString();
    }
}

TEST_F(UnattendedRun, AListThatCannotBeOpenedEndsTheProgramToo) {
    const Outcome outcome = Run({QStringLiteral("-v"), dir.filePath(QStringLiteral("out")),
                                 dir.filePath(QStringLiteral("missing.fls")), QStringLiteral("x")});
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_FALSE(outcome.log.isEmpty());
}

// Every named file that is not converted is named, with its reason, and counted.
TEST_F(UnattendedRun, NamedFilesThatCannotBeAddedAreReportedAndCounted) {
    const QString junk = dir.filePath(QStringLiteral("in/junk.mp4"));
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    ASSERT_TRUE(Fixtures::WriteBytes(junk, noise));
    const QString missing = dir.filePath(QStringLiteral("in/not here.mp4"));
    // A clip whose name is not valid UTF-8 (Latin-1 "café.mp4"), named as bytes by a shell.
    const QString odd = dir.filePath(QStringLiteral("in"));
    const QByteArray oddName = QFile::encodeName(odd) + "/caf\xE9.mp4";
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("in/clip one.mp4")), odd + "/x.mp4"));
    ASSERT_EQ(std::rename(QFile::encodeName(odd + "/x.mp4").constData(), oddName.constData()), 0);
    const QString reelsmith = std::exchange(program, QStringLiteral("/bin/sh"));
    const Outcome outcome =
        Run({QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" -a \"$1\" \"$2\" \"$3\" \"$4\" "
                            "\"$(printf '%s/caf\\351.mp4' \"$5\")\" x"),
             reelsmith, dir.filePath(QStringLiteral("out")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), missing, junk, odd});
    program = reelsmith;
    // Removed by its bytes: the temporary folder cannot remove what it cannot name.
    ::unlink(oddName.constData());
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Skipped \"") + missing +
                                        QStringLiteral("\": not found")))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Skipped \"") + junk +
                                        QStringLiteral("\": not readable as media")))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(
        QStringLiteral("Skipped \"") + odd +
        QStringLiteral("/caf\\xE9.mp4\": the name is not valid UTF-8 and cannot be opened")))
        << outcome.errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/clip one.mp3"))));
    EXPECT_EQ(outcome.log.mid(outcome.log.size() - 3),
              QStringList({"1 converted, 0 failed, 3 skipped", "Done.", ""}));
}

TEST_F(UnattendedRun, AConverterThatCannotBeLoadedMeansNothingRan) {
    QProcessEnvironment noConverter;
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    noConverter.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("empty")));
    const Outcome outcome =
        Run({QStringLiteral("-v"), dir.filePath(QStringLiteral("out")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")},
            noConverter);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.log.join(QLatin1Char('\n')).toStdString();
}

// What ffprobe reads as the file's duration in seconds; 0 when it reads none.
double ProbedSeconds(const QString& path) {
    return Fixtures::ProbeEntries(path, QStringLiteral("format=duration")).trimmed().toDouble();
}

// However the program is ended mid-conversion, ffmpeg gets one gentle stop and finishes the
// MP4 (its index comes last): the part converted so far plays, to its last frame.
TEST_F(UnattendedRun, AProgramEndedMidConversionLeavesAPlayableOutput) {
    const QString clip = dir.filePath(QStringLiteral("in/long.mkv"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 6,
                                   {QStringLiteral("-s"), QStringLiteral("1280x720"),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                    QStringLiteral("-preset"), QStringLiteral("ultrafast")}));
    const QString settings = SettingsFile();
    for (const int signalNumber : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signalNumber);
        // MP4 with H.264 at 720p: slow enough to be caught in the middle.
        ASSERT_TRUE(
            Fixtures::WriteBytes(settings, "[Settings]\nVideoFormat2=4\nVideoEncoder2=1\n"));
        const QString out = dir.filePath(QStringLiteral("out-%1").arg(signalNumber));
        const QString output = out + QStringLiteral("/long.mp4");
        QProcess process;
        Start(process, {QStringLiteral("-v"), out, clip, QStringLiteral("x")});
        // The output is written under a hidden name until it is whole.
        const auto writtenSoFar = [&out] {
            qint64 size = 0;
            for (const QFileInfo& file :
                 QDir(out).entryInfoList({QStringLiteral(".rs-*")}, QDir::Files | QDir::Hidden))
                size = std::max(size, file.size());
            return size;
        };
        for (int i = 0; i < 1500 && writtenSoFar() < 4096; ++i)
            QThread::msleep(20);
        ASSERT_GE(writtenSoFar(), 4096) << "the conversion never got under way";
        EXPECT_FALSE(QFile::exists(output));
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(60000));
        for (int i = 0; i < 1500 && !ProcessesMentioning(out).isEmpty(); ++i)
            QThread::msleep(20);
        ASSERT_TRUE(ProcessesMentioning(out).isEmpty());
        if (signalNumber == SIGKILL) {
            // Killed outright, the program cannot put anything in place: no stub or partial
            // file carries the output's name, and the next run there converts the file anew
            // and clears what the killed one left.
            EXPECT_FALSE(QFile::exists(output));
            const Outcome again = Run({QStringLiteral("-v"), out, clip, QStringLiteral("x")});
            EXPECT_EQ(again.exitCode, 0) << again.log.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
                      QStringList({QStringLiteral("long.mp4")}));
        } else {
            EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains("[Reelsmith]")) << "settings saved as on close";
        }
        EXPECT_GT(ProbedSeconds(output), 0.0);
        // Every frame, the last one too, decodes without an error.
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        ASSERT_TRUE(decode.waitForFinished(60000));
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_EQ(decode.readAllStandardError(), QByteArray());
    }
}
// Nothing in a list can hang a run: a named pipe and a device are passed over, a converter
// that stops reporting progress is stopped by the limit in the settings file, and the clip
// after it is converted.
TEST_F(UnattendedRun, PipesDevicesAndAStalledConverterDoNotHangTheRun) {
    // The program takes the converter beside it: one that hangs on "hang.mp4".
    ASSERT_TRUE(Fixtures::WriteBytes(dir.filePath(QStringLiteral("bin/ffmpeg")),
                                     "#!/bin/sh\n"
                                     "case \"$*\" in *hang.mp4*) exec sleep 600 ;; esac\n"
                                     "exec ffmpeg \"$@\"\n"));
    QFile::setPermissions(dir.filePath(QStringLiteral("bin/ffmpeg")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(SettingsFile("[Settings]\nStallSeconds=2\n").isEmpty());
    const QString pipe = dir.filePath(QStringLiteral("in/capture.ts"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("in/clip one.mp4")),
                            dir.filePath(QStringLiteral("in/hang.mp4"))));
    const QString list = dir.filePath(QStringLiteral("list.fls"));
    ASSERT_TRUE(Fixtures::WriteBytes(
        list,
        (QStringList{pipe, QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("in"))}.join(
             QStringLiteral("\r\n")))
            .toUtf8()));
    QElapsedTimer timer;
    timer.start();
    const Outcome outcome =
        Run({QStringLiteral("-v"), dir.filePath(QStringLiteral("out")), list, QStringLiteral("x")});
    ASSERT_TRUE(outcome.ended);
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/clip one.avi"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/capture.avi"))));
    EXPECT_TRUE(outcome.log.contains(
        QStringLiteral("No progress for 2 seconds: the converter was stopped")))
        << outcome.log.join(QLatin1Char('\n')).toStdString();
}
// So does a copied extraction that should also correct the loudness it copies.
TEST_F(UnattendedRun, ABoxWithoutASelectionEndsWithStatusTwo) {
    struct Case {
        const char* settings;
        const char* named;
    };
    for (const Case& c :
         {Case{"[Settings]\nAudioBitRate2=99\n", "\"Bit rate:\""},
          Case{"[Settings]\nAudioFormat2=5\nLoudness=1\n", "\"Original (copy)\""}}) {
        ASSERT_FALSE(SettingsFile(c.settings).isEmpty());
        const Outcome outcome =
            Run({QStringLiteral("-a"), dir.filePath(QStringLiteral("out")),
                 dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")});
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.exitCode, 2);
        ASSERT_FALSE(outcome.log.isEmpty());
        EXPECT_TRUE(outcome.log.first().contains(QLatin1String(c.named)))
            << outcome.log.first().toStdString();
        EXPECT_TRUE(outcome.errors.contains(QLatin1String(c.named)))
            << outcome.errors.toStdString();
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("out"))).exists());
    }
}

// A name the command line does not take (after an empty parameter, past the 997th) is named
// on standard error and the run does not end as if every file were converted.
TEST_F(UnattendedRun, NamesTheCommandLineLeavesOutAreReportedAndCounted) {
    const QString clip = dir.filePath(QStringLiteral("in/clip one.mp4"));
    const QString late = dir.filePath(QStringLiteral("in/late.mp4"));
    ASSERT_TRUE(QFile::copy(clip, late));
    QStringList many;
    for (int i = 0; i < 997; ++i)
        many << clip; // one file converted, the same name again skipped
    const struct {
        const char* name;
        QStringList files;
        const char* reason;
    } cases[] = {
        {"after an empty argument", {clip, QString(), late}, "comes after an empty argument"},
        {"past the 997th", many + QStringList{late}, "past the 997th file"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(++round));
        const Outcome outcome = Run(QStringList{QStringLiteral("-v"), out} + c.files +
                                    QStringList{QStringLiteral("x")});
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Skipped \"") + late +
                                            QStringLiteral("\": ") + QLatin1String(c.reason)))
            << outcome.errors.toStdString();
        const QStringList outputs = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(outputs.size(), 1) << outputs.join(' ').toStdString();
        EXPECT_TRUE(outputs.first().startsWith(QStringLiteral("clip one.")));
    }
}

// Ended by the system in the middle of a run, an unattended run still leaves its log: what
// became of each file and the summary, with the status that names the signal.
TEST_F(UnattendedRun, ARunEndedBySignalSavesItsLog) {
    const QString first = dir.filePath(QStringLiteral("in/long one.mkv"));
    // MP4 with H.264 at 720p: slow enough to be caught in the middle of the first file.
    ASSERT_TRUE(Fixtures::MakeClip(first, 6,
                                   {QStringLiteral("-s"), QStringLiteral("1280x720"),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                    QStringLiteral("-preset"), QStringLiteral("ultrafast")}));
    QStringList clips{first};
    for (const QString& name : {QStringLiteral("long two.mkv"), QStringLiteral("long three.mkv")}) {
        clips << dir.filePath(QStringLiteral("in/") + name);
        ASSERT_TRUE(QFile::copy(first, clips.last()));
    }
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=4\nVideoEncoder2=1\n").isEmpty());
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess process;
    Start(process,
          QStringList{QStringLiteral("-v"), out} + clips + QStringList{QStringLiteral("x")});
    QList<int> converters;
    for (int i = 0; i < 1500 && converters.isEmpty(); ++i) {
        QThread::msleep(20);
        converters = ProcessesMentioning(out);
        converters.removeAll(static_cast<int>(process.processId()));
    }
    ASSERT_FALSE(converters.isEmpty()) << "no ffmpeg seen";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const Outcome outcome = Finish(process);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
    const QString log = outcome.log.join(QLatin1Char('\n'));
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("File #1"))) << log.toStdString();
    // Every named file is counted: the one stopped and the two never begun.
    const QRegularExpression summary(
        QStringLiteral("^(\\d+) converted, (\\d+) failed, (\\d+) skipped(?:, (\\d+) stopped)?$"));
    const QStringList summaries = outcome.log.filter(summary);
    ASSERT_EQ(summaries.size(), 1) << log.toStdString();
    const QRegularExpressionMatch counts = summary.match(summaries.first());
    EXPECT_EQ(counts.captured(1).toInt() + counts.captured(2).toInt() + counts.captured(3).toInt() +
                  counts.captured(4).toInt(),
              3)
        << log.toStdString();
    EXPECT_EQ(counts.captured(1).toInt(), 0) << log.toStdString();
}

// A file-size limit (ulimit -f) fails writes as a full disk does: the program says what it
// could not write and ends with a status of its own, not killed by the limit's signal.
TEST_F(UnattendedRun, AFileSizeLimitIsAWriteErrorNotAnEnd) {
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    const QString reelsmith = std::exchange(program, QStringLiteral("/bin/sh"));
    const Outcome outcome =
        Run({QStringLiteral("-c"), QStringLiteral("ulimit -f 1; \"$0\" \"$@\""), reelsmith,
             QStringLiteral("-v"), dir.filePath(QStringLiteral("out")),
             dir.filePath(QStringLiteral("in/clip one.mp4")), QStringLiteral("x")});
    program = reelsmith;
    ASSERT_TRUE(outcome.ended);
    // The output and log.txt are larger than the limit: neither is written, and both count.
    // (The converter keeps the signal's usual action, so its file fails rather than being
    // cut off at the limit and taken for converted.)
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("log.txt"))) << outcome.errors.toStdString();
}

// A converter that does not finish its file after the stop cannot hold the program: it ends
// within ten seconds of the signal all the same, its log saved with what it knew by then.
TEST_F(UnattendedRun, AConverterThatDoesNotStopCannotHoldTheEnd) {
    // The program takes the converter beside it: one that pays no heed to a stop.
    ASSERT_TRUE(Fixtures::WriteBytes(dir.filePath(QStringLiteral("bin/ffmpeg")),
                                     "#!/bin/sh\n"
                                     "case \"$*\" in *deaf.mp4*)\n"
                                     "  trap '' INT; exec sleep 600 ;;\n"
                                     "esac\n"
                                     "exec ffmpeg \"$@\"\n"));
    QFile::setPermissions(dir.filePath(QStringLiteral("bin/ffmpeg")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(SettingsFile("[Settings]\nVideoFormat2=2\n").isEmpty());
    const QString deaf = dir.filePath(QStringLiteral("in/deaf.mp4"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("in/clip one.mp4")), deaf));
    QProcess process;
    Start(process,
          {QStringLiteral("-v"), dir.filePath(QStringLiteral("out")), deaf, QStringLiteral("x")});
    // The converter is the program's child that sleeps.
    auto sleepingChildren = [&process] {
        QList<int> found;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(process.processId()));
        if (!children.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) &&
                comm.readAll().trimmed() == "sleep")
                found << pid.toInt();
        }
        return found;
    };
    QList<int> converters;
    for (int i = 0; i < 1500 && converters.isEmpty(); ++i) {
        QThread::msleep(20);
        converters = sleepingChildren();
    }
    ASSERT_FALSE(converters.isEmpty()) << "the converter never started";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(10000);
    for (int pid : converters)
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << "still running 10 s after the signal";
    const Outcome outcome = Finish(process);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("File #1")));
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("0 converted, 0 failed, 1 skipped")))
        << outcome.log.join(QLatin1Char('\n')).toStdString();
}
} // namespace
