/*
 * Checks the run window while it converts three files at once. SetUp builds the launch the window
 * is made from: every encoder the window asks for is recorded in `made` in creation order, so a
 * test can end, fail or move each conversion by hand. AddFiles then puts source files from a
 * temporary folder into the launch, and that must happen before the RunWindow is constructed. The
 * tests check the list of running files, the title, the log blocks written in file order, and that
 * Pause, Resume and Stop reach every encoder. The last test runs real ffmpeg children and checks
 * that Stop leaves none of them behind.
 */
#include "common/LogPane.h"
#include "jobs/RunWindow.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "support/FakeMedia.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Upper bound in milliseconds for every qWaitFor here; a wait that reaches it fails its ASSERT
// instead of hanging the test.
constexpr int WaitMs = 20000;

// The control of that objectName in the run window.
template <typename Control> Control* Child(const RunWindow& window, const char* name) {
    // Searches all descendants by objectName. A missing name is reported as a non-fatal failure
    // that carries the name, and the null is returned to the caller as it is.
    auto* control = window.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

QString LogText(const RunWindow& window) {
    // The main log pane's whole text; tests match lines in it and count phrases in it.
    return Child<LogPane>(window, "log_Main")->toPlainText();
}

// The run window opened the way the launcher opens it, on files of a temporary folder.
class SeveralAtOnce : public ::testing::Test {
protected:
    void SetUp() override {
        launch.services.messageBoxes = &boxes;
        // The factory keeps the raw pointer before handing the unique_ptr to the window, so
        // `made[i]` is the i-th encoder the window created while the window holds ownership.
        launch.services.encoderFactory = [this] {
            auto encoder = std::make_unique<FakeEncoder>();
            made.push_back(encoder.get());
            return encoder;
        };
        launch.services.decoderFactory = [] { return std::make_unique<FakeDecoder>(); };
        launch.settings.options = QStringLiteral("-c:v mpeg4");
        launch.settings.extension = QStringLiteral(".mkv");
        // Lets up to three conversions run at once, which is why the tests expect exactly three
        // encoders.
        launch.filesAtOnce = 3;
    }

    // Writes f1.mp4 to fN.mp4 with a short body and adds each one as display name, full path, an
    // empty third field and the same last value, 10000000.
    void AddFiles(int count) {
        for (int i = 1; i <= count; ++i) {
            const QString path = dir.path() + QStringLiteral("/f%1.mp4").arg(i);
            ASSERT_TRUE(Fixtures::WriteBytes(path, "source"));
            launch.files.push_back({QFileInfo(path).fileName(), path, QString(), 10000000});
        }
    }

    // The files the encoders are converting, by encoder.
    QStringList Running() const {
        // One entry per encoder in creation order: the base name of its last source while it runs,
        // else an empty string. For example {"f1","f2","f4"} means the third encoder took f4 after
        // f3.
        QStringList files;
        for (const FakeEncoder* encoder : made)
            files << (encoder->running ? QFileInfo(encoder->lastSource).completeBaseName()
                                       : QString());
        return files;
    }

    // Keeps only the log lines that begin a file's block ("File #n"), so their order shows the
    // order in which the blocks were written.
    static QStringList FileLines(const RunWindow& window) {
        return LogText(window)
            .split(QLatin1Char('\n'))
            .filter(QRegularExpression(QStringLiteral("^File #")));
    }

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    // Not owned; filled only by the encoder factory in SetUp.
    std::vector<FakeEncoder*> made;
    RunLaunch launch;
};

TEST_F(SeveralAtOnce, TheWindowListsTheRunningFilesAndWritesTheBlocksInOrder) {
    AddFiles(7);
    RunWindow window(nullptr, RunKind::Video, launch);
    window.show();
    // All three encoders exist right after show, before any file has ended.
    ASSERT_EQ(made.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made[2]->running; }, WaitMs));
    EXPECT_EQ(Running(), QStringList({"f1", "f2", "f3"}));
    auto* running = Child<QTreeWidget>(window, "lw_Running");
    EXPECT_TRUE(running->isVisible());
    EXPECT_EQ(running->topLevelItemCount(), 3);
    EXPECT_EQ(Child<QLabel>(window, "lbl_Remaining")->text(),
              QStringLiteral("Time remaining (all files):"));
    // The title counts done files over the total, which starts at 0 of 7.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Saving... [0/7 done]"));
    // The second encoder reports 4000000 of 10000000, so row 1, column 1 shows 40%.
    made[1]->Progress(4000000, 10000000, 1000);
    EXPECT_EQ(running->topLevelItem(1)->text(1), QStringLiteral("40%"));

    // Pause and Resume reach every running file.
    Child<QPushButton>(window, "btn_Pause")->click();
    // The second click on the same button resumes. Filtering out the other calls leaves exactly
    // Pause then Resume on each encoder.
    Child<QPushButton>(window, "btn_Pause")->click();
    for (const FakeEncoder* encoder : made)
        EXPECT_EQ(encoder->calls.filter(QRegularExpression(QStringLiteral("^(Pause|Resume)$"))),
                  QStringList({"Pause", "Resume"}));

    // File 3 ends before file 1: its block waits.
    made[2]->Finish();
    // The freed third encoder gets the next file, f4, and the wait is for it to run again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made[2]->running; }, WaitMs));
    EXPECT_EQ(Running(), QStringList({"f1", "f2", "f4"}));
    // File 1 has not ended yet, so no block may be written, not even file 3's.
    EXPECT_TRUE(FileLines(window).isEmpty());
    made[0]->Finish();
    // Ending file 1 writes only its own block; file 3's block still waits behind file 2.
    EXPECT_EQ(FileLines(window), QStringList({"File #1"}));
    made[1]->Finish();
    // Ending file 2 releases blocks 2 and 3 together, because 3 was already done.
    EXPECT_EQ(FileLines(window), QStringList({"File #1", "File #2", "File #3"}));

    // Each poll ends every running encoder, so the freed encoders take f5 to f7 until the run
    // reports Ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (FakeEncoder* encoder : made)
                if (encoder->running)
                    encoder->Finish();
            return window.Run()->Ended();
        },
        WaitMs));
    EXPECT_EQ(FileLines(window), QStringList({"File #1", "File #2", "File #3", "File #4", "File #5",
                                              "File #6", "File #7"}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("7 converted, 0 failed, 0 skipped"));
    // At the end the bar is full, the running list is empty and Close can be pressed.
    EXPECT_EQ(Child<QProgressBar>(window, "prg_Process")->value(), 100);
    EXPECT_EQ(running->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<QPushButton>(window, "btn_Close")->isEnabled());
}

TEST_F(SeveralAtOnce, StopReachesEveryRunningFile) {
    AddFiles(5);
    RunWindow window(nullptr, RunKind::Video, launch);
    window.show();
    // Waits both for three encoders to exist and for the third to be running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.size() == 3 && made[2]->running; }, WaitMs));
    ASSERT_TRUE(Child<QPushButton>(window, "btn_Stop")->isEnabled());
    Child<QPushButton>(window, "btn_Stop")->click();
    // Stop must reach each encoder. The test then ends each one itself so that its file ends as
    // stopped.
    for (FakeEncoder* encoder : made) {
        EXPECT_TRUE(encoder->calls.contains(QStringLiteral("Stop")));
        encoder->Finish();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Run()->Ended(); }, WaitMs));
    // After Stop no encoder took another file, so all three are idle.
    EXPECT_EQ(Running(), QStringList({"", "", ""}));
    // 5 files: the 3 running ones count as stopped and the 2 never started as skipped.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("0 converted, 0 failed, 2 skipped, 3 stopped"));
    // Only the three started files get a block, each with one "Stopped by user." line.
    EXPECT_EQ(FileLines(window), QStringList({"File #1", "File #2", "File #3"}));
    EXPECT_EQ(LogText(window).count(QStringLiteral("Stopped by user.")), 3);
}

// Three files that fail at once: the end still shows the time taken, and a bar that says
// nothing was done.
TEST_F(SeveralAtOnce, ARunThatFailedFastShowsItsTimeAndNothingDone) {
    AddFiles(3);
    RunWindow window(nullptr, RunKind::Video, launch);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.size() == 3 && made[2]->running; }, WaitMs));
    for (FakeEncoder* encoder : made)
        encoder->Finish(true, QStringLiteral("Unknown encoder 'x'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Run()->Ended(); }, WaitMs));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("0 converted, 3 failed, 0 skipped"));
    // Even a run this short shows its elapsed time as hh:mm:ss.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(Child<QLabel>(window, "lbl_ElapsedValue")->text())
                    .hasMatch())
        << Child<QLabel>(window, "lbl_ElapsedValue")->text().toStdString();
    // Nothing was converted, so the bar and its percent stay at 0.
    EXPECT_EQ(Child<QProgressBar>(window, "prg_Process")->value(), 0);
    EXPECT_EQ(Child<QLabel>(window, "lbl_Percent")->text(), QStringLiteral("0%"));
}

// The children of this process that run the converter.
int ConverterChildren() {
    int count = 0;
    const QString parent = QString::number(getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process that exits between the listing and the open is skipped here.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QString text = QString::fromLocal8Bit(stat.readAll());
        // The command name can hold spaces or ')', so the fields are taken after the last ')'.
        // Skipping ") " leaves the state as after[0] and the parent pid as after[1].
        const int close = text.lastIndexOf(QLatin1Char(')'));
        const QStringList after = text.mid(close + 2).split(QLatin1Char(' '));
        if (text.contains(QStringLiteral("(ffmpeg)")) && after.size() > 1 && after[1] == parent)
            ++count;
    }
    return count;
}

TEST_F(SeveralAtOnce, StopWithThreeRealConversionsLeavesNoConverterRunning) {
    const QString first = dir.path() + QStringLiteral("/clip1.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(first, 10));
    // clip1 is made once and copied to clip2 to clip4. For i == 1 the || skips the copy, because
    // that file already exists.
    for (int i = 1; i <= 4; ++i) {
        const QString path = dir.path() + QStringLiteral("/clip%1.mp4").arg(i);
        ASSERT_TRUE(i == 1 || QFile::copy(first, path));
        launch.files.push_back({QFileInfo(path).fileName(), path, QString(), 10000000});
    }
    // Real encoder and decoder, so each conversion is an ffmpeg child of this process.
    launch.services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
    launch.services.decoderFactory = &FFDecoder::Create;
    // Converted at the pace of playback, so all three are still running when Stop comes.
    launch.settings.options = QStringLiteral("-vf realtime -af arealtime");
    RunWindow window(nullptr, RunKind::Video, launch);
    window.show();
    // Three children means every slot is converting; the fourth file is still waiting.
    ASSERT_TRUE(QTest::qWaitFor([] { return ConverterChildren() == 3; }, WaitMs));
    QTest::qWait(500);
    Child<QPushButton>(window, "btn_Stop")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Run()->Ended(); }, WaitMs));
    // Once the run has ended, no ffmpeg child of this process remains.
    EXPECT_EQ(ConverterChildren(), 0);
    // Three files were stopped mid-run and clip4 never started, so it counts as skipped and gets
    // no block.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("0 converted, 0 failed, 1 skipped, 3 stopped"));
    EXPECT_FALSE(LogText(window).contains(QStringLiteral("File #4")));
}
} // namespace
