#include "RunMachineFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

// Where a run's outputs go and when they count: written under a hidden name, put in place
// only when whole, an old file never lost.
namespace {
TEST_F(RunMachineTest, AnOutputThatIsMissingOrEmptyIsAFailure) {
    const struct {
        const char* name;
        std::optional<QByteArray> writes;
        bool replacing;
    } cases[] = {
        {"nothing written", std::nullopt, false},
        {"0 bytes written", QByteArray(""), false},
        {"nothing written in place of an old output", std::nullopt, true},
        {"0 bytes written in place of an old output", QByteArray(""), true},
    };
    settings.extension = QStringLiteral(".mkv");
    for (const auto& c : cases) {
        QTemporaryDir folder;
        settings.outputPath = folder.path() + QLatin1Char('/');
        const QString output = folder.path() + QStringLiteral("/clip.mkv");
        if (c.replacing)
            WriteFile(output, "old output");
        MakeSource(QStringLiteral("clip.mp4"));
        RecordingView caseView;
        caseView.answerYes = true;
        RunMachine run({&encoder}, decoder, caseView,
                       {{QStringLiteral("clip.mp4"), dir.path() + QStringLiteral("/clip.mp4")}},
                       settings);
        run.Begin();
        run.LoadAndStart();
        encoder.writes = c.writes;
        encoder.Finish();
        run.TakeUpNextFiles();
        EXPECT_FALSE(caseView.log.contains(QStringLiteral("Success!"))) << c.name;
        EXPECT_TRUE(
            caseView.log.contains(QStringLiteral("Output file is missing or empty: ") + output))
            << c.name;
        EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("0 converted, 1 failed, 0 skipped"))
            << c.name;
        // Nothing of the empty job is left, and an old output is as it was.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.replacing ? QStringList({"clip.mkv"}) : QStringList()) << c.name;
        if (c.replacing) {
            QFile old(output);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("old output")) << c.name;
        }
    }
}

// Three files, the second source vanishes while the first converts.

TEST_F(RunMachineTest, OverwriteQuestionYesReplacesOnlyOnSuccessAndNoSkips) {
    const QString source = MakeSource(QStringLiteral("clip.avi"));
    settings.extension = QStringLiteral(".avi"); // the output is the source itself
    auto run = Make({QStringLiteral("clip.avi")});
    view.answerYes = true;
    Begin(*run);
    ASSERT_EQ(view.asked.size(), 1);
    // The question says the original goes, and Enter keeps it.
    EXPECT_EQ(view.asked.first().text, ReplaceSourceQuestion(QStringLiteral("clip.avi")));
    EXPECT_TRUE(view.asked.first().text.contains(QStringLiteral("original file will be replaced")));
    EXPECT_EQ(view.asked.first().defaultAnswer, MessageBoxes::Answer::No);
    EXPECT_EQ(view.asked.first().caption, QStringLiteral("Warning"));
    EXPECT_FALSE(view.asked.first().offerToAll);
    // Written beside it under another name, never over the file being read.
    const QString temporary = encoder.lastOutput;
    EXPECT_NE(temporary, source);
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), dir.path());
    EXPECT_TRUE(temporary.endsWith(QStringLiteral(".avi")));

    // The job fails: the temporary output goes, the old file stays byte-identical.
    WriteFile(temporary, "half written");
    encoder.Finish(true, QStringLiteral("Conversion failed"));
    EXPECT_FALSE(QFile::exists(temporary));
    QFile old(source);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("source"));
    old.close();

    // Again, and it succeeds: the new output takes the old one's place.
    auto again = Make({QStringLiteral("clip.avi")});
    Begin(*again);
    const QString second = encoder.lastOutput;
    encoder.Finish();
    EXPECT_FALSE(QFile::exists(second));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("converted"));
    old.close();
    EXPECT_EQ(again->Tally().converted, 1);
    EXPECT_EQ(view.log.last(), QStringLiteral("Success!"));

    // An output that is another file: the usual question, Yes by default. No skips.
    settings.extension = QStringLiteral(".mkv");
    WriteFile(dir.path() + QStringLiteral("/clip.mkv"), "older output");
    view.answerYes = false;
    view.asked.clear();
    encoder.calls.clear();
    auto refused = Make({QStringLiteral("clip.avi")});
    Begin(*refused);
    ASSERT_EQ(view.asked.size(), 1);
    EXPECT_EQ(view.asked.first().text,
              QStringLiteral("File \"clip.mkv\" already exists!\r\rOverwrite existing file?"));
    EXPECT_EQ(view.asked.first().defaultAnswer, MessageBoxes::Answer::Yes);
    EXPECT_EQ(view.log.last(), QStringLiteral("Skipped!"));
    EXPECT_FALSE(encoder.calls.contains(QStringLiteral("Start 1")));
}

// "Yes to all" and "No to all" answer the questions of their kind that follow; a source
// that would be replaced is asked about apart from ordinary outputs.

TEST_F(RunMachineTest, ReplacingAnOutputWithALongNameUsesAShortTemporaryName) {
    const QString name = QString(240, QLatin1Char('n')) + QStringLiteral(".avi");
    MakeSource(name);
    settings.extension = QStringLiteral(".avi");
    auto run = Make({name});
    view.answerYes = true;
    Begin(*run);
    const QString temporary = encoder.lastOutput;
    EXPECT_LE(QFile::encodeName(QFileInfo(temporary).fileName()).size(), 255);
    EXPECT_TRUE(temporary.endsWith(QStringLiteral(".avi")));
    WriteFile(temporary, "converted");
    encoder.Finish();
    EXPECT_EQ(run->Tally().converted, 1);
}

// The file an encoder converts, by its output name ("f3.mkv"); empty when it is idle.

TEST_F(RunMachineTest, AnOutputThatEndsEarlyFailsAndTheOldOneStays) {
    settings.extension = QStringLiteral(".mkv");
    MakeSource(QStringLiteral("clip.mp4"));
    const QString output = dir.path() + QStringLiteral("/clip.mkv");
    WriteFile(output, "old output");
    decoder.writtenDuration = 3100000;
    view.answerYes = true;
    auto run = Make({QStringLiteral("clip.mp4")});
    Begin(*run);
    const QString written = encoder.lastOutput;
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_TRUE(view.log.contains(QStringLiteral("The output is incomplete: 3.1 s of 10.0 s")))
        << view.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(view.log.contains(QStringLiteral("Success!")));
    EXPECT_EQ(Summary(*run), QStringLiteral("0 converted, 1 failed, 0 skipped"));
    EXPECT_FALSE(QFile::exists(written));
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old output"));

    // An output that cannot be opened at all fails too.
    decoder.writtenDuration.reset();
    auto again = Make({QStringLiteral("clip.mp4")});
    Begin(*again);
    decoder.unreadable << encoder.lastOutput;
    encoder.Finish();
    again->TakeUpNextFiles();
    EXPECT_TRUE(
        view.log.contains(QStringLiteral("The output cannot be opened: Invalid data found")));
    EXPECT_EQ(Summary(*again), QStringLiteral("0 converted, 1 failed, 0 skipped"));
}

// A new output of a stopped file stays as far as it got, and its block says so; nothing of
// an unfinished job ever stands under the output's name while it runs.
TEST_F(RunMachineTest, AStoppedFilesOutputIsNamedAsStoppedEarly) {
    MakeSource(QStringLiteral("clip.avi"));
    decoder.writtenDuration = 2500000;
    auto run = Make({QStringLiteral("clip.avi")});
    Begin(*run);
    const QString output = dir.path() + QStringLiteral("/clip.mp4");
    EXPECT_TRUE(WritesHiddenBeside(encoder.lastOutput, output));
    run->Stop();
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_TRUE(
        view.log.contains(QStringLiteral("Stopped early: the output holds 2.5 s of 10.0 s")))
        << view.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Summary(*run), QStringLiteral("0 converted, 0 failed, 0 skipped, 1 stopped"));
}

// "dirA/clip.avi" and "linkA/clip.mkv", with linkA leading to dirA, both become dirA/clip.mp4
// beside their originals: known for one output, so the later one gets a name of its own.
TEST_F(RunMachineTest, OneOutputReachedThroughALinkIsNotWrittenTwice) {
    atOnce = 2;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dirA")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("dirA")), dir.filePath(QStringLiteral("linkA"))));
    MakeSource(QStringLiteral("dirA/clip.avi"));
    MakeSource(QStringLiteral("dirA/clip.mkv"));
    std::vector<RunFile> files{
        {QStringLiteral("clip.avi"), dir.filePath(QStringLiteral("dirA/clip.avi")), {}, 0},
        {QStringLiteral("clip.mkv"), dir.filePath(QStringLiteral("linkA/clip.mkv")), {}, 0}};
    RunMachine run(Encoders(), decoder, view, files, settings);
    Begin(run);
    EXPECT_TRUE(encoders[0].running);
    EXPECT_TRUE(encoders[1].running);
    encoders[0].Finish();
    encoders[1].Finish();
    run.TakeUpNextFiles();
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_EQ(Summary(run), QStringLiteral("2 converted, 0 failed, 0 skipped"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("dirA/clip.mp4"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("dirA/clip (2).mp4"))));
}
} // namespace

// A watched folder's file taken away while it converts fails, and its output goes; a run of
// listed files does not mind.
TEST_F(RunMachineTest, ASourceRemovedWhileItConvertsFailsWhereItMustStay) {
    for (const bool mustStay : {true, false}) {
        QTemporaryDir folder;
        settings.outputPath = folder.path() + QLatin1Char('/');
        settings.extension = QStringLiteral(".mkv");
        settings.sourceMustStay = mustStay;
        const QString source = MakeSource(QStringLiteral("clip.mp4"));
        RecordingView caseView;
        RunMachine run({&encoder}, decoder, caseView, {{QStringLiteral("clip.mp4"), source}},
                       settings);
        run.Begin();
        run.LoadAndStart();
        ASSERT_TRUE(QFile::remove(source));
        encoder.writes = QByteArray("converted");
        encoder.Finish();
        run.TakeUpNextFiles();
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (mustStay) {
            EXPECT_TRUE(caseView.log.contains(
                QStringLiteral("The source file was removed while it was converted.")));
            EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("0 converted, 1 failed, 0 skipped"));
            EXPECT_EQ(left, QStringList());
        } else {
            EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("1 converted, 0 failed, 0 skipped"));
            EXPECT_EQ(left, QStringList{QStringLiteral("clip.mkv")});
        }
    }
}
