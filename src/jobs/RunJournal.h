#pragma once

#include "jobs/RunMachine.h"
#include "jobs/RunOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Where a listed file stands in a run, as its journal keeps it.
enum class JournalState { Waiting, Running, Converted, Failed, Skipped };

struct JournalFile {
    RunFile file;
    JournalState state = JournalState::Waiting;
    // The source as the run found it (-1: unknown): a file replaced under the same name is
    // told apart from the one that was converted.
    qint64 size = -1;
    qint64 modifiedMs = -1; // milliseconds since the epoch
    // The output a stop for the program's end left cut short under its final name, as it was
    // left: a continued run removes it before it converts the file again. Empty: none.
    QString partialOutput;
    qint64 partialSize = -1;
    qint64 partialModifiedMs = -1;
    // Of a file under way: its output's name and the inode of what stood there when the file
    // was taken up (0: nothing). Its output is put in place by a rename before the journal
    // can say so: a new file under that name means the file was converted.
    QString output;
    qint64 outputInodeBefore = 0;

    bool operator==(const JournalFile& other) const;
};

// What a run needs to be continued after the program ended before the run did (a crash, a
// kill, a power cut, a logout): its settings as it was launched with them, and where each of
// its files stands. The program keeps one per run while it goes (RunJournalStore) and
// removes it when the run ends in order.
struct RunJournal {
    // The layout of the text; a journal of another layout is not read.
    static constexpr int FormatVersion = 1;

    QString program; // the program and version that wrote it ("Reelsmith 6.1")
    QDateTime started;
    // Of the settings only what the run's files are converted with: kind, options,
    // extension, outputPath, priorityPosition, typedOptions, keepTracks, keepDates and
    // loudness.
    RunSettings settings;
    int filesAtOnce = 1;
    int stallLimitMs = 0;
    bool farm = false; // converted on other computers
    // Stop was pressed, or the program is ending for the system: from then on no file is
    // converted, and an output that appears was kept cut short.
    bool stopping = false;
    std::vector<JournalFile> files;
};

// The journal as the text its file holds (JSON).
QByteArray JournalText(const RunJournal& journal);

// The journal in a text, or why it cannot be read: damaged, not a journal, or written in
// another layout. Only the fields of RunJournal are read back.
struct JournalReading {
    std::optional<RunJournal> journal;
    QString problem; // empty when read
};
JournalReading ReadJournal(const QByteArray& text);

// What is left of an interrupted run: every file that was not converted, in list order. A
// file that was under way starts again from the start; a converted one is never converted
// again; one that failed or was skipped is tried again, as nothing of it was kept.
struct JournalRest {
    std::vector<RunFile> files;
    int total = 0; // the files the run had
};
JournalRest RestOf(const RunJournal& journal);

// "The last run was interrupted: N of M files were not converted. Continue it?"
QString InterruptedRunQuestion(const JournalRest& rest);
// The first line of a resumed run's log:
// "Resuming the run of 2026-12-14 09:12 (3 of 6 files left)."
QString ResumingLine(const RunJournal& journal, const JournalRest& rest);
