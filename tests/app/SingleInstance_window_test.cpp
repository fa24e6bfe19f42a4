#include "app/MainWindow.h"
#include "app/ProgramInfo.h"
#include "filelist/FileListModel.h"
#include "filelist/ListDocument.h"
#include "platform/SingleInstance.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/PrivateSessionBus.h"
#include "support/TestServices.h"

#include <QDBusConnection>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// One running window per user: a second start that only adds files hands them to the first
// over the session bus (here a bus of the test's own) and ends.
namespace {
class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.IsRunning());
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<MainWindow>(TestServices(boxes));
        Ui(*window).Checkforupdate1->setChecked(false);
        instance =
            std::make_unique<SingleInstance>(QLatin1String(DesktopEntryId), bus.Connection());
        ASSERT_TRUE(instance->Register());
        QObject::connect(instance.get(), &SingleInstance::PathsHandedOver, window.get(),
                         &MainWindow::TakeHandedOverPaths);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Starts the real program as the desktop would, on the test's bus, and waits (serving
    // the bus meanwhile) for it to end. Returns its exit status, -1 when it did not end.
    int SecondStart(const QStringList& arguments, qint64* milliseconds = nullptr,
                    QString* errors = nullptr) {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        environment.insert(QStringLiteral("APPDATA"), dir.filePath(QStringLiteral("settings")));
        second.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        second.start(QStringLiteral(REELSMITH_EXECUTABLE), arguments);
        const bool ended =
            QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000);
        if (milliseconds)
            *milliseconds = clock.elapsed();
        if (errors)
            *errors = QString::fromLocal8Bit(second.readAllStandardError());
        if (!ended) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    bool WaitForRows(int count) {
        return QTest::qWaitFor([&] { return window->Files()->rowCount() == count; }, 20000);
    }

    PrivateSessionBus bus;
    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SingleInstance> instance;
};

TEST_F(HandOver, SecondStartAddsToTheRunningWindowAndEnds) {
    const QString clip = dir.filePath(QStringLiteral("handed over.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
    qint64 took = 0;
    EXPECT_EQ(SecondStart({QStringLiteral("--add"), clip}, &took), 0);
    EXPECT_LT(took, 5000);
    ASSERT_TRUE(WaitForRows(1));
    EXPECT_EQ(window->Files()->row(0).path(), clip);

    // Files alone, by a name relative to the second start's folder, are handed over too.
    const QString other = dir.filePath(QStringLiteral("other.mkv"));
    ASSERT_TRUE(Fixtures::MakeClip(other, 0.4));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const int status = SecondStart({QStringLiteral("other.mkv")});
    QDir::setCurrent(before);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(WaitForRows(2));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A second window would write the settings file too when it closes, and the last one closed
// would win: any start that would open one brings the running window to the front instead.
// An unattended run is a job of its own and stays apart.
TEST_F(HandOver, AStartThatWouldOpenAWindowRaisesTheRunningOne) {
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
    QList<QStringList> handedOver;
    QObject::connect(instance.get(), &SingleInstance::PathsHandedOver,
                     [&handedOver](const QStringList& paths) { handedOver.append(paths); });
    const QString out = dir.filePath(QStringLiteral("out"));
    const struct {
        QStringList arguments;
        int status;
        bool raised;
        const char* err; // within standard error
    } cases[] = {
        {{}, 0, true, ""},
        {{QStringLiteral("--add")}, 0, true, ""},
        {{QStringLiteral("--add"), dir.filePath(QStringLiteral("gone.mp4"))}, 0, true, ""},
        // The running window cannot take the job: it comes to the front, and nothing runs.
        {{QStringLiteral("-v"), out, clip}, 2, true, "a Reelsmith window is already open"},
        {{QStringLiteral("--log"), QStringLiteral("-"), QStringLiteral("-v"), out,
          QStringLiteral("x")},
         2,
         false,
         "No files to convert."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        handedOver.clear();
        QString errors;
        EXPECT_EQ(SecondStart(c.arguments, nullptr, &errors), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String(c.err))) << errors.toStdString();
        EXPECT_EQ(handedOver, c.raised ? QList<QStringList>{QStringList()} : QList<QStringList>());
    }
    EXPECT_FALSE(QDir(out).exists());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A list document handed over replaces the list, as File > Open does.
TEST_F(HandOver, ListDocumentOpensAsFileOpen) {
    const QString first = dir.filePath(QStringLiteral("first.mp4"));
    const QString listed = dir.filePath(QStringLiteral("listed.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(first, 0.4));
    ASSERT_TRUE(Fixtures::MakeClip(listed, 0.4));
    const QString document = dir.filePath(QStringLiteral("jobs.FLS"));
    ASSERT_TRUE(Fixtures::WriteBytes(document, ListDocumentBytes({listed})));

    window->TakeHandedOverPaths({first});
    ASSERT_TRUE(WaitForRows(1));
    window->TakeHandedOverPaths({document});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->Files()->rowCount() == 1 && window->Files()->row(0).path() == listed;
        },
        20000));
}

// While another window of the program is open (a run, say) the list does not change under
// it: the handed-over files wait until that window closes.
TEST_F(HandOver, FilesWaitForAnOpenWindowToClose) {
    const QString clip = dir.filePath(QStringLiteral("waiting.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.4));
    QDialog busy(window.get());
    bool addedWhileOpen = true;
    QTimer::singleShot(0, &busy, [&] {
        window->TakeHandedOverPaths({clip});
        QTest::qWait(800);
        addedWhileOpen = window->Files()->rowCount() > 0;
        busy.accept();
    });
    busy.exec();
    EXPECT_FALSE(addedWhileOpen);
    EXPECT_TRUE(WaitForRows(1));
}
} // namespace

// Without a program holding the name, a start runs on its own: nothing takes the files, and
// the name can be taken by one program only.
TEST(SingleInstanceName, OneHolderAndNoHandOverWithoutIt) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.IsRunning());
    const QString name = QLatin1String(DesktopEntryId);
    SingleInstance alone(name, bus.Connection());
    EXPECT_FALSE(alone.HandOver({QStringLiteral("/tmp/clip.mp4")}));

    EXPECT_TRUE(alone.Register());
    const QString secondName = QStringLiteral("second-connection");
    QDBusConnection::connectToBus(bus.Address(), secondName);
    {
        SingleInstance second(name, QDBusConnection(secondName));
        EXPECT_FALSE(second.Register());
    }
    QDBusConnection::disconnectFromBus(secondName);

    // No bus and no runtime folder: nothing registered, nothing handed over.
    SingleInstance unconnected(name, QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_FALSE(unconnected.Register());
    EXPECT_FALSE(unconnected.HandOver({QStringLiteral("/tmp/clip.mp4")}));
}

// Without a session bus the name is a socket in the runtime folder: one holder, and a second
// start of the real program (with no bus either) hands its files over and ends. A socket left
// by a program that ended holds nothing.
TEST(SingleInstanceWithoutBus, TheRuntimeFolderHoldsTheName) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = QLatin1String(DesktopEntryId);
    const QDBusConnection noBus(QStringLiteral("no-such-connection"));
    const QString left = runtime.filePath(name + QStringLiteral(".instance"));
    ASSERT_TRUE(Fixtures::WriteBytes(left, "left by a program that ended"));

    SingleInstance first(name, noBus, runtime.path());
    ASSERT_TRUE(first.Register());
    EXPECT_FALSE(SingleInstance(name, noBus, runtime.path()).Register());
    QList<QStringList> handedOver;
    QObject::connect(&first, &SingleInstance::PathsHandedOver,
                     [&handedOver](const QStringList& paths) { handedOver.append(paths); });

    const QString clip = runtime.filePath(QStringLiteral("clip with\nnew line.mp4"));
    ASSERT_TRUE(Fixtures::WriteBytes(clip, "only its name is handed over"));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("APPDATA"), runtime.filePath(QStringLiteral("settings")));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(REELSMITH_EXECUTABLE), {QStringLiteral("--add"), clip});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000))
        << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(handedOver, QList<QStringList>{QStringList{clip}});
}
