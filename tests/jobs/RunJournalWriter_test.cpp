#include "RunMachineFixture.h"
#include "common/SafeFile.h"
#include "jobs/RunJournalStore.h"
#include "jobs/RunJournalWriter.h"

#include <QStringList>

// The journal a run keeps as it goes, over fake encoders.
namespace {
class RunJournalWriterTest : public RunMachineTest {
protected:
    std::unique_ptr<RunJournalWriter> Journal(const RunMachine& run) {
        std::unique_ptr<HeldJournal> held = HeldJournal::Create(Folder(), nullptr);
        EXPECT_TRUE(held);
        RunJournal base;
        base.program = QStringLiteral("Reelsmith 6.1");
        base.started = QDateTime::currentDateTime();
        base.settings = settings;
        return std::make_unique<RunJournalWriter>(
            std::move(held), base, run, [this](const QString& line) { warnings << line; });
    }

    QString Folder() const { return dir.filePath(QStringLiteral("journals")); }

    // The states in the journal's file as it stands.
    QStringList States(const RunJournalWriter& writer) {
        QByteArray text;
        if (!ReadSmallFile(writer.Path(), MaxDocumentBytes, text))
            return {QStringLiteral("no journal")};
        const JournalReading reading = ReadJournal(text);
        QStringList states;
        if (reading.journal)
            for (const JournalFile& file : reading.journal->files)
                states << QString::number(static_cast<int>(file.state));
        return states;
    }

    QStringList warnings;
};

const QString Waiting = QString::number(static_cast<int>(JournalState::Waiting));
const QString Running = QString::number(static_cast<int>(JournalState::Running));
const QString Converted = QString::number(static_cast<int>(JournalState::Converted));

TEST_F(RunJournalWriterTest, FollowsEveryFileAndGoesWhenTheRunEndsInOrder) {
    for (const char* name : {"a.avi", "b.avi"})
        MakeSource(QLatin1String(name));
    auto run = Make({QStringLiteral("a.avi"), QStringLiteral("b.avi")});
    auto writer = Journal(*run);
    const QString path = writer->Path();
    EXPECT_EQ(States(*writer), QStringList({Waiting, Waiting})); // written at the start
    Begin(*run);
    EXPECT_EQ(States(*writer), QStringList({Running, Waiting}));
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_EQ(States(*writer), QStringList({Converted, Running}));
    // Held while the run goes: nobody else takes it up.
    EXPECT_FALSE(HeldJournal::Take(path));
    encoder.Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(warnings, QStringList());
}

// The system ends the program: the run is stopped as Stop stops it, yet the journal stays for
// the next start, free to be taken up. The output kept cut short is removed before the file is
// converted again.
TEST_F(RunJournalWriterTest, StaysWhenTheProgramEndsForTheSystem) {
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        MakeSource(QLatin1String(name));
    auto run = Make({QStringLiteral("a.avi"), QStringLiteral("b.avi"), QStringLiteral("c.avi")});
    auto writer = Journal(*run);
    const QString path = writer->Path();
    Begin(*run);
    encoder.Finish();
    run->TakeUpNextFiles();
    writer->KeepForLater();
    run->Stop();
    encoder.Finish();
    run->TakeUpNextFiles();
    ASSERT_TRUE(run->Ended());
    const QString partial = dir.filePath(QStringLiteral("b.mp4"));
    ASSERT_TRUE(QFile::exists(partial)); // kept as far as it got

    InterruptedRun found = FindInterruptedRun(Folder());
    ASSERT_TRUE(found.held);
    EXPECT_EQ(found.held->Path(), path);
    EXPECT_TRUE(found.journal.stopping);
    const JournalRest rest = RestOf(found.journal);
    ASSERT_EQ(rest.files.size(), 2u);
    EXPECT_EQ(rest.files[0].caption, QStringLiteral("b.avi"));
    EXPECT_EQ(rest.files[1].caption, QStringLiteral("c.avi"));
    EXPECT_EQ(found.journal.files[1].partialOutput, partial);
    EXPECT_EQ(RemovePartialOutputs(found.journal),
              QStringList({QStringLiteral("The unfinished output \"%1\" of the interrupted run "
                                          "was removed.")
                               .arg(partial)}));
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.mp4"))));
}

// A partial output that changed since the run left it is someone else's now: it stays.
TEST_F(RunJournalWriterTest, APartialOutputThatChangedSinceStays) {
    RunJournal journal;
    JournalFile entry;
    entry.file.path = dir.filePath(QStringLiteral("b.avi"));
    entry.partialOutput = dir.filePath(QStringLiteral("b.mp4"));
    WriteFile(entry.partialOutput, "written again since");
    entry.partialSize = 4;
    entry.partialModifiedMs = QFileInfo(entry.partialOutput).lastModified().toMSecsSinceEpoch();
    journal.files.push_back(entry);
    EXPECT_EQ(RemovePartialOutputs(journal), QStringList());
    EXPECT_TRUE(QFile::exists(entry.partialOutput));
}
} // namespace
