#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <csignal>
#include <gtest/gtest.h>

// The real program with its window, ended by the system while nobody is at the screen.
namespace {
// Whether the process has a handler of its own for the signal (its SigCgt mask), so that a
// signal sent now is the program's to handle.
bool Catches(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1) ==
                   1;
    return false;
}

class SystemEnd : public ::testing::TestWithParam<int> {};

// The settings cannot be saved on the way out (a file stands where their folder would be):
// the message goes to standard error instead of a box that nobody answers, and the program
// ends within ten seconds of the signal, with the status that names it.
TEST_P(SystemEnd, AMessageOnTheWayOutWaitsForNobody) {
    const int signalNumber = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("settings"))));
    QFile blocker(dir.filePath(QStringLiteral("settings/Quenvale")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("APPDATA"), dir.filePath(QStringLiteral("settings")));
    environment.insert(QStringLiteral("REELSMITH_UPDATE_HOST"), QStringLiteral("off"));
    // No other window of the program to hand over to.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(REELSMITH_EXECUTABLE), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Catches(program.processId(), signalNumber) ||
                   program.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    const bool ended = program.waitForFinished(10000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(ended) << "still waiting 10 s after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + signalNumber);
    EXPECT_TRUE(errors.contains(QStringLiteral("reelsmith.ini"))) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, SystemEnd, ::testing::Values(SIGTERM, SIGINT, SIGHUP));
} // namespace
