#include "RunMachineFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// How a run reads once it is over: the order of its log with several files at once, the
// files Stop cut short, and the figures it ends with.
namespace {
// The file an encoder is converting: 0 for "f1.mp4"; -1 when it is idle.
int FileOf(const FakeEncoder& encoder) {
    if (!encoder.running)
        return -1;
    return QFileInfo(encoder.lastSource).completeBaseName().mid(1).toInt() - 1;
}

QStringList Texts(const std::vector<LogLine>& lines) {
    QStringList texts;
    for (const LogLine& line : lines)
        texts << line.text;
    return texts;
}

class RunEndings : public RunMachineTest {
protected:
    // A run over f1.mp4 ... into a folder of its own, so that no output of an earlier run
    // stands in the way.
    std::unique_ptr<RunMachine> MakeFiles(int count) {
        outputs = std::make_unique<QTemporaryDir>();
        settings.outputPath = outputs->path() + QLatin1Char('/');
        settings.extension = QStringLiteral(".mkv");
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            names << QStringLiteral("f%1.mp4").arg(i);
            MakeSource(names.last());
        }
        return Make(names);
    }

    // Ends the job of file `file` (0 for the first), which must be under way.
    void Finish(RunMachine& run, int file, bool fails = false) {
        for (int i = 0; i < atOnce; ++i) {
            FakeEncoder& each = encoders[static_cast<std::size_t>(i)];
            if (FileOf(each) == file) {
                each.Finish(fails, fails ? QStringLiteral("Conversion failed!") : QString());
                run.TakeUpNextFiles();
                return;
            }
        }
        ADD_FAILURE() << "file " << file << " is not under way";
    }

    std::unique_ptr<QTemporaryDir> outputs;
};

// Two at once: file 5 has converted while file 4 still converts when Pause and then Stop
// come. The pause and the stop are written after file 5, which converted before them; file 4
// comes first as the list has it, and its block says it was stopped.
TEST_F(RunEndings, PauseAndStopAreWrittenAfterTheFilesThatEndedBeforeThem) {
    atOnce = 2;
    auto run = MakeFiles(5);
    Begin(*run);
    Finish(*run, 0);
    Finish(*run, 1);
    Finish(*run, 2);
    ASSERT_EQ(FileOf(encoders[1]), 3);
    Finish(*run, 4);
    run->PauseOrResume();
    run->Stop();
    Finish(*run, 3);
    ASSERT_TRUE(run->Ended());

    const QRegularExpression told(
        QStringLiteral("^(File #\\d|Success!|Paused!|Cancelled by user!|Stopped by user\\.|"
                       "\\d+ converted.*|Done\\.)$"));
    EXPECT_EQ(
        view.log.filter(told),
        QStringList({"File #1", "Success!", "File #2", "Success!", "File #3", "Success!", "File #4",
                     "Stopped by user.", "File #5", "Success!", "Paused!", "Cancelled by user!",
                     "4 converted, 0 failed, 0 skipped, 1 stopped", "Done."}));
    // log.txt keeps what the window shows.
    EXPECT_EQ(run->LogLines(), view.log);
    const QStringList stopped = Texts(run->Records()[3].block);
    ASSERT_GE(stopped.size(), 2);
    EXPECT_EQ(stopped.last(), QStringLiteral("Stopped by user."));
    EXPECT_TRUE(stopped[stopped.size() - 2].startsWith(QStringLiteral("Stopped early: ")))
        << "the output kept of the stopped file is still named";
}

// A file whose converter had already finished when Stop came (a farm host's output that came
// back whole) was converted; the one the stop cut short stays stopped.
TEST_F(RunEndings, AFileFinishedBeforeTheStopReachedItCountsAsConverted) {
    atOnce = 2;
    auto run = MakeFiles(3);
    Begin(*run);
    run->Stop();
    encoders[0].ranToEnd = true;
    Finish(*run, 0);
    Finish(*run, 1);
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(run->Records()[0].outcome, FileOutcome::Converted);
    EXPECT_EQ(Texts(run->Records()[0].block).last(), QStringLiteral("Success!"));
    EXPECT_TRUE(QFile::exists(outputs->filePath(QStringLiteral("f1.mkv"))));
    EXPECT_EQ(run->Records()[1].outcome, FileOutcome::Stopped);
    EXPECT_TRUE(view.log.contains(QStringLiteral("1 converted, 0 failed, 1 skipped, 1 stopped")))
        << view.log.join(QLatin1Char('\n')).toStdString();
}

// Each file under way when Stop comes ends its block saying so, one at a time or several at
// once; files never begun have no block.
TEST_F(RunEndings, EveryStoppedFileSaysItWasStopped) {
    for (const int files : {1, 3}) {
        SCOPED_TRACE(files);
        atOnce = files;
        view = RecordingView();
        auto run = MakeFiles(4);
        Begin(*run);
        run->Stop();
        for (int file = 0; file < files; ++file)
            Finish(*run, file);
        ASSERT_TRUE(run->Ended());
        EXPECT_EQ(view.log.count(QStringLiteral("Stopped by user.")), files);
        for (int file = 0; file < files; ++file) {
            const FileRecord& record = run->Records()[static_cast<std::size_t>(file)];
            EXPECT_EQ(record.outcome, FileOutcome::Stopped);
            EXPECT_EQ(Texts(record.block).last(), QStringLiteral("Stopped by user."));
        }
        EXPECT_TRUE(run->Records()[3].block.empty());
        EXPECT_FALSE(view.log.contains(QStringLiteral("Success!")));
    }
}

// A run that ends shows how long it took and how much of it was done: a failed file was not
// done, so a run where everything failed does not end at 100 %.
TEST_F(RunEndings, TheEndShowsTheTimeTakenAndTheShareDone) {
    const struct {
        const char* name;
        int atOnce;
        std::vector<bool> fails; // per file
        int ticks;               // of the clock while the files convert
        int percent;
        const char* taskbar;
        const char* elapsed;
    } cases[] = {
        {"all failed within a second, one at a time",
         1,
         {true, true, true},
         0,
         0,
         "0/3",
         "00:00:00"},
        {"all failed within a second, two at once",
         2,
         {true, true, true},
         0,
         0,
         "0/100",
         "00:00:00"},
        {"one of two failed", 1, {false, true}, 3, 50, "1/2", "00:00:03"},
        {"two of three converted, two at once",
         2,
         {false, true, false},
         2,
         66,
         "66/100",
         "00:00:02"},
        {"all converted", 2, {false, false, false}, 1, 100, "100/100", "00:00:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        atOnce = c.atOnce;
        view = RecordingView();
        const int count = static_cast<int>(c.fails.size());
        auto run = MakeFiles(count);
        Begin(*run);
        for (int tick = 0; tick < c.ticks; ++tick)
            run->Tick();
        for (int file = 0; file < count; ++file)
            Finish(*run, file, c.fails[static_cast<std::size_t>(file)]);
        ASSERT_TRUE(run->Ended());
        EXPECT_EQ(view.elapsed, QLatin1String(c.elapsed));
        EXPECT_EQ(view.bar, c.percent);
        EXPECT_EQ(view.percentText, QString::number(c.percent) + QLatin1Char('%'));
        EXPECT_EQ(view.taskbar.last(), QLatin1String(c.taskbar));
    }
}
} // namespace
