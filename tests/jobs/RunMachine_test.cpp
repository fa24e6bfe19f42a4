/*
 * Tests RunMachine over fake encoders, a fake decoder and a RecordingView that keeps every line,
 * color, caption, question and bar the run shows. A run is built by Make, started by Begin, and
 * moved on by finishing a fake encoder and then calling TakeUpNextFiles, as the run's timer would.
 * Most checks compare exact log texts and counts. They cover file order with several jobs at once,
 * failures at each step, questions about existing outputs, pause, stop, time estimates, summaries
 * and exit status.
 */
#include "RunMachineFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {
// An empty list loads, writes a blank line, the summary and Done., enables Close and beeps once.
TEST_F(RunMachineTest, EmptyListEndsAtOnce) {
    auto run = Make({});
    Begin(*run);
    EXPECT_EQ(view.log, QStringList({"Loading AV components...", "",
                                     "0 converted, 0 failed, 0 skipped", "Done."}));
    EXPECT_TRUE(run->Ended());
    EXPECT_TRUE(view.closeEnabled);
    EXPECT_EQ(view.beeps, 1);
}

TEST_F(RunMachineTest, TwoFilesInOrderWithLogAndTaskbar) {
    MakeSource(QStringLiteral("a.avi"));
    MakeSource(QStringLiteral("b"));
    auto run = Make({QStringLiteral("a.avi"), QStringLiteral("b")});
    // Not loaded yet, so the run logs the loading step and its Success! before the first file.
    encoder.loaded = false;
    Begin(*run);
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [1/2]"));
    EXPECT_FALSE(view.closeEnabled);
    // The job writes under a hidden name beside a.mp4, which does not exist until the job is done.
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, dir.path() + QStringLiteral("/a.mp4")));
    EXPECT_EQ(encoder.lastOptions, settings.options);
    EXPECT_TRUE(encoder.calls.contains(QStringLiteral("Start 1")));
    EXPECT_TRUE(view.stopEnabled);

    // 2.5 s of 10 s is 25%; 1048577 bytes show as 1.00 MB.
    encoder.Progress(2500000, 10000000, 1048577);
    EXPECT_EQ(view.bar, 25);
    EXPECT_EQ(view.percentText, QStringLiteral("25%"));
    EXPECT_EQ(view.sizeText, QStringLiteral("1.00 MB"));
    encoder.Finish();
    EXPECT_EQ(view.percentText, QStringLiteral("100%"));
    // Once the first job has finished, TakeUpNextFiles starts the second file.
    run->TakeUpNextFiles();
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [2/2]"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/a.mp4")));
    // No dot: appended.
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, dir.path() + QStringLiteral("/b.mp4")));
    EXPECT_EQ(view.percentText, QStringLiteral("100%")); // kept until the next report
    encoder.Finish();
    run->TakeUpNextFiles();

    const QString a = dir.path() + QStringLiteral("/a.avi");
    const QStringList expectedFirstFile = {
        "",
        "File #1",
        a,
        "Loading file... OK",
        "Adding task... OK",
        "Parameters -c:v libx264",
        "Applying parameters... OK",
        "Processing file...",
        dir.path() + QStringLiteral("/a.mp4"),
        "Success!",
    };
    // The first three lines and the first file's block overlap at the blank line that opens the
    // block.
    const QStringList head = view.log.mid(0, 3);
    EXPECT_EQ(head, QStringList({"Loading AV components...", "Success!", ""}));
    EXPECT_EQ(view.log.mid(2, expectedFirstFile.size()), expectedFirstFile);
    EXPECT_EQ(view.log.mid(view.log.size() - 4),
              QStringList({"Success!", "", "2 converted, 0 failed, 0 skipped", "Done."}));
    // The summary line is green when nothing failed, and the last line is blue.
    EXPECT_EQ(view.colors.at(view.colors.size() - 2), LogColor::Green);
    EXPECT_EQ(view.boldLines, QStringList({"File #1", "File #2"}));
    EXPECT_EQ(view.colors.last(), LogColor::Blue);
    EXPECT_EQ(view.caption, QStringLiteral("2 converted, 0 failed, 0 skipped"));
    ASSERT_TRUE(view.over);
    EXPECT_EQ(view.over->converted, 2);
    // ConvertedOutputs gives the final names, not the hidden ones written by the jobs.
    EXPECT_EQ(run->ConvertedOutputs(), QStringList({dir.path() + QStringLiteral("/a.mp4"),
                                                    dir.path() + QStringLiteral("/b.mp4")}));
    // Each file's block of the log stays with its outcome.
    const FileRecord& first = run->Records().front();
    // The file's record holds its block as LogLine entries, and their texts must match the block
    // as the log showed it.
    QStringList block;
    for (const LogLine& line : first.block)
        block << line.text;
    EXPECT_EQ(block, expectedFirstFile);
    // Several files: files done against the file count between files.
    EXPECT_TRUE(view.taskbar.contains(QStringLiteral("1/2")));
    EXPECT_EQ(view.taskbar.last(), QStringLiteral("2/2"));
}

TEST_F(RunMachineTest, EveryFailureEndsItsBlockWithoutSuccess) {
    MakeSource(QStringLiteral("bad.mp4"));
    MakeSource(QStringLiteral("refused.mp4"));
    MakeSource(QStringLiteral("rejected.mp4"));
    MakeSource(QStringLiteral("fails.mp4"));
    // The decoder cannot read bad.mp4, and gone.mp4 was never made.
    decoder.unreadable << dir.path() + QStringLiteral("/bad.mp4");
    settings.extension = QStringLiteral(".mkv");
    auto run =
        Make({QStringLiteral("gone.mp4"), QStringLiteral("bad.mp4"), QStringLiteral("refused.mp4"),
              QStringLiteral("rejected.mp4"), QStringLiteral("fails.mp4")});
    // Begin reaches gone.mp4 first and skips it in a block of its own.
    Begin(*run);
    // A source gone since it was listed has a block of its own.
    EXPECT_EQ(view.log.mid(view.log.size() - 5),
              QStringList({"", "File #1", dir.path() + QStringLiteral("/gone.mp4"),
                           "Source file not found.", "Skipped!"}));
    EXPECT_EQ(view.colors.last(), LogColor::Red);
    // Each call takes up the next file: here bad.mp4, which fails while loading.
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.log.contains(QStringLiteral("Loading file... Error! Invalid data found")));
    // AddTask returns -1, and the encoder's error text follows the failed step in the log.
    encoder.addTaskResult = -1;
    encoder.error = QStringLiteral("no task");
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.log.contains(QStringLiteral("Adding task... Error! no task")));
    encoder.addTaskResult = 0;
    // Setting the output fails; the task already added is removed.
    encoder.setOutputResult = -1;
    encoder.error = QStringLiteral("unclosed quote");
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.log.contains(QStringLiteral("Applying parameters... Error! unclosed quote")));
    EXPECT_TRUE(encoder.calls.contains(QStringLiteral("RemoveTask")));
    encoder.setOutputResult = 0;
    // Every step succeeds now, so fails.mp4 starts and its job is left running.
    run->TakeUpNextFiles();
    // The job failed while running: its error ends the block.
    const QString written = encoder.lastOutput;
    // A zero-byte file at the hidden path, as a failing converter leaves one.
    WriteFile(written, QByteArray()); // ffmpeg leaves 0 bytes
    // The error text is split at the carriage return into lines of the log.
    encoder.Finish(true, QStringLiteral("Unknown encoder 'x'\rConversion failed!"));
    EXPECT_EQ(view.log.mid(view.log.size() - 3),
              QStringList({dir.path() + QStringLiteral("/fails.mkv"), "Unknown encoder 'x'",
                           "Conversion failed!"}));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/fails.mkv")));
    // Neither the final name nor the hidden one is left behind.
    EXPECT_FALSE(QFile::exists(written)) << "a failed job leaves no output of its own";
    run->TakeUpNextFiles();
    EXPECT_TRUE(run->Ended());
    EXPECT_EQ(view.errorBeeps, 3);
    EXPECT_FALSE(view.log.mid(1).contains(QStringLiteral("Success!")));
    // Four failures and one skip; nothing converted.
    EXPECT_EQ(Summary(*run), QStringLiteral("0 converted, 4 failed, 1 skipped"));
    EXPECT_EQ(view.log.at(view.log.size() - 2), Summary(*run));
    EXPECT_EQ(view.colors.at(view.colors.size() - 2), LogColor::Red);
    // Anything not converted gives SomeNotConverted.
    EXPECT_EQ(run->ExitStatus(), RunExit::SomeNotConverted);
}

// A converter that reports success without leaving an output has not converted the file.
TEST_F(RunMachineTest, ASourceThatVanishesIsSkippedAndCounted) {
    MakeSource(QStringLiteral("one.mp4"));
    const QString second = MakeSource(QStringLiteral("two.mp4"));
    MakeSource(QStringLiteral("three.mp4"));
    settings.extension = QStringLiteral(".mkv");
    // Unattended, so at its end the run also ends the program, once.
    settings.unattended = true;
    auto run =
        Make({QStringLiteral("one.mp4"), QStringLiteral("two.mp4"), QStringLiteral("three.mp4")});
    Begin(*run);
    // The second source goes while the first converts, and it is skipped when its turn comes.
    QFile::remove(second);
    encoder.Finish();
    run->TakeUpNextFiles();
    // The first call skips two.mp4, and this one starts three.mp4.
    run->TakeUpNextFiles();
    encoder.Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());

    // Gathers each file's block as texts, in list order.
    QList<QStringList> blocks;
    for (const FileRecord& record : run->Records()) {
        QStringList lines;
        for (const LogLine& line : record.block)
            lines << line.text;
        blocks << lines;
    }
    EXPECT_EQ(blocks[0].last(), QStringLiteral("Success!"));
    // After the blank, File #2 and the path, the skipped file's block ends with these two lines.
    EXPECT_EQ(blocks[1].mid(3), QStringList({"Source file not found.", "Skipped!"}));
    EXPECT_EQ(blocks[2].last(), QStringLiteral("Success!"));
    EXPECT_EQ(Summary(*run), QStringLiteral("2 converted, 0 failed, 1 skipped"));
    EXPECT_EQ(view.log.mid(view.log.size() - 2),
              QStringList({"2 converted, 0 failed, 1 skipped", "Done."}));
    EXPECT_EQ(view.unattendedEnds, 1);
    EXPECT_EQ(run->ExitStatus(), RunExit::SomeNotConverted);
}

TEST_F(RunMachineTest, ToAllAnswersCoverTheirOwnKindOfQuestion) {
    using A = MessageBoxes::Answer;
    settings.extension = QStringLiteral(".mkv");
    for (const char* name : {"a", "b", "c", "d"}) {
        MakeSource(QLatin1String(name) + QStringLiteral(".mp4"));
        WriteFile(dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mkv"),
                  "old");
    }
    // With .mkv as the run's extension, e.mkv's output is e.mkv itself, so its question is about
    // replacing the source and is asked apart from the others.
    MakeSource(QStringLiteral("e.mkv")); // its output is itself
    const struct {
        const char* name;
        A first;
        int questions; // asked in all
        int converted; // of five
    } cases[] = {
        {"Yes to all", A::YesToAll, 2, 5},
        {"No to all", A::NoToAll, 2, 1},
    };
    for (const auto& c : cases) {
        view.asked.clear();
        // The first answer goes to a.mp4's question and the Yes to e.mkv's.
        view.answers = {c.first, A::Yes};
        auto run = Make({"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mkv"});
        Begin(*run);
        // Each round finishes a job that has just started and takes up the next file; five rounds
        // are enough for five files.
        for (int i = 0; i < 5 && !run->Ended(); ++i) {
            if (encoder.calls.endsWith(QStringLiteral("Start 1"))) {
                encoder.calls.clear();
                encoder.Finish();
            }
            run->TakeUpNextFiles();
        }
        ASSERT_TRUE(run->Ended()) << c.name;
        ASSERT_EQ(view.asked.size(), c.questions) << c.name;
        EXPECT_TRUE(view.asked.first().offerToAll) << c.name;
        EXPECT_EQ(view.asked.last().text, ReplaceSourceQuestion(QStringLiteral("e.mkv"))) << c.name;
        EXPECT_FALSE(view.asked.last().offerToAll) << c.name << ": only one source to replace";
        // Yes to all converts a to d and e, so 5; No to all refuses b to d without asking and
        // keeps only e, so 1.
        EXPECT_EQ(run->Tally().converted, c.converted) << c.name;
    }
}

TEST_F(RunMachineTest, UnattendedRunsNeverAskAndEndTheProgram) {
    MakeSource(QStringLiteral("clip.mp4"));
    // clip.mp4 with the run's .mp4 would be its own output; unattended, the run skips it instead
    // of asking.
    settings.unattended = true;
    auto run = Make({QStringLiteral("clip.mp4")});
    Begin(*run);
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_TRUE(view.log.contains(QStringLiteral("Skipped!")));
    run->TakeUpNextFiles();
    EXPECT_EQ(view.unattendedEnds, 1);
    EXPECT_EQ(run->ExitStatus(), RunExit::SomeNotConverted);

    // Libraries that do not load: the run cannot begin, yet the program still ends.
    RecordingView second;
    encoder.loaded = false;
    encoder.loadSucceeds = false;
    encoder.error = QStringLiteral("Load library ffmpeg error(#2): No such file or directory");
    // Built directly, with the one fake encoder whose loading fails.
    RunMachine failing({&encoder}, decoder, second, {{"clip.mp4", dir.path() + "/clip.mp4"}},
                       settings);
    failing.Begin();
    failing.LoadAndStart();
    EXPECT_EQ(second.log, QStringList({"Loading AV components...", encoder.error}));
    EXPECT_EQ(second.unattendedEnds, 1);
    EXPECT_EQ(failing.ExitStatus(), RunExit::NothingRan);
}

TEST_F(RunMachineTest, FilesDroppedBeforeTheRunAreNamedAndCountedAsSkipped) {
    MakeSource(QStringLiteral("good.mp4"));
    settings.extension = QStringLiteral(".mkv");
    // Files dropped before the run come first in the log with their reason, and they count as
    // skipped in the summary and the exit status.
    settings.dropped = {{QStringLiteral("/in/not here.mp4"), DropReason::NotFound},
                        {QStringLiteral("/in/junk.mp4"), DropReason::NotMedia}};
    auto run = Make({QStringLiteral("good.mp4")});
    Begin(*run);
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_EQ(view.log.mid(0, 2), QStringList({"Skipped \"/in/not here.mp4\": not found",
                                               "Skipped \"/in/junk.mp4\": not readable as media"}));
    EXPECT_EQ(Summary(*run), QStringLiteral("1 converted, 0 failed, 2 skipped"));
    EXPECT_EQ(run->ExitStatus(), RunExit::SomeNotConverted);
}

TEST(RunExitStatus, OnlyAFullyConvertedRunIsZero) {
    // A tally's fourth number counts stopped files, as SummaryText shows; any stopped file means
    // not all were converted. A run that never started is NothingRan.
    const struct {
        RunTally tally;
        bool started;
        int status;
    } cases[] = {
        {{3, 0, 0}, true, RunExit::AllConverted},
        {{2, 1, 0}, true, RunExit::SomeNotConverted},
        {{2, 0, 1}, true, RunExit::SomeNotConverted},
        {{0, 3, 0}, true, RunExit::SomeNotConverted},
        {{0, 0, 0}, true, RunExit::NothingRan},
        {{0, 0, 2}, false, RunExit::NothingRan}, // the converter could not be loaded
        {{2, 0, 0, 1}, true, RunExit::SomeNotConverted},
        {{0, 0, 0, 2}, true, RunExit::SomeNotConverted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExitStatusOf(c.tally, c.started), c.status) << SummaryText(c.tally).toStdString();
}

// Stopped files are named apart from skipped ones; a run without them reads as it always has.
TEST(RunSummary, NamesStoppedFilesOnlyWhenThereAreAny) {
    // The stopped count shows only when it is more than zero, so runs without it keep the
    // three-part text.
    const struct {
        RunTally tally;
        const char* text;
    } cases[] = {
        {{4, 1, 2, 0}, "4 converted, 1 failed, 2 skipped"},
        {{4, 0, 1, 2}, "4 converted, 0 failed, 1 skipped, 2 stopped"},
        {{0, 0, 0, 1}, "0 converted, 0 failed, 0 skipped, 1 stopped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryText(c.tally), QLatin1String(c.text));
}

TEST_F(RunMachineTest, StopBetweenLoadingAndStartStillConvertsThenEnds) {
    MakeSource(QStringLiteral("a.mp4"));
    MakeSource(QStringLiteral("b.mp4"));
    settings.extension = QStringLiteral(".mkv");
    auto run = Make({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
    // Stop comes from inside the log, right after the first file loads; that file still starts,
    // gets Stop and counts as stopped.
    view.onLog = [&](const QString& line) {
        if (line == QStringLiteral("Loading file... OK"))
            run->Stop();
    };
    Begin(*run);
    EXPECT_TRUE(encoder.calls.contains(QStringLiteral("Stop")));
    EXPECT_TRUE(encoder.calls.contains(QStringLiteral("Start 1")));
    view.onLog = nullptr;
    encoder.Finish();
    // Stopped: no "Success!" for the file, then "Done." alone.
    EXPECT_FALSE(view.log.contains(QStringLiteral("Success!")));
    run->TakeUpNextFiles();
    // The second file is never started: it counts as skipped and gets no block.
    EXPECT_EQ(view.log.mid(view.log.size() - 2),
              QStringList({"0 converted, 0 failed, 1 skipped, 1 stopped", "Done."}));
    EXPECT_NE(view.bar, 100) << "a stopped file did not get to its end";
    EXPECT_FALSE(view.taskbar.contains(QStringLiteral("2/2")));
    // At the end the Stop button is hidden and Close is enabled.
    EXPECT_TRUE(view.stopHidden);
    EXPECT_TRUE(view.closeEnabled);
    EXPECT_EQ(view.fileLabel, QStringLiteral("Done."));
    EXPECT_FALSE(view.log.contains(QStringLiteral("File #2")));
    // Not unattended, so the program is not ended.
    EXPECT_EQ(view.unattendedEnds, 0);
}

TEST_F(RunMachineTest, EndReportsInEitherTimingArmTheTimerOnce) {
    MakeSource(QStringLiteral("a.mp4"));
    auto run = Make({QStringLiteral("a.mp4")});
    Begin(*run);
    encoder.Finish();
    // Finishing arms the timer; ending work and the report arrive before it fires.
    EXPECT_TRUE(run->TakeUpPending());
    // Both reports arrived before the timer fired: it fires once and the run ends.
    run->TakeUpNextFiles();
    EXPECT_TRUE(run->Ended());
    // One take-up ends the run and writes Done. once.
    EXPECT_EQ(view.log.count(QStringLiteral("Done.")), 1);
    // A run of one file follows the percentage against 100.
    EXPECT_EQ(view.taskbar.first(), QStringLiteral("0/100"));
}

// The remaining time shows calculation... for five ticks and N/A on the sixth until the output
// reports a duration.
TEST_F(RunMachineTest, RemainingTimeRulesAndPause) {
    MakeSource(QStringLiteral("a.mp4"));
    settings.extension = QStringLiteral(".mkv"); // converted, not refused as its own output
    auto run = Make({QStringLiteral("a.mp4")});
    Begin(*run);
    for (int tick = 1; tick <= 5; ++tick) {
        run->Tick();
        EXPECT_EQ(view.remaining, QStringLiteral("calculation...")) << tick;
    }
    run->Tick();
    EXPECT_EQ(view.remaining, QStringLiteral("N/A")); // no output duration reported yet
    encoder.Progress(2000000, 8000000, 100);
    run->Tick(); // 7 s for a quarter: 21 s to go
    EXPECT_EQ(view.remaining, QStringLiteral("00:00:21"));
    EXPECT_EQ(view.elapsed, QStringLiteral("00:00:07"));

    // Pause and resume each change the button text, log a line, stop or start the clock and pass
    // Pause or Resume to the encoder.
    run->PauseOrResume();
    EXPECT_EQ(view.pauseCaption, QStringLiteral("Resume"));
    EXPECT_EQ(view.log.last(), QStringLiteral("Paused!"));
    EXPECT_FALSE(run->ClockRunning());
    run->PauseOrResume();
    EXPECT_EQ(view.pauseCaption, QStringLiteral("Pause"));
    EXPECT_EQ(view.log.last(), QStringLiteral("Resumed!"));
    EXPECT_TRUE(run->ClockRunning());
    EXPECT_EQ(encoder.calls.filter(QRegularExpression(QStringLiteral("^(Pause|Resume)$"))),
              QStringList({"Pause", "Resume"}));
}

TEST_F(RunMachineTest, AudioRunsMeasureAgainstTheSourceAndKeepTheSizeAfterStop) {
    MakeSource(QStringLiteral("song.wav"));
    settings.extension = QStringLiteral(".mp3");
    // An audio run measures against the decoder's 4 s duration.
    decoder.duration = 4000000;
    auto run = Make({QStringLiteral("song.wav")}, RunKind::Audio);
    Begin(*run);
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, dir.path() + QStringLiteral("/song.mp3")));
    // 1 s of 4 s gives 25%; 2048 bytes show as 2 KB.
    encoder.Progress(1000000, 99000000, 2048); // the report's own total is ignored
    EXPECT_EQ(view.bar, 25);
    EXPECT_EQ(view.sizeText, QStringLiteral("2 KB"));
    // Stopped mid-file: the bar and size stay where they were, and Stop stays shown but disabled.
    run->Stop();
    encoder.Finish();
    run->TakeUpNextFiles();
    // A blank line, the summary with one stopped file, and then Done.
    EXPECT_EQ(view.log.mid(view.log.size() - 3),
              QStringList({"", "0 converted, 0 failed, 0 skipped, 1 stopped", "Done."}));
    EXPECT_EQ(view.bar, 25);
    EXPECT_EQ(view.sizeText, QStringLiteral("2 KB"));
    EXPECT_FALSE(view.stopHidden);
    EXPECT_FALSE(view.stopEnabled);
}

// An extraction whose files each bring their own output type: each output gets its file's
// extension and says it was copied; a file without sound fails before any job, and the run
// goes on to the next one.
TEST_F(RunMachineTest, CopiedFilesKeepTheirOwnExtensionsAndSilentOnesFail) {
    const QString silent = MakeSource(QStringLiteral("quiet.mp4"));
    // The decoder reports no audio in quiet.mp4.
    decoder.silent << silent;
    MakeSource(QStringLiteral("a.mp4"));
    MakeSource(QStringLiteral("b.avi"));
    settings.extension = QStringLiteral(".mka");
    settings.options = QStringLiteral("-map 0:a:0 -c:a copy -vn -sn");
    // Each file has its own extension and copies audio; its duration of 0 is the listed one.
    auto file = [this](const QString& name, const QString& extension) {
        RunFile listed{name, dir.path() + QLatin1Char('/') + name, QString(), 0};
        listed.extension = extension;
        listed.copiesAudio = true;
        return listed;
    };
    settings.kind = RunKind::Audio;
    RunMachine run(Encoders(), decoder, view,
                   {file(QStringLiteral("a.mp4"), QStringLiteral(".m4a")),
                    file(QStringLiteral("quiet.mp4"), QStringLiteral(".mka")),
                    file(QStringLiteral("b.avi"), QStringLiteral(".mp3"))},
                   settings);
    Begin(run);
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, dir.path() + QStringLiteral("/a.m4a")));
    encoder.Finish();
    run.TakeUpNextFiles(); // the silent file
    run.TakeUpNextFiles();
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, dir.path() + QStringLiteral("/b.mp3")));
    encoder.Finish();
    run.TakeUpNextFiles();

    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(Summary(run), QStringLiteral("2 converted, 1 failed, 0 skipped"));
    // Only the two files with sound reach AddTask; the silent one fails before any job.
    EXPECT_EQ(encoder.calls.filter(QStringLiteral("AddTask")).size(), 2);
    EXPECT_EQ(run.ConvertedOutputs(), QStringList({dir.path() + QStringLiteral("/a.m4a"),
                                                   dir.path() + QStringLiteral("/b.mp3")}));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/quiet.mka")));
    const std::vector<FileRecord>& records = run.Records();
    const QStringList quietBlock = [&records] {
        QStringList texts;
        for (const LogLine& line : records[1].block)
            texts << line.text;
        return texts;
    }();
    // From the second line on, the silent file's block ends with the no-audio line, in red.
    EXPECT_EQ(quietBlock.mid(1),
              QStringList({"File #2", silent, "Loading file... OK", "No audio stream to extract"}));
    EXPECT_EQ(records[1].block.back().color, LogColor::Red);
    // Each copied file logs the copy line just before Success!.
    for (const std::size_t copied : {std::size_t(0), std::size_t(2)}) {
        const std::vector<LogLine>& block = records[copied].block;
        ASSERT_GE(block.size(), 2u);
        EXPECT_EQ(block[block.size() - 2].text, QStringLiteral("Copied without re-encoding"));
        EXPECT_EQ(block.back().text, QStringLiteral("Success!"));
    }
}

// The line is the same for every extraction, encoded or copied.
TEST_F(RunMachineTest, AnExtractionOfASilentFileSaysSo) {
    // An audio run of a silent file fails without starting a job and logs the same line as the
    // copied case, with no copy line.
    decoder.silent << MakeSource(QStringLiteral("quiet.avi"));
    settings.extension = QStringLiteral(".mp3");
    auto run = Make({QStringLiteral("quiet.avi")}, RunKind::Audio);
    Begin(*run);
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    EXPECT_TRUE(encoder.calls.filter(QStringLiteral("Start")).isEmpty());
    EXPECT_TRUE(view.log.contains(QStringLiteral("No audio stream to extract")));
    EXPECT_FALSE(view.log.contains(QStringLiteral("Copied without re-encoding")));
    EXPECT_EQ(Summary(*run), QStringLiteral("0 converted, 1 failed, 0 skipped"));

    // A video conversion of it goes ahead: its picture is what it is for.
    RecordingView videoView;
    RunSettings video = settings;
    video.kind = RunKind::Video;
    video.extension = QStringLiteral(".mp4");
    // The video run uses another encoder, so its calls are not mixed with the first run's.
    FakeEncoder& other = encoders[1];
    RunMachine conversion(
        {&other}, decoder, videoView,
        {{QStringLiteral("quiet.avi"), dir.path() + QStringLiteral("/quiet.avi"), QString(), 0}},
        video);
    conversion.Begin();
    conversion.LoadAndStart();
    EXPECT_TRUE(other.calls.contains(QStringLiteral("Start 1")));
    other.Finish();
    conversion.TakeUpNextFiles();
    EXPECT_EQ(Summary(conversion), QStringLiteral("1 converted, 0 failed, 0 skipped"));
}

// Names what a fake encoder is writing as its source's base name plus the output's suffix, for
// example f1.mp4 written to a hidden .mkv gives f1.mkv; it is empty while the encoder is idle.
QString FileOf(const FakeEncoder& encoder) {
    return encoder.running ? QFileInfo(encoder.lastSource).completeBaseName() + QLatin1Char('.') +
                                 QFileInfo(encoder.lastOutput).suffix()
                           : QString();
}

// The texts of a block's lines, in order.
QStringList Texts(const std::vector<LogLine>& lines) {
    QStringList texts;
    for (const LogLine& line : lines)
        texts << line.text;
    return texts;
}

// Seven files, three at once, ending out of order: every block comes out whole and in list
// order, and a failure does not hold up the others.
TEST_F(RunMachineTest, SeveralAtOnceWriteWholeBlocksInListOrder) {
    // Three at once, each file listed at 10 s, for 70 s in all.
    atOnce = 3;
    listedDuration = 10000000;
    settings.extension = QStringLiteral(".mkv");
    QStringList names;
    for (int i = 1; i <= 7; ++i) {
        names << QStringLiteral("f%1.mp4").arg(i);
        MakeSource(names.last());
    }
    auto run = Make(names);
    Begin(*run);
    EXPECT_EQ(QStringList({FileOf(encoders[0]), FileOf(encoders[1]), FileOf(encoders[2])}),
              QStringList({"f1.mkv", "f2.mkv", "f3.mkv"}));
    ASSERT_EQ(view.running.size(), 3);
    EXPECT_EQ(view.running[2].name, QStringLiteral("f3.mp4"));
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [0/7 done]"));

    // 5 s of one file gives its row 50%; 5 s of 70 s gives the overall bar 7, and the taskbar
    // shows 7/100.
    encoders[1].Progress(5000000, 10000000, 100);
    EXPECT_EQ(view.running[1].percent, 50);
    EXPECT_EQ(view.bar, 7) << "5 s of 70 s in all";
    EXPECT_EQ(view.taskbar.last(), QStringLiteral("7/100"));

    // File 3 ends first: nothing of it shows before files 1 and 2 have ended.
    encoders[2].Finish();
    run->TakeUpNextFiles();
    // The freed encoder takes up f4, and one of the seven files counts as done.
    EXPECT_EQ(FileOf(encoders[2]), QStringLiteral("f4.mkv"));
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [1/7 done]"));
    EXPECT_TRUE(view.boldLines.isEmpty());
    // File 1 fails: its block is written at once and ends with the error text.
    encoders[0].Finish(true, QStringLiteral("boom"));
    EXPECT_EQ(view.boldLines, QStringList({"File #1"}));
    EXPECT_EQ(view.log.last(), QStringLiteral("boom"));
    // File 2 ends, so its block and file 3's waiting block are both written.
    encoders[1].Finish();
    EXPECT_EQ(view.boldLines, QStringList({"File #1", "File #2", "File #3"}));

    // The rest end last to first among those running.
    for (int round = 0; round < 20 && !run->Ended(); ++round) {
        run->TakeUpNextFiles();
        for (int i = 2; i >= 0; --i)
            if (encoders[static_cast<std::size_t>(i)].running) {
                encoders[static_cast<std::size_t>(i)].Finish();
                break;
            }
    }
    ASSERT_TRUE(run->Ended());
    // No encoder was ever given a second job while one ran.
    for (const FakeEncoder& each : encoders)
        EXPECT_EQ(each.overlaps, 0);

    // The whole log must be the loading line, every block in list order, a blank, the summary and
    // Done.
    QStringList expected{"Loading AV components..."};
    for (const FileRecord& record : run->Records())
        expected += Texts(record.block);
    expected += QStringList({"", "6 converted, 1 failed, 0 skipped", "Done."});
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(view.boldLines, QStringList({"File #1", "File #2", "File #3", "File #4", "File #5",
                                           "File #6", "File #7"}));
    EXPECT_EQ(Texts(run->Records()[0].block).mid(1, 2),
              QStringList({"File #1", dir.path() + QStringLiteral("/f1.mp4")}));
    EXPECT_EQ(Texts(run->Records()[0].block).last(), QStringLiteral("boom"));
    EXPECT_EQ(view.log, run->LogLines());
    // 60 s of the 70 s were done, which the bar shows as 85.
    EXPECT_EQ(view.bar, 85) << "the failed file's 10 s of the 70 s were not done";
    EXPECT_TRUE(view.running.isEmpty());
    EXPECT_EQ(view.caption, QStringLiteral("6 converted, 1 failed, 0 skipped"));
}

TEST_F(RunMachineTest, PauseAndStopReachEveryRunningFile) {
    atOnce = 3;
    settings.extension = QStringLiteral(".mkv");
    QStringList names;
    for (int i = 1; i <= 5; ++i) {
        names << QStringLiteral("f%1.mp4").arg(i);
        MakeSource(names.last());
    }
    auto run = Make(names);
    Begin(*run);
    // All three running jobs are paused.
    run->PauseOrResume();
    // A file that ended just before the pause leaves its encoder idle until Resume.
    encoders[0].Finish();
    // Encoder 0 ends during the pause, and the run gives it no new file until Resume.
    run->TakeUpNextFiles();
    EXPECT_FALSE(encoders[0].running);
    run->PauseOrResume();
    run->TakeUpNextFiles();
    // After Resume, f4 starts on encoder 0, which got only Pause since it was idle at Resume; the
    // others got both calls.
    EXPECT_EQ(FileOf(encoders[0]), QStringLiteral("f4.mkv"));
    const QRegularExpression pauseOrResume(QStringLiteral("^(Pause|Resume)$"));
    EXPECT_EQ(encoders[0].calls.filter(pauseOrResume), QStringList({"Pause"}));
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(encoders[static_cast<std::size_t>(i)].calls.filter(pauseOrResume),
                  QStringList({"Pause", "Resume"}));

    // Stop reaches every running encoder; each is then finished and the run taken up, and f5 never
    // starts.
    run->Stop();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(encoders[static_cast<std::size_t>(i)].calls.contains(QStringLiteral("Stop")));
        encoders[static_cast<std::size_t>(i)].Finish();
        run->TakeUpNextFiles();
    }
    ASSERT_TRUE(run->Ended());
    EXPECT_FALSE(view.log.contains(QStringLiteral("File #5"))) << "nothing starts after Stop";
    EXPECT_EQ(view.log.count(QStringLiteral("Success!")), 1);
    // f1 was converted, f5 skipped, and f2 to f4 stopped.
    EXPECT_EQ(view.log.mid(view.log.size() - 2),
              QStringList({"1 converted, 0 failed, 1 skipped, 3 stopped", "Done."}));
    EXPECT_NE(view.bar, 100);
}

// A question can wait in an event loop of its own, where other files end: the next file
// still waits for its turn, so only one question is ever open.
TEST_F(RunMachineTest, SeveralAtOnceAskOneQuestionAtATime) {
    // Two at once, where b and c already have outputs.
    atOnce = 2;
    settings.extension = QStringLiteral(".mkv");
    for (const char* name : {"a", "b", "c"})
        MakeSource(QLatin1String(name) + QStringLiteral(".mp4"));
    WriteFile(dir.path() + QStringLiteral("/b.mkv"), "old");
    WriteFile(dir.path() + QStringLiteral("/c.mkv"), "old");
    auto run = Make({"a.mp4", "b.mp4", "c.mp4"});
    view.answerYes = true;
    int open = 0;
    int mostOpen = 0;
    bool clockRan = false;
    // Plays the question's own event loop: file a ends and the run is taken up while the question
    // is open.
    view.onAsk = [&] {
        ++open;
        mostOpen = std::max(mostOpen, open);
        clockRan = clockRan || run->ClockRunning();
        if (encoders[0].running) {
            encoders[0].Finish();
            run->TakeUpNextFiles();
        }
        --open;
    };
    Begin(*run);
    // Only b's question was asked while it was open, so c was not taken up under it.
    ASSERT_EQ(view.questions, QStringList({OverwriteQuestion(QStringLiteral("b.mkv"))}));
    EXPECT_TRUE(clockRan) << "file a was converting while the question waited";
    EXPECT_TRUE(encoders[1].running);
    EXPECT_FALSE(encoders[0].running);
    // Once b is answered, the next take-up asks c's question and starts c on encoder 0.
    run->TakeUpNextFiles();
    EXPECT_EQ(view.questions.size(), 2);
    EXPECT_EQ(mostOpen, 1);
    EXPECT_TRUE(encoders[0].running) << "c, after its own question";
}

// The last file's question is open while the other file ends: the run waits for the answer
// instead of ending under the question.
TEST_F(RunMachineTest, TheRunDoesNotEndWhileTheLastQuestionIsOpen) {
    atOnce = 2;
    settings.extension = QStringLiteral(".mkv");
    MakeSource(QStringLiteral("a.mp4"));
    MakeSource(QStringLiteral("b.mp4"));
    WriteFile(dir.path() + QStringLiteral("/b.mkv"), "old");
    auto run = Make({"a.mp4", "b.mp4"});
    view.answerYes = true;
    bool endedWhileAsking = false;
    // While b's question is open, a ends and the run is taken up; it must not end with b still
    // waiting on its answer.
    view.onAsk = [&] {
        encoders[0].Finish();
        run->TakeUpNextFiles();
        endedWhileAsking = run->Ended();
    };
    Begin(*run);
    EXPECT_FALSE(endedWhileAsking);
    ASSERT_TRUE(encoders[1].running);
    encoders[1].Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(Summary(*run), QStringLiteral("2 converted, 0 failed, 0 skipped"));
    EXPECT_EQ(view.log.last(), QStringLiteral("Done."));
}

// a.avi and a.mp4 both become a.mkv: the later one gets a name of its own, so neither writes
// over the other's output, and they may be converted at the same time. A later run's file of
// that name still asks before it writes over what this run left.
TEST_F(RunMachineTest, FilesWithOneOutputGetOutputsOfTheirOwn) {
    // a.avi, a.mp4 and the a.webm added during the run all map to a.mkv; in list order they get
    // a.mkv, a (2).mkv and a (3).mkv without a question.
    atOnce = 2;
    settings.extension = QStringLiteral(".mkv");
    MakeSource(QStringLiteral("a.avi"));
    MakeSource(QStringLiteral("a.mp4"));
    MakeSource(QStringLiteral("a.webm"));
    auto run = Make({QStringLiteral("a.avi"), QStringLiteral("a.mp4")});
    Begin(*run);
    EXPECT_TRUE(encoders[0].running);
    EXPECT_TRUE(encoders[1].running);
    EXPECT_TRUE(
        run->AddFiles({{QStringLiteral("a.webm"), dir.filePath(QStringLiteral("a.webm"))}}));
    encoders[0].Finish();
    encoders[1].Finish();
    run->TakeUpNextFiles();
    encoders[0].Finish();
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_TRUE(run->Ended());
    EXPECT_EQ(Summary(*run), QStringLiteral("3 converted, 0 failed, 0 skipped"));
    EXPECT_EQ(run->ConvertedOutputs(), QStringList({dir.filePath(QStringLiteral("a.mkv")),
                                                    dir.filePath(QStringLiteral("a (2).mkv")),
                                                    dir.filePath(QStringLiteral("a (3).mkv"))}));

    // A later run finds a.mkv on disk and asks before writing over it.
    RecordingView laterView;
    RunMachine later(Encoders(), decoder, laterView,
                     {{QStringLiteral("a.avi"), dir.filePath(QStringLiteral("a.avi"))}}, settings);
    later.Begin();
    later.LoadAndStart();
    EXPECT_EQ(laterView.questions, QStringList({OverwriteQuestion(QStringLiteral("a.mkv"))}));
}

// One file at a time, too, the estimate is for every file still to come.
TEST_F(RunMachineTest, TimeRemainingCoversEveryFileOfTheRun) {
    settings.extension = QStringLiteral(".mkv");
    listedDuration = 10000000;
    MakeSource(QStringLiteral("a.mp4"));
    MakeSource(QStringLiteral("b.mp4"));
    auto run = Make({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
    Begin(*run);
    // 5 s of 20 s in 6 ticks leaves 15 s at that pace: 18 s.
    encoder.Progress(5000000, 10000000, 100);
    for (int tick = 1; tick <= 6; ++tick)
        run->Tick();
    // 5 s converted in 6 s; 15 s left: 18 s.
    EXPECT_EQ(view.remaining, QStringLiteral("00:00:18"));
    encoder.Finish();
    run->TakeUpNextFiles();
    // The first file's end gives no new estimate; the next tick does: 10 s in 7 s, 10 s left, 7 s.
    EXPECT_EQ(view.remaining, QStringLiteral("00:00:18")) << "no new estimate per file";
    run->Tick(); // 10 s converted in 7 s, 10 s left
    EXPECT_EQ(view.remaining, QStringLiteral("00:00:07"));
}

// A text fitted to one source reaches the encoder and the log for that file only.
TEST_F(RunMachineTest, AFilesOwnOptionsGoToItsJobAndLog) {
    MakeSource(QStringLiteral("a.avi"));
    MakeSource(QStringLiteral("b.avi"));
    // a.avi carries options of its own, and b.avi an empty text, which takes the run's options.
    const std::vector<RunFile> files = {
        {QStringLiteral("a.avi"), dir.path() + QStringLiteral("/a.avi"),
         QStringLiteral("-b:v 1880k -c:v mpeg4")},
        {QStringLiteral("b.avi"), dir.path() + QStringLiteral("/b.avi"), QString()}};
    auto run = std::make_unique<RunMachine>(Encoders(), decoder, view, files, settings);
    Begin(*run);
    EXPECT_EQ(encoder.lastOptions, QStringLiteral("-b:v 1880k -c:v mpeg4"));
    EXPECT_TRUE(view.log.contains(QStringLiteral("Parameters -b:v 1880k -c:v mpeg4")));
    encoder.Finish();
    run->TakeUpNextFiles();
    // The next file's job gets the run's options again.
    EXPECT_EQ(encoder.lastOptions, settings.options);
}

// A converter that ended with 0 has not converted the file when its output is shorter than
// the source (a full disk in the middle of it): the old output stays byte for byte.
} // namespace
