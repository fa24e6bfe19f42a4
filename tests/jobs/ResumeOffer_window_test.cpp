#include "app/MainWindow.h"
#include "common/SafeFile.h"
#include "jobs/RunJournal.h"
#include "jobs/RunWindow.h"
#include "platform/FFEncoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// The window's start finds a run that did not end in order and offers to continue it.
namespace {
class ResumeOffer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Three files: one converted, one under way whose source has gone since, one waiting
        // whose source is no media file.
        RunJournal journal;
        journal.program = QStringLiteral("Reelsmith 6.1");
        journal.started = QDateTime(QDate(2026, 12, 14), QTime(9, 12));
        journal.settings.kind = RunKind::Audio;
        journal.settings.options = QStringLiteral("-c:a libmp3lame");
        journal.settings.extension = QStringLiteral(".mp3");
        journal.settings.outputPath = dir.filePath(QStringLiteral("out/"));
        for (const auto& [name, state] : {std::pair("done.mkv", JournalState::Converted),
                                          std::pair("gone.mkv", JournalState::Running),
                                          std::pair("notes.txt", JournalState::Waiting)}) {
            JournalFile file;
            file.file.caption = QLatin1String(name);
            file.file.path = dir.filePath(QLatin1String(name));
            file.state = state;
            journal.files.push_back(file);
        }
        ASSERT_TRUE(SaveFileSafely(Files()[2], "just notes"));
        ASSERT_TRUE(QDir().mkpath(Journals()));
        ASSERT_TRUE(SaveFileSafely(Journal(), JournalText(journal)));
    }

    QStringList Files() const {
        return {dir.filePath(QStringLiteral("done.mkv")), dir.filePath(QStringLiteral("gone.mkv")),
                dir.filePath(QStringLiteral("notes.txt"))};
    }
    QString Journals() const { return dir.filePath(QStringLiteral("runs")); }
    QString Journal() const {
        return Journals() + QStringLiteral("/run-20261214-091200-000-77.json");
    }

    void Show() {
        AppServices services = TestServices(boxes);
        services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
        services.journalFolder = Journals();
        window = std::make_unique<MainWindow>(services);
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
    }

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    std::unique_ptr<MainWindow> window;
};

const QString Question =
    QStringLiteral("The last run was interrupted: 2 of 3 files were not converted. Continue it?");

TEST_F(ResumeOffer, NoForgetsTheRun) {
    boxes.answers = {false};
    Show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.asked.isEmpty(); }, 5000));
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked.first().text, Question);
    EXPECT_EQ(QDir(Journals()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Yes: the run window goes on with the files not converted, in the settings of the run; its
// log names the run it continues and says why each file could not be converted now. It is
// the window of any run: its list of files and the controls that change the run.
TEST_F(ResumeOffer, YesContinuesWhatWasNotConverted) {
    boxes.answers = {true};
    QStringList log;
    QString kind;
    QStringList controls;
    auto* closer = new QTimer();
    QObject::connect(closer, &QTimer::timeout, [closer, &log, &kind, &controls] {
        auto* run = qobject_cast<RunWindow*>(QApplication::activeModalWidget());
        if (!run || !run->Run() || !run->Run()->Ended())
            return;
        log = run->Run()->LogLines();
        kind = run->objectName();
        for (const char* name : {"pnl_Queue", "lw_Running", "btn_AddFiles", "btn_RemoveFile",
                                 "btn_MoveUp", "btn_MoveDown", "btn_Skip"}) {
            const auto* control = run->findChild<QWidget*>(QLatin1String(name));
            if (control && control->isVisible())
                controls.append(QLatin1String(name));
        }
        run->findChild<QPushButton*>(QStringLiteral("btn_Close"))->click();
        closer->stop();
        closer->deleteLater();
    });
    closer->start(20);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&log] { return !log.isEmpty(); }, 20000));
    EXPECT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(kind, QStringLiteral("frm_Audio"));
    EXPECT_EQ(controls, QStringList({"pnl_Queue", "lw_Running", "btn_AddFiles", "btn_RemoveFile",
                                     "btn_MoveUp", "btn_MoveDown", "btn_Skip"}));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(),
              QStringLiteral("Resuming the run of 2026-12-14 09:12 (2 of 3 files left)."));
    const QString text = log.join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(Files()[0])) << text.toStdString(); // converted: not again
    EXPECT_TRUE(text.contains(Files()[1] + QStringLiteral("\nSource file not found.\nSkipped!")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(Files()[2])) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0 converted, 1 failed, 1 skipped")))
        << text.toStdString();
    // Ended in order: nothing is left to continue.
    EXPECT_EQ(QDir(Journals()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
} // namespace
