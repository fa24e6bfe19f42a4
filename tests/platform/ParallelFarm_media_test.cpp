#include "support/Fixtures.h"
#include "support/TestSshd.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

// The real program spreading an unattended run over "computers" that are logins to an sshd
// of the test's own, through GNU Parallel.
namespace {
// The environment variable the remote program of a test is started with: every process it
// leads to carries it, so a test finds its own among those of tests running beside it on
// the same "host".
constexpr char TestMarker[] = "REELSMITH_FARM_TEST";

// Converters and programs that a test's remote program led to.
QStringList RemoteProcesses(const QString& tag) {
    QStringList found;
    const QByteArray marker = QByteArray(TestMarker) + '=' + tag.toLocal8Bit();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (name != QStringLiteral("ffmpeg") && name != QStringLiteral("reelsmith"))
            continue;
        QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            found << name + QLatin1Char(' ') + pid;
    }
    return found;
}

class FarmRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
            GTEST_SKIP() << "GNU Parallel or rsync is not installed";
        const QString problem = sshd.Start();
        if (!problem.isEmpty())
            GTEST_SKIP() << "no sshd of our own: " << problem.toStdString();
        ASSERT_TRUE(dir.isValid());
        // The program writes "log.txt" beside itself: give it a folder of its own.
        program = Fixtures::CopyOfProgram(dir.path());
        ASSERT_FALSE(program.isEmpty());
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        // The remote program notes that it was started over ssh, then is the program.
        const QString remote = dir.filePath(QStringLiteral("remote-reelsmith"));
        ASSERT_TRUE(Fixtures::WriteBytes(
            remote,
            QStringLiteral("#!/bin/sh\n"
                           "[ -n \"$SSH_CONNECTION\" ] && echo $$ >> '%1'\n"
                           "%3='%1' export %3\n"
                           "exec '%2' \"$@\"\n")
                .arg(OverSsh(), QStringLiteral(REELSMITH_EXECUTABLE), QLatin1String(TestMarker))
                .toLocal8Bit()));
        QFile::setPermissions(remote, QFile::permissions(remote) | QFile::ExeOwner);
        const QString hosts = dir.filePath(QStringLiteral("computers"));
        ASSERT_TRUE(Fixtures::WriteBytes(
            hosts, QStringLiteral("# two at once here, and one that is switched off\n%1\n%2\n")
                       .arg(sshd.Login(2), sshd.DeadLogin(1))
                       .toLocal8Bit()));
        const QString settings =
            dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini"));
        QDir().mkpath(QFileInfo(settings).absolutePath());
        ASSERT_TRUE(Fixtures::WriteBytes(settings,
                                         QStringLiteral("[Settings]\nHosts=%1\nRemoteProgram=%2\n")
                                             .arg(hosts, remote)
                                             .toLocal8Bit()));
    }

    QString OverSsh() const { return dir.filePath(QStringLiteral("over-ssh")); }
    QStringList StartedOverSsh() const {
        QFile file(OverSsh());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList MakeClips(const QStringList& names, double seconds) {
        QStringList paths;
        for (const QString& name : names) {
            paths << dir.filePath(QStringLiteral("in/") + name);
            EXPECT_TRUE(Fixtures::MakeClip(paths.last(), seconds)) << name.toStdString();
        }
        return paths;
    }

    void Start(QProcess& process, const QStringList& arguments) {
        // A temporary folder of the test's own shows the run's staging folder, whose name
        // the run's folder on the hosts carries.
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        Fixtures::StartWithoutDisplay(process, program, arguments,
                                      dir.filePath(QStringLiteral("settings")), environment);
    }

    // Waits for the run's end, noting the run's folders on the "host" as they come.
    bool WaitForEnd(QProcess& run, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs && !run.waitForFinished(100))
            NoteRemoteFolders();
        return run.state() == QProcess::NotRunning;
    }
    void NoteRemoteFolders() {
        const QDir work(QDir::homePath() + QStringLiteral("/.parallel/tmp"));
        for (const QString& staging :
             QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& folder : work.entryList({QStringLiteral("reelsmith-*-") + staging},
                                                        QDir::Dirs | QDir::Hidden))
                if (!remoteFolders.contains(work.filePath(folder)))
                    remoteFolders << work.filePath(folder);
    }
    // Starts an unattended conversion of the clips and returns once a converter runs on a
    // host (or the run has ended), with the run's folders there noted. Options go first.
    void StartUntilConverting(QProcess& run, const QStringList& clips,
                              const QStringList& options = {}) {
        Start(run, options +
                       QStringList{QStringLiteral("-v"), dir.filePath(QStringLiteral("out"))} +
                       clips + QStringList{QStringLiteral("x")});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200000 && RemoteProcesses(OverSsh()).filter("ffmpeg").isEmpty() &&
               run.state() != QProcess::NotRunning) {
            NoteRemoteFolders();
            QThread::msleep(100);
        }
        NoteRemoteFolders();
    }

    // The run's folders on the "host" that are still there.
    // Waits up to 15 s for the run and everything it started on the hosts to end; what is
    // still running on the hosts then.
    QStringList WaitUntilEndedEverywhere(QProcess& run) const {
        QElapsedTimer stopping;
        stopping.start();
        QStringList left = RemoteProcesses(OverSsh());
        while (stopping.elapsed() < 15000 &&
               (!left.isEmpty() || run.state() != QProcess::NotRunning)) {
            run.waitForFinished(200);
            left = RemoteProcesses(OverSsh());
        }
        return left;
    }

    QStringList RemoteFoldersLeft() const {
        QStringList left;
        for (const QString& folder : remoteFolders)
            if (QFileInfo::exists(folder))
                left << folder;
        return left;
    }
    QStringList remoteFolders;

    QString Log() const {
        QFile log(dir.filePath(QStringLiteral("bin/log.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = log.readAll();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()),
                                  raw.size() / 2);
    }

    TestSshd sshd;
    QTemporaryDir dir;
    QString program;
};

TEST_F(FarmRun, ConvertsEveryFileOverSshAndLeavesOnlyTheOutputs) {
    const QStringList names{QStringLiteral("plain.mp4"),      QStringLiteral("two words.mp4"),
                            QStringLiteral("it's \"q\".mp4"), QStringLiteral("$HOME;ls.mp4"),
                            QStringLiteral("ünïcödé.mp4"),    QStringLiteral("a;b `x` $(y).mp4")};
    const QStringList clips = MakeClips(names, 0.5);
    QProcess run;
    Start(run, QStringList{QStringLiteral("-a"), dir.filePath(QStringLiteral("out"))} + clips +
                   QStringList{QStringLiteral("x")});
    ASSERT_TRUE(WaitForEnd(run, 280000)) << "the run did not end";
    const QString log = Log();
    EXPECT_EQ(run.exitCode(), 0) << log.toStdString();

    QStringList expected;
    for (const QString& name : names)
        expected << QFileInfo(name).completeBaseName() + QStringLiteral(".mp3");
    expected.sort();
    QDir out(dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              expected);
    for (const QString& name : expected)
        EXPECT_GT(QFileInfo(out.filePath(name)).size(), 0) << name.toStdString();
    EXPECT_FALSE(StartedOverSsh().isEmpty());
    EXPECT_FALSE(remoteFolders.isEmpty());
    EXPECT_EQ(RemoteFoldersLeft(), QStringList());
    // The switched-off computer is named in red and none of its files is lost.
    EXPECT_TRUE(log.contains(QStringLiteral("Left out ") + sshd.DeadLogin(1).section('/', 1)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("6 converted, 0 failed, 0 skipped")))
        << log.toStdString();
}

// A typed option text is not rebuilt from the settings on the hosts: it goes along as typed.
TEST_F(FarmRun, ATypedCommandRunsOnTheHostsAsTyped) {
    const QStringList clips =
        MakeClips({QStringLiteral("first one.mp4"), QStringLiteral("second's.mp4")}, 0.5);
    const QString options = dir.filePath(QStringLiteral("typed.txt"));
    ASSERT_TRUE(Fixtures::WriteBytes(options, "-c:v mpeg4 -q:v 4 -an\n"));
    // The container names the outputs; the typed text decides the rest.
    QFile settings(dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("VideoFormat2=4\n");
    settings.close();
    QProcess run;
    Start(run, QStringList{QStringLiteral("--options"), options, QStringLiteral("-v"),
                           dir.filePath(QStringLiteral("out"))} +
                   clips + QStringList{QStringLiteral("x")});
    ASSERT_TRUE(run.waitForFinished(180000)) << "the run did not end";
    EXPECT_EQ(run.exitCode(), 0) << Log().toStdString();
    EXPECT_FALSE(StartedOverSsh().isEmpty());
    for (const QString& name : {QStringLiteral("first one.mp4"), QStringLiteral("second's.mp4")}) {
        EXPECT_EQ(Fixtures::ProbeEntries(dir.filePath(QStringLiteral("out/") +
                                                      QFileInfo(name).completeBaseName() +
                                                      QStringLiteral(".mp4")),
                                         QStringLiteral("stream=codec_name"))
                      .trimmed(),
                  QStringLiteral("mpeg4"))
            << name.toStdString();
    }
}

// A copied stream goes into the file type made for its codec, which differs by file: each
// output comes back under its own.
TEST_F(FarmRun, CopiedAudioComesBackInEachFilesOwnFileType) {
    const QString aac = dir.filePath(QStringLiteral("in/with aac.mp4"));
    const QString mp3 = dir.filePath(QStringLiteral("in/with mp3.mkv"));
    ASSERT_TRUE(Fixtures::MakeClip(aac, 0.5, {QStringLiteral("-c:a"), QStringLiteral("aac")}));
    ASSERT_TRUE(
        Fixtures::MakeClip(mp3, 0.5, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    QFile settings(dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("AudioFormat2=5\n");
    settings.close();
    QProcess run;
    Start(run, {QStringLiteral("-a"), dir.filePath(QStringLiteral("out")), aac, mp3,
                QStringLiteral("x")});
    ASSERT_TRUE(WaitForEnd(run, 180000)) << "the run did not end";
    EXPECT_EQ(run.exitCode(), 0) << Log().toStdString();
    EXPECT_FALSE(StartedOverSsh().isEmpty());
    const QDir out(dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("with aac.m4a"), QStringLiteral("with mp3.mp3")}));
    EXPECT_EQ(Fixtures::ProbeEntries(out.filePath(QStringLiteral("with aac.m4a")),
                                     QStringLiteral("stream=codec_name"))
                  .trimmed(),
              QStringLiteral("aac"));
    EXPECT_EQ(RemoteFoldersLeft(), QStringList());
}

TEST_F(FarmRun, StopLeavesNoConverterOnTheHosts) {
    const QStringList clips =
        MakeClips({QStringLiteral("long one.mp4"), QStringLiteral("long two.mp4"),
                   QStringLiteral("long three.mp4")},
                  90);
    QProcess run;
    StartUntilConverting(run, clips);
    ASSERT_FALSE(StartedOverSsh().isEmpty()) << Log().toStdString();
    ASSERT_NE(run.state(), QProcess::NotRunning) << Log().toStdString();
    // A logout or a service manager ends the program so; it stops the run first.
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);

    const QStringList left = WaitUntilEndedEverywhere(run);
    EXPECT_EQ(run.state(), QProcess::NotRunning);
    EXPECT_EQ(left, QStringList());
    // Nor what parallel left in the run's folder there.
    EXPECT_FALSE(remoteFolders.isEmpty());
    EXPECT_EQ(RemoteFoldersLeft(), QStringList());
    // Nothing half-written stays behind in the output folder.
    QDir out(dir.filePath(QStringLiteral("out")));
    for (const QString& name : out.entryList(QDir::Files | QDir::Hidden))
        EXPECT_GT(QFileInfo(out.filePath(name)).size(), 0) << name.toStdString();
    if (run.state() != QProcess::NotRunning) {
        run.kill();
        run.waitForFinished(5000);
    }
}

// Killed outright, the program cannot clean up: its guard removes what the run left on the
// hosts and here, and the converters there end with their ssh connections.
TEST_F(FarmRun, AKilledProgramLeavesNothingBehind) {
    const QStringList clips = MakeClips({QStringLiteral("long one.mp4")}, 90);
    QProcess run;
    StartUntilConverting(run, clips);
    ASSERT_NE(run.state(), QProcess::NotRunning) << Log().toStdString();
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    run.waitForFinished(5000);

    const QDir temporary(dir.filePath(QStringLiteral("tmp")));
    auto staged = [&] {
        return temporary.entryList({QStringLiteral("Reelsmith-*")},
                                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    QElapsedTimer cleaning;
    cleaning.start();
    while (cleaning.elapsed() < 20000 && !(RemoteProcesses(OverSsh()).isEmpty() &&
                                           RemoteFoldersLeft().isEmpty() && staged().isEmpty()))
        QThread::msleep(200);
    EXPECT_EQ(RemoteProcesses(OverSsh()), QStringList());
    EXPECT_FALSE(remoteFolders.isEmpty());
    EXPECT_EQ(RemoteFoldersLeft(), QStringList());
    EXPECT_EQ(staged(), QStringList());
}

// Unreadable or empty: said before anything starts, and nothing is converted.
TEST(FarmHostsFile, ThatCannotBeUsedEndsTheRunBeforeItStarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("in/clip.mp4"));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.5));
    QDir().mkpath(dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith")));
    ASSERT_TRUE(Fixtures::WriteBytes(dir.filePath(QStringLiteral("empty")), "# none yet\n"));
    for (const QString& hosts :
         {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("empty"))}) {
        ASSERT_TRUE(Fixtures::WriteBytes(
            dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini")),
            (QStringLiteral("[Settings]\nHosts=") + hosts + QLatin1Char('\n')).toLocal8Bit()));
        QProcess run;
        Fixtures::StartWithoutDisplay(run, QStringLiteral(REELSMITH_EXECUTABLE),
                                      {QStringLiteral("--log"), dir.path(), QStringLiteral("-a"),
                                       dir.filePath(QStringLiteral("out")), clip,
                                       QStringLiteral("x")},
                                      dir.filePath(QStringLiteral("settings")));
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 2);
        EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardError()).contains(hosts))
            << hosts.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out/clip.mp3"))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("log.txt"))));
    }
}

// With one ssh connection kept per computer (ControlMaster, as the README advises), a job's
// end closes only its session there: sshd sends the program no signal and parallel's own
// watch of the connection sees nothing. The remote program notices that nobody reads its
// outputs any more and ends its converter.
TEST_F(FarmRun, StopLeavesNoConverterOnHostsReachedOverASharedConnection) {
    QString login = sshd.Login(2);
    const QString sharing =
        QStringLiteral("/ssh -o ControlMaster=auto -o ControlPath=%1/cm-%C -o ControlPersist=120 ")
            .arg(dir.path());
    login.replace(QStringLiteral("/ssh "), sharing);
    ASSERT_TRUE(Fixtures::WriteBytes(dir.filePath(QStringLiteral("computers")),
                                     (login + QLatin1Char('\n')).toLocal8Bit()));
    // The shared connection goes with the test, whatever its outcome.
    struct SharedConnection {
        QStringList ssh; // the login's words: ssh, its options, the host
        ~SharedConnection() {
            const QStringList end{QStringLiteral("-O"), QStringLiteral("exit"), ssh.last()};
            QProcess::execute(ssh.first(), ssh.mid(1, ssh.size() - 2) + end);
        }
    };
    const SharedConnection connection{
        login.section(QLatin1Char('/'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)};

    // Converted at the pace they play: the converters are still at work when the stop comes,
    // and would be for a minute after it.
    const QString typed = dir.filePath(QStringLiteral("typed.txt"));
    ASSERT_TRUE(Fixtures::WriteBytes(typed, "-vf realtime -c:v mpeg4 -an\n"));
    QFile settings(dir.filePath(QStringLiteral("settings/Quenvale/Reelsmith/reelsmith.ini")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("VideoFormat2=4\n");
    settings.close();
    const QStringList clips =
        MakeClips({QStringLiteral("long one.mp4"), QStringLiteral("long two.mp4")}, 90);
    QProcess run;
    StartUntilConverting(run, clips, {QStringLiteral("--options"), typed});
    // Both files under way, each in a session of the shared connection. Two sessions that
    // start at once may race for the shared connection on a loaded machine (sshd may even
    // close one before it logs in), and parallel then starts the loser's job again: wait for
    // both to be at work for a moment, but what counts is that whatever is at work at the
    // stop ends with it.
    QElapsedTimer starting;
    starting.start();
    for (int steady = 0; starting.elapsed() < 90000 && steady < 5; QThread::msleep(200))
        steady = RemoteProcesses(OverSsh()).filter("ffmpeg").size() == 2 ? steady + 1 : 0;
    ASSERT_FALSE(RemoteProcesses(OverSsh()).filter("ffmpeg").isEmpty()) << Log().toStdString();
    ASSERT_NE(run.state(), QProcess::NotRunning) << Log().toStdString();
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);

    const QStringList left = WaitUntilEndedEverywhere(run);
    EXPECT_EQ(run.state(), QProcess::NotRunning);
    EXPECT_EQ(left, QStringList());
    for (const QString& process : left)
        ::kill(static_cast<pid_t>(process.section(QLatin1Char(' '), 1).toInt()), SIGKILL);
    if (run.state() != QProcess::NotRunning) {
        run.kill();
        run.waitForFinished(5000);
    }
}
} // namespace
