#include "RunMachineFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// The run's list changed while it goes: files added, taken out, moved and skipped.
namespace {
QStringList Texts(const std::vector<LogLine>& lines) {
    QStringList texts;
    for (const LogLine& line : lines)
        texts << line.text;
    return texts;
}

class LiveQueue : public RunMachineTest {
protected:
    void SetUp() override { settings.extension = QStringLiteral(".mkv"); }

    std::unique_ptr<RunMachine> MakeRun(const QStringList& names) {
        for (const QString& name : names)
            MakeSource(name);
        auto run = Make(names);
        QObject::connect(run.get(), &RunMachine::FilesChanged, [this] { ++changes; });
        for (int i = 0; i < atOnce; ++i) {
            FakeEncoder& each = encoders[static_cast<std::size_t>(i)];
            each.onStart = [this, &each] { started << QFileInfo(each.lastSource).fileName(); };
        }
        return run;
    }

    RunFile Listed(const QString& name) {
        return {name, MakeSource(name), QString(), listedDuration};
    }

    // Ends the files under way, the last encoder's first, until the run is over.
    static void FinishAll(RunMachine& run, std::vector<FakeEncoder*> encoders) {
        for (int round = 0; round < 20 && !run.Ended(); ++round) {
            for (auto it = encoders.rbegin(); it != encoders.rend(); ++it)
                if ((*it)->running)
                    (*it)->Finish();
            run.TakeUpNextFiles();
        }
    }

    static QStringList Captions(const RunMachine& run) {
        QStringList captions;
        for (const FileRecord& record : run.Records())
            captions << record.file.caption;
        return captions;
    }

    // The source named under each "File #" line of the log, in the log's order.
    QStringList LoggedFiles() const {
        QStringList files;
        for (int i = 0; i + 1 < view.log.size(); ++i)
            if (view.log[i].startsWith(QStringLiteral("File #")))
                files << view.log[i] + QLatin1Char(' ') + QFileInfo(view.log[i + 1]).fileName();
        return files;
    }

    int changes = 0;
    QStringList started; // sources in the order their jobs started
};

// Only waiting files move or leave; the files under way keep their places, so their blocks,
// their encoders and their numbers stay theirs while the files after them shift.
TEST_F(LiveQueue, WaitingFilesMoveAndLeaveWhileSeveralRun) {
    atOnce = 2;
    struct Change {
        enum { Remove, Move } kind;
        int file;
        int to;
        bool made;
    };
    const struct {
        const char* name;
        std::vector<Change> changes;
        QStringList order; // of the run's files once changed
    } cases[] = {
        {"remove", {{Change::Remove, 3, 0, true}}, {"a", "b", "c", "e", "f"}},
        {"last to first waiting", {{Change::Move, 5, 2, true}}, {"a", "b", "f", "c", "d", "e"}},
        {"down, then remove the first waiting",
         {{Change::Move, 2, 3, true}, {Change::Remove, 2, 0, true}},
         {"a", "b", "c", "e", "f"}},
        {"running ones stay",
         {{Change::Remove, 1, 0, false},
          {Change::Move, 2, 1, false},
          {Change::Move, 0, 4, false},
          {Change::Move, 5, 6, false},
          {Change::Remove, 6, 0, false}},
         {"a", "b", "c", "d", "e", "f"}},
    };
    for (const auto& c : cases) {
        view = RecordingView();
        started.clear();
        changes = 0;
        auto run = MakeRun({"a", "b", "c", "d", "e", "f"});
        Begin(*run);
        ASSERT_EQ(started, QStringList({"a", "b"})) << c.name;
        int made = 0;
        for (const Change& change : c.changes) {
            const bool done = change.kind == Change::Remove ? run->RemoveFile(change.file)
                                                            : run->MoveFile(change.file, change.to);
            EXPECT_EQ(done, change.made) << c.name << " " << change.file;
            made += done ? 1 : 0;
        }
        EXPECT_EQ(changes, 2 + made) << c.name << ": one report per change made";
        EXPECT_EQ(Captions(*run), c.order) << c.name;
        FinishAll(*run, {&encoders[0], &encoders[1]});
        ASSERT_TRUE(run->Ended()) << c.name;
        EXPECT_EQ(started, c.order) << c.name << ": taken up in the changed order";
        QStringList logged;
        for (int i = 0; i < c.order.size(); ++i)
            logged << QStringLiteral("File #%1 ").arg(i + 1) + c.order[i];
        EXPECT_EQ(LoggedFiles(), logged) << c.name;
        EXPECT_EQ(Summary(*run),
                  QStringLiteral("%1 converted, 0 failed, 0 skipped").arg(c.order.size()));
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            QFile::remove(dir.path() + QLatin1Char('/') + QLatin1String(name) +
                          QStringLiteral(".mkv"));
    }
}

// A skipped file is stopped, its unfinished output removed, and the run goes on; skipping
// the last one ends the run as its end would.
TEST_F(LiveQueue, SkipStopsTheFileAndGoesOn) {
    auto run = MakeRun({"a", "b"});
    Begin(*run);
    EXPECT_FALSE(run->Skip(1)) << "b is waiting";
    const QString written = encoder.lastOutput;
    FakeEncoder::Write(written, "half");
    ASSERT_TRUE(run->Skip(0));
    EXPECT_EQ(encoder.calls.filter(QStringLiteral("Stop")).size(), 1);
    encoder.Finish(); // ffmpeg ends a stopped file as if it were done
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/a.mkv")));
    EXPECT_EQ(Texts(run->Records()[0].block).last(), QStringLiteral("Skipped!"));
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"a", "b"}));
    EXPECT_FALSE(run->Skip(0)) << "a has ended";

    ASSERT_TRUE(run->Skip(1));
    encoder.Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(view.log.mid(view.log.size() - 4),
              QStringList({"Skipped!", "", "0 converted, 0 failed, 2 skipped", "Done."}));
    ASSERT_TRUE(view.over);
    EXPECT_EQ(view.over->skipped, 2);
    EXPECT_FALSE(run->Cancelled());
}

// Skip that comes after the file's task has reported its end, while the job's last report
// (and so the next file) is still to come, is too late: nothing is stopped.
TEST_F(LiveQueue, SkipBetweenAFilesEndAndTheNextIsRefused) {
    auto run = MakeRun({"a", "b"});
    Begin(*run);
    FakeEncoder::Write(encoder.lastOutput, "converted");
    TTerminateInfo task;
    task.TaskIndex = 0;
    task.Finished = true;
    Q_EMIT encoder.OnTerminate(task);
    EXPECT_FALSE(run->Running(0));
    EXPECT_FALSE(run->Skip(0));
    TTerminateInfo job;
    job.TaskIndex = -1;
    job.Finished = true;
    Q_EMIT encoder.OnTerminate(job);
    run->TakeUpNextFiles();
    EXPECT_FALSE(encoder.calls.contains(QStringLiteral("Stop")));
    EXPECT_EQ(started, QStringList({"a", "b"}));
    EXPECT_EQ(run->Records()[0].outcome, FileOutcome::Converted);
}

// Skipped while paused, between files the run stays paused with Resume at hand.
TEST_F(LiveQueue, SkipWhilePausedKeepsResume) {
    auto run = MakeRun({"a", "b"});
    Begin(*run);
    run->PauseOrResume();
    ASSERT_TRUE(run->Skip(0));
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_EQ(started, QStringList({"a"}));
    run->PauseOrResume();
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"a", "b"}));
}

// The question is open when Skip comes: the file is skipped whatever the answer.
TEST_F(LiveQueue, SkipDuringTheOverwriteQuestion) {
    auto run = MakeRun({"a", "b"});
    WriteFile(dir.path() + QStringLiteral("/a.mkv"), "old");
    view.answerYes = true;
    bool skipped = false;
    view.onAsk = [&] { skipped = run->Skip(0); };
    Begin(*run);
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(Texts(run->Records()[0].block).last(), QStringLiteral("Skipped!"));
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"b"}));
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_EQ(Summary(*run), QStringLiteral("1 converted, 0 failed, 1 skipped"));
    EXPECT_EQ(view.asked.size(), 1);
}

// Files added once the last one was taken up are converted too: the run goes on, also when
// they come after the last file ended (they were still being chosen), and waits for Resume.
TEST_F(LiveQueue, FilesAddedAfterTheLastOneWasTakenUpAreConverted) {
    auto run = MakeRun({"a"});
    Begin(*run);
    ASSERT_TRUE(run->AddFiles({Listed(QStringLiteral("b"))}));
    EXPECT_EQ(changes, 2);
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"a", "b"}));
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [2/2]"));

    run->HoldEnd(true); // files are being chosen
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_FALSE(run->Ended());
    ASSERT_TRUE(run->AddFiles({Listed(QStringLiteral("c"))}));
    run->HoldEnd(false);
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"a", "b", "c"}));

    run->PauseOrResume();
    ASSERT_TRUE(run->AddFiles({Listed(QStringLiteral("d"))}));
    encoder.Finish(); // just before the pause
    run->TakeUpNextFiles();
    EXPECT_EQ(started.size(), 3) << "paused";
    EXPECT_TRUE(view.stopEnabled) << "Resume stays at hand";
    run->PauseOrResume();
    run->TakeUpNextFiles();
    EXPECT_EQ(started, QStringList({"a", "b", "c", "d"}));
    encoder.Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(Summary(*run), QStringLiteral("4 converted, 0 failed, 0 skipped"));
    EXPECT_EQ(Captions(*run), QStringList({"a", "b", "c", "d"}));
    EXPECT_FALSE(run->AddFiles({Listed(QStringLiteral("e"))})) << "the run is over";
    EXPECT_EQ(run->FileCount(), 4);
}

// The whole run's share and the time left follow a file that leaves.
TEST_F(LiveQueue, ProgressAndEstimateFollowARemovedFile) {
    atOnce = 2;
    listedDuration = 10000000;
    auto run = MakeRun({"a", "b", "c", "d"});
    Begin(*run);
    encoders[0].Progress(5000000, 10000000, 100);
    for (int tick = 0; tick < 10; ++tick)
        run->Tick();
    EXPECT_EQ(view.percentText, QStringLiteral("12%"));    // 5 s of 40 s
    EXPECT_EQ(view.remaining, QStringLiteral("00:01:10")); // 35 s left at 5 s per 10 s
    ASSERT_TRUE(run->RemoveFile(3));
    EXPECT_EQ(view.percentText, QStringLiteral("16%")); // 5 s of 30 s
    EXPECT_EQ(view.remaining, QStringLiteral("00:00:50"));
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [0/3 done]"));
    ASSERT_TRUE(run->AddFiles({Listed(QStringLiteral("e")), Listed(QStringLiteral("f"))}));
    EXPECT_EQ(view.percentText, QStringLiteral("10%")); // 5 s of 50 s
    EXPECT_EQ(view.caption, QStringLiteral("Saving... [0/5 done]"));
    FinishAll(*run, {&encoders[0], &encoders[1]});
    EXPECT_EQ(view.percentText, QStringLiteral("100%"));
    EXPECT_EQ(Summary(*run), QStringLiteral("5 converted, 0 failed, 0 skipped"));
}
} // namespace
