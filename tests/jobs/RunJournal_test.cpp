/*
 * Tests the run journal in two layers: its text, written by JournalText and read back by
 * ReadJournal, and the store that keeps journal files in a folder. SixFiles builds one journal
 * that all the tests share, with a file in each state, a file with its own options, a partial
 * output and a source that was gone. The text tests check that every field survives a round trip
 * and that each kind of damage is refused with a reason. They also check what RestOf leaves to
 * resume. The store tests work in temporary folders, writing journals, locks, leftovers and links,
 * and then check what SettleFilesUnderWay and FindInterruptedRun decide from what stands on disk.
 */
#include "jobs/RunJournal.h"
#include "jobs/RunJournalStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

namespace {
// Sets every field that a reading must give back to a fixed value, so whole entries can be
// compared after a round trip; the path is a full one, since a relative source is refused.
JournalFile Entry(const QString& name, JournalState state) {
    JournalFile entry;
    entry.file.caption = name;
    entry.file.path = QStringLiteral("/media/in/") + name;
    entry.file.duration = 2500000;
    entry.state = state;
    entry.size = 123456;
    entry.modifiedMs = 1797000000123;
    return entry;
}

// A run of six files, one in each state and a second one waiting.
RunJournal SixFiles() {
    // Sets nearly every field of the run and the files to a value other than its default, so a
    // field that is lost in writing or reading shows up as a difference.
    RunJournal journal;
    journal.program = QStringLiteral("Reelsmith 6.1");
    journal.started = QDateTime(QDate(2026, 12, 14), QTime(9, 12, 30, 250));
    RunSettings& settings = journal.settings;
    settings.kind = RunKind::Audio;
    // The options hold a quoted title with escaped quotes inside it, so the round trip checks that
    // backslashes and quotes come back unchanged.
    settings.options = QStringLiteral("-c:a libmp3lame -metadata title=\"a \\\"b\\\"\" -q:a 2");
    settings.extension = QStringLiteral(".mp3");
    // The output folder has a non-ASCII letter and a trailing slash, and both must come back as
    // written.
    settings.outputPath = QStringLiteral("/media/out/Überspielt/");
    settings.priorityPosition = 1;
    settings.typedOptions = true;
    settings.keepTracks = true;
    settings.keepDates = true;
    settings.loudness = 3;
    journal.filesAtOnce = 3;
    journal.stallLimitMs = 90000;
    journal.farm = true;
    // The second file's name carries a line break, which the text must keep inside its string and
    // not split.
    journal.files = {Entry(QStringLiteral("one.mkv"), JournalState::Converted),
                     Entry(QStringLiteral("two\nlines.mkv"), JournalState::Running),
                     Entry(QStringLiteral("three.mkv"), JournalState::Failed),
                     Entry(QStringLiteral("four.mkv"), JournalState::Skipped),
                     Entry(QStringLiteral("five.mkv"), JournalState::Waiting),
                     Entry(QStringLiteral("six.mkv"), JournalState::Waiting)};
    // Only the second file has options, an extension and audio copying of its own; RestOf must
    // carry them on to the resumed run.
    journal.files[1].file.options = QStringLiteral("-c:a flac");
    journal.files[1].file.extension = QStringLiteral(".flac");
    journal.files[1].file.copiesAudio = true;
    journal.files[1].output = QStringLiteral("/media/out/Überspielt/two\nlines.flac");
    // A value beyond 32 bits, to check that large numbers are read back whole.
    journal.files[1].outputInodeBefore = 4398046511104;
    // Stopped for the program's end, its output kept as far as it got.
    journal.files[4].partialOutput = QStringLiteral("/media/out/Überspielt/five.mp3");
    journal.files[4].partialSize = 4096;
    journal.files[4].partialModifiedMs = 1797000000999;
    // -1 marks a missing size and time, and the reading must keep it as -1.
    journal.files[5].size = -1; // gone when the run took it up
    journal.files[5].modifiedMs = -1;
    return journal;
}

// Collects the paths of the rest's files in their order, for comparison with the journal's own.
QStringList Paths(const std::vector<RunFile>& files) {
    QStringList paths;
    for (const RunFile& file : files)
        paths << file.path;
    return paths;
}
} // namespace

TEST(RunJournal, ReadsBackWhatItWrote) {
    const RunJournal written = SixFiles();
    // The problem text is printed if the reading fails, so a failing round trip names its reason.
    const JournalReading reading = ReadJournal(JournalText(written));
    ASSERT_TRUE(reading.journal) << reading.problem.toStdString();
    const RunJournal& read = *reading.journal;
    EXPECT_EQ(read.program, written.program);
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.settings.kind, RunKind::Audio);
    EXPECT_EQ(read.settings.options, written.settings.options);
    EXPECT_EQ(read.settings.extension, written.settings.extension);
    EXPECT_EQ(read.settings.outputPath, written.settings.outputPath);
    EXPECT_EQ(read.settings.priorityPosition, 1);
    EXPECT_TRUE(read.settings.typedOptions);
    EXPECT_TRUE(read.settings.keepTracks);
    EXPECT_TRUE(read.settings.keepDates);
    EXPECT_EQ(read.settings.loudness, 3);
    EXPECT_EQ(read.filesAtOnce, 3);
    EXPECT_EQ(read.stallLimitMs, 90000);
    EXPECT_TRUE(read.farm);
    EXPECT_FALSE(read.stopping);
    // Compares whole entries, so every per-file field set by Entry and SixFiles, the partial
    // output included, must come back equal.
    EXPECT_EQ(read.files, written.files);
    // The first file never had an extension of its own, and after reading it still has none.
    EXPECT_FALSE(read.files[0].file.extension); // no extension of its own stays none
}

// Each case starts from the same good text and changes one thing, so a refusal can come only from
// that change.
TEST(RunJournal, RefusesDamagedAndOtherVersionTextsWithTheReason) {
    const QByteArray good = JournalText(SixFiles());
    // Also checks that the text to be changed is present, so a case cannot pass only because its
    // edit did nothing.
    const auto replaced = [&good](const char* from, const char* to) {
        QByteArray text = good;
        EXPECT_TRUE(text.contains(from)) << from;
        return text.replace(from, to);
    };
    // Each case holds a name, the text to read and a piece of the expected problem; only that
    // piece is matched, so the wording around it may change.
    const struct {
        const char* name;
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"empty", QByteArray(), "damaged at byte"},
        {"cut off in the middle", good.left(good.size() / 2), "damaged at byte"},
        {"zeros of a power cut", QByteArray(200, '\0'), "damaged"},
        {"not an object", "[1, 2]", "not a run journal"},
        {"no format", replaced("\"format\"", "\"formal\""), "no format number"},
        {"a later format", replaced("\"format\": 1", "\"format\": 2"),
         "another version of the program (journal format 2"},
        {"kind unknown", replaced("\"audio\"", "\"burn\""), "unknown kind of run \"burn\""},
        {"no started", replaced("\"started\"", "\"begun\""), "has no \"started\""},
        {"started no date", replaced("2026-12-", "2026-13-"), "not a date"},
        {"files not a list", replaced("\"files\": [", "\"files\": \"none\", \"more\": ["),
         "no list of files"},
        {"state unknown", replaced("\"skipped\"", "\"lost\""), "file 4 has the unknown state"},
        {"duration negative", replaced("\"duration\": 2500000", "\"duration\": -5"),
         "\"duration\" of file 1 is not a whole number of at least 0"},
        {"duration a text", replaced("\"duration\": 2500000", "\"duration\": \"2.5 s\""),
         "\"duration\" of file 1"},
        {"path not a text", replaced("\"path\": \"/media/in/one.mkv\"", "\"path\": 7"),
         "\"path\" of file 1 is not a text"},
        {"path empty", replaced("\"path\": \"/media/in/one.mkv\"", "\"path\": \"\""),
         "file 1 names no file"},
        {"partial output not an object",
         replaced("\"partialOutput\": {", "\"partialOutput\": 7, \"more\": {"),
         "file 5's partial output is not an object"},
        {"flag not a flag", replaced("\"keepDates\": true", "\"keepDates\": 1"),
         "\"keepDates\" of the journal is not true or false"},
        // Read from another working folder it would send the outputs elsewhere.
        {"output folder as typed", replaced("\"/media/out/", "\"c7INT/"),
         "its output folder \"c7INT/"},
        {"relative source", replaced("\"/media/in/one.mkv\"", "\"in/one.mkv\""),
         "file 1 is not named by a full path"},
        {"files at once out of range", replaced("\"filesAtOnce\": 3", "\"filesAtOnce\": 1e9"),
         "out of range"},
    };
    // Every case must give no journal and a problem containing its reason; the case name and the
    // actual problem are printed when it does not.
    for (const auto& test : cases) {
        const JournalReading reading = ReadJournal(test.text);
        EXPECT_FALSE(reading.journal) << test.name;
        EXPECT_TRUE(reading.problem.contains(QLatin1String(test.reason)))
            << test.name << ": " << reading.problem.toStdString();
    }
}

TEST(RunJournal, WhatIsLeftIsEveryFileNotConvertedInListOrder) {
    const RunJournal journal = SixFiles();
    // The total counts all six files, converted one included, so the question can say how many of
    // the whole were not converted.
    const JournalRest rest = RestOf(journal);
    EXPECT_EQ(rest.total, 6);
    // The one under way starts again; failed and skipped ones are tried again.
    EXPECT_EQ(Paths(rest.files),
              QStringList({journal.files[1].file.path, journal.files[2].file.path,
                           journal.files[3].file.path, journal.files[4].file.path,
                           journal.files[5].file.path}));
    // The rest's first file is the journal's second, and it keeps its own options, extension and
    // audio copying.
    EXPECT_EQ(rest.files[0].options, QStringLiteral("-c:a flac"));
    EXPECT_EQ(rest.files[0].extension, QStringLiteral(".flac"));
    EXPECT_TRUE(rest.files[0].copiesAudio);
    EXPECT_EQ(InterruptedRunQuestion(rest),
              QStringLiteral(
                  "The last run was interrupted: 5 of 6 files were not converted. Continue it?"));
    // The resume line gives the start time to the minute and the count of files left out of all of
    // them.
    EXPECT_EQ(ResumingLine(journal, rest),
              QStringLiteral("Resuming the run of 2026-12-14 09:12 (5 of 6 files left)."));
}

// A file under way when the program ended: whether the run had put its output in place (the
// rename comes before the journal can say so), or kept it cut short while stopping.
TEST(RunJournalStore, SettlesTheFilesUnderWayByWhatStandsUnderTheirOutputs) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    // A hidden name beside the output, written and then renamed over it, as a job puts its output
    // in place.
    const QString written = dir.filePath(QStringLiteral(".rs-0123abcd.mkv"));
    const struct {
        const char* name;
        bool stopping;
        bool oldFile;   // a file stood under the output's name when the file was taken up
        bool renamedIn; // a new one was renamed over that name since
        JournalState settled;
        bool partial;
    } cases[] = {
        {"a new output put in place", false, false, true, JournalState::Converted, false},
        {"an old file replaced", false, true, true, JournalState::Converted, false},
        {"nothing written", false, false, false, JournalState::Running, false},
        {"the old file untouched", false, true, false, JournalState::Running, false},
        {"kept cut short while stopping", true, false, true, JournalState::Running, true},
        {"the old file while stopping", true, true, false, JournalState::Running, false},
    };
    // Each case starts with no output, may leave an old file under its name, and records that
    // name's inode before any rename; a new file renamed in then changes the inode that
    // SettleFilesUnderWay sees.
    for (const auto& test : cases) {
        QFile::remove(output);
        if (test.oldFile) {
            // An empty file opened for writing is enough to give the output's name an inode of its
            // own.
            ASSERT_TRUE(QFile(output).open(QIODevice::WriteOnly));
        }
        RunJournal journal = SixFiles();
        journal.stopping = test.stopping;
        JournalFile& entry = journal.files[1];
        entry.output = output;
        // Recorded before the rename, so afterwards a different inode under the name shows that a
        // new file came in. With no old file there is none to record.
        entry.outputInodeBefore = InodeOf(output);
        if (test.renamedIn) {
            ASSERT_TRUE(QFile(written).open(QIODevice::WriteOnly));
            // std::rename replaces a file already standing under the name, where QFile::rename
            // would refuse to.
            ASSERT_EQ(std::rename(QFile::encodeName(written).constData(),
                                  QFile::encodeName(output).constData()),
                      0);
        }
        // When not stopping, a new file under the name means the output was put in place, so the
        // file is settled as Converted. When stopping, the same file is kept as a partial output
        // and the file stays Running; an old, untouched file gives neither.
        SettleFilesUnderWay(journal);
        EXPECT_EQ(entry.state, test.settled) << test.name;
        EXPECT_EQ(entry.partialOutput, test.partial ? output : QString()) << test.name;
        // The other files stay as they were.
        EXPECT_EQ(journal.files[0].state, JournalState::Converted) << test.name;
        EXPECT_EQ(journal.files[4].state, JournalState::Waiting) << test.name;
    }
}

// Journals as the program leaves them in its folder: the latest interrupted run is found and
// held; a run still going on elsewhere, a damaged journal and a finished one are not offered.
TEST(RunJournalStore, FindsTheLatestInterruptedRunAndHoldsIt) {
    QTemporaryDir dir;
    // The folder ends in a slash, so the held journal's path can be compared with the folder plus
    // a name.
    const QString folder = dir.path() + QLatin1Char('/');
    const auto write = [&folder](const QString& name, const QByteArray& text) {
        QFile file(folder + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The older journal is told apart by its program text; in the finished one every file is
    // converted.
    RunJournal older = SixFiles();
    older.program = QStringLiteral("older");
    RunJournal finished = SixFiles();
    for (JournalFile& file : finished.files)
        file.state = JournalState::Converted;
    // The names put the journals in time order; 12 and 15 are interrupted runs, 13 is finished, 14
    // is a later format and 11 is the oldest.
    ASSERT_TRUE(write(QStringLiteral("run-20261201-080000-000-11.json"), JournalText(older)));
    ASSERT_TRUE(write(QStringLiteral("run-20261202-080000-000-12.json"), JournalText(SixFiles())));
    ASSERT_TRUE(write(QStringLiteral("run-20261203-080000-000-13.json"), JournalText(finished)));
    ASSERT_TRUE(write(QStringLiteral("run-20261204-080000-000-14.json"), "{\"format\": 7}"));
    ASSERT_TRUE(write(QStringLiteral("run-20261205-080000-000-15.json"), JournalText(SixFiles())));
    // A save cut short by a kill.
    ASSERT_TRUE(write(QStringLiteral(".rs-2lildl4kul0x5.tmp"), "{\"format\": 1, \"prog"));
    // The latest is held by a program that still runs (this one).
    QLockFile busy(folder + QStringLiteral("run-20261205-080000-000-15.json.lock"));
    // A timeout of 0 takes the lock at once or fails, so this process holds journal 15 as a
    // running program would.
    ASSERT_TRUE(busy.tryLock(0));

    // Expected: 15 is skipped as busy, 14 is set aside and renamed .damaged, 13 is removed as
    // finished, the leftover .tmp is removed, and 12 is taken and held.
    InterruptedRun found = FindInterruptedRun(folder);
    ASSERT_TRUE(found.held);
    EXPECT_EQ(found.held->Path(), folder + QStringLiteral("run-20261202-080000-000-12.json"));
    EXPECT_EQ(found.journal.program, QStringLiteral("Reelsmith 6.1"));
    // Only the journal of a later format gives a note; the finished journal and the leftover save
    // are removed without one.
    ASSERT_EQ(found.setAside.size(), 1);
    EXPECT_TRUE(found.setAside.first().contains(QStringLiteral("another version")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("run-20261204-080000-000-14.json.damaged")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("run-20261203-080000-000-13.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".rs-2lildl4kul0x5.tmp")));
    // While a program holds a journal here, its saves are its own.
    ASSERT_TRUE(write(QStringLiteral(".rs-1ab.tmp"), "{"));

    // Held: a second program finds only the older one.
    InterruptedRun second = FindInterruptedRun(folder);
    // Journal 12 is held by the first search, so the second takes the older one; the new .tmp is
    // left because a journal in this folder is held.
    ASSERT_TRUE(second.held);
    EXPECT_EQ(second.journal.program, QStringLiteral("older"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral(".rs-1ab.tmp")));
    // Both journals are deleted while still held and only then released.
    second.held->Remove();
    found.held->Remove();
    second.held.reset();
    found.held.reset();
    // Only the locked journal is left: nothing is offered, and the result names that journal and
    // the process holding its lock, here this test's own.
    const InterruptedRun none = FindInterruptedRun(folder);
    EXPECT_FALSE(none.held);
    EXPECT_EQ(none.busyJournal, folder + QStringLiteral("run-20261205-080000-000-15.json"));
    EXPECT_EQ(none.busyProcess, QCoreApplication::applicationPid());
    // After the lock is released, only the set-aside file and the busy journal remain; every other
    // journal and both .tmp files are gone.
    busy.unlock();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({QStringLiteral("run-20261204-080000-000-14.json.damaged"),
                           QStringLiteral("run-20261205-080000-000-15.json")}));
}

// A journal that is a link leads out of the folder: it is neither taken up nor written
// through, and the file it leads to keeps every byte.
TEST(RunJournalStore, AJournalThatIsALinkIsNeitherReadNorWrittenThrough) {
    QTemporaryDir dir;
    // The journals have a folder of their own, so the linked file can lie just outside it.
    const QString folder = dir.filePath(QStringLiteral("runs/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath(QStringLiteral("outside.json"));
    const QByteArray text = JournalText(SixFiles());
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    const QString journal = folder + QStringLiteral("run-20261202-080000-000-12.json");
    // The journal's name is a symbolic link to a valid journal outside the folder.
    ASSERT_TRUE(QFile::link(outside, journal));
    const InterruptedRun found = FindInterruptedRun(folder);
    // The journal is not taken up, and the note that sets it aside names the link.
    EXPECT_FALSE(found.held);
    ASSERT_EQ(found.setAside.size(), 1);
    EXPECT_TRUE(found.setAside.first().contains(QStringLiteral("link")))
        << found.setAside.first().toStdString();

    // A link put in the place of a journal while its run goes is replaced, not followed.
    std::unique_ptr<HeldJournal> held = HeldJournal::Create(folder, nullptr);
    ASSERT_TRUE(held);
    QFile::remove(held->Path());
    ASSERT_TRUE(QFile::link(outside, held->Path()));
    RunJournal changed = SixFiles();
    changed.program = QStringLiteral("changed");
    QString error;
    // The save must still succeed and leave a regular file in place of the link.
    EXPECT_TRUE(held->Save(changed, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(held->Path()).isSymLink());
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file the link led to keeps the bytes it had before the save.
    EXPECT_EQ(kept.readAll(), text);
    held->Remove();
}

TEST(RunJournalStore, FolderFollowsTheEnvironment) {
    // Both values are saved first and restored at the end, since the environment is shared by the
    // whole process.
    const QByteArray appData = qgetenv("APPDATA");
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    qunsetenv("APPDATA");
    // With no APPDATA, an absolute XDG_STATE_HOME holds the folder.
    qputenv("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(RunJournalFolder(), QStringLiteral("/srv/state/Reelsmith/runs/"));
    qputenv("XDG_STATE_HOME", "relative/state"); // to be ignored
    // A relative value is ignored in favour of the state folder under the home folder.
    EXPECT_EQ(RunJournalFolder(),
              QDir::homePath() + QStringLiteral("/.local/state/Reelsmith/runs/"));
    // When APPDATA is set, it is used even though XDG_STATE_HOME is also set.
    qputenv("APPDATA", "/tmp/settings");
    EXPECT_EQ(RunJournalFolder(), QStringLiteral("/tmp/settings/Quenvale/Reelsmith/runs/"));
    for (const auto& [name, value] :
         {std::pair("APPDATA", appData), std::pair("XDG_STATE_HOME", state)}) {
        // A null value means the variable was unset, so it is unset again; one that was set, even
        // to an empty value, is put back as it was.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}
