#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The real program started as from a terminal or a script on a machine without a display.
namespace {
struct Ended {
    bool normally = false; // ended by itself, not by a signal or the test
    int status = -1;
    QString out;
    QString err;
};

class WithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
        list = dir.filePath(QStringLiteral("jobs.fls"));
        ASSERT_TRUE(Fixtures::WriteBytes(list, clip.toUtf8()));
    }

    Ended Start(const QStringList& arguments) {
        QProcess process;
        Fixtures::StartWithoutDisplay(process, QStringLiteral(REELSMITH_EXECUTABLE), arguments,
                                      dir.filePath(QStringLiteral("settings")));
        Ended ended;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return ended;
        }
        ended.normally = process.exitStatus() == QProcess::NormalExit;
        ended.status = process.exitCode();
        ended.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        ended.err = QString::fromLocal8Bit(process.readAllStandardError());
        return ended;
    }

    QString Out(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString clip;
    QString list;
};

// Every form of the command line: the ones that need a window say there is none and end
// with 2; the unattended runs run. None of them aborts.
TEST_F(WithoutDisplay, EveryFormEndsByItself) {
    const QString noDisplay = QStringLiteral("there is no display to open a window on");
    const struct {
        QStringList arguments;
        int status;
        QString err; // within standard error
    } cases[] = {
        {{}, 2, noDisplay},
        {{QStringLiteral("--add")}, 2, noDisplay},
        {{QStringLiteral("--add"), clip}, 2, noDisplay},
        {{clip}, 2, noDisplay},
        {{list}, 2, noDisplay},
        {{QStringLiteral("-v")}, 2, noDisplay},
        // A run someone is to watch and close has nobody to do it.
        {{QStringLiteral("-v"), Out("attended"), clip}, 2, noDisplay},
        {{QStringLiteral("-a"), Out("attended"), list}, 2, noDisplay},
        {{QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("-v"), Out("run"), clip,
          QStringLiteral("x")},
         0,
         {}},
        {{QStringLiteral("--settings"), dir.filePath(QStringLiteral("other.ini")),
          QStringLiteral("--log"), dir.path(), QStringLiteral("-a"), Out("list run"), list,
          QStringLiteral("x")},
         0,
         {}},
    };
    for (const auto& c : cases) {
        const QString shown = c.arguments.join(QLatin1Char(' '));
        SCOPED_TRACE(shown.toStdString());
        const Ended ended = Start(c.arguments);
        ASSERT_TRUE(ended.normally) << ended.err.toStdString();
        EXPECT_EQ(ended.status, c.status) << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(c.err)) << ended.err.toStdString();
        EXPECT_FALSE(ended.err.contains(QStringLiteral("could not connect to display")));
    }
    EXPECT_FALSE(QDir(Out("attended")).exists());
    EXPECT_EQ(QDir(Out("run")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QDir(Out("list run")).entryList(QDir::Files).size(), 1);
}

// Standard error holds the run's own lines, not the window system's, and a run that cannot
// begin says why there as well as in its log.
TEST_F(WithoutDisplay, AnUnattendedRunSpeaksForItself) {
    const Ended converted = Start({QStringLiteral("--log"), QStringLiteral("-"),
                                   QStringLiteral("-v"), Out("out"), clip, QStringLiteral("x")});
    ASSERT_TRUE(converted.normally);
    EXPECT_EQ(converted.status, 0) << converted.err.toStdString();
    EXPECT_TRUE(converted.out.contains(QStringLiteral("\nDone.\n"))) << converted.out.toStdString();
    EXPECT_FALSE(converted.err.contains(QStringLiteral("This plugin does not support")))
        << converted.err.toStdString();

    const Ended nothing = Start({QStringLiteral("--log"), dir.path(), QStringLiteral("-v"),
                                 Out("out"), QStringLiteral("x")});
    ASSERT_TRUE(nothing.normally);
    EXPECT_EQ(nothing.status, 2);
    EXPECT_TRUE(nothing.err.contains(QStringLiteral("No files to convert.")))
        << nothing.err.toStdString();
}

// ffmpeg's reasons keep their lines wherever they are written: on standard output, on standard
// error and in the log file, never glued together or joined by a bare carriage return.
TEST_F(WithoutDisplay, RefusedOptionsKeepFfmpegsLines) {
    const QString options = Out("options.txt");
    ASSERT_TRUE(Fixtures::WriteBytes(options, "-bogus 1\n"));
    const QString lines =
        QStringLiteral("Unrecognized option 'bogus'.\nError splitting the argument list");
    const Ended passed =
        Start({QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("--options"), options,
               QStringLiteral("-v"), Out("out"), clip, QStringLiteral("x")});
    ASSERT_TRUE(passed.normally);
    EXPECT_EQ(passed.status, 2);
    EXPECT_TRUE(passed.out.contains(lines)) << passed.out.toStdString();
    EXPECT_TRUE(passed.err.contains(lines)) << passed.err.toStdString();
    EXPECT_FALSE((passed.out + passed.err).contains(QLatin1Char('\r')));

    const Ended saved =
        Start({QStringLiteral("--log"), Out("logs"), QStringLiteral("--options"), options,
               QStringLiteral("-v"), Out("out"), clip, QStringLiteral("x")});
    ASSERT_TRUE(saved.normally);
    QFile log(Out("logs") + QStringLiteral("/log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains(QString(lines).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))))
        << text.toStdString();
}
} // namespace
