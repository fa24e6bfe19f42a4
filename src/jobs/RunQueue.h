#pragma once

#include "jobs/RunOutcome.h"
#include "jobs/RunProgress.h"

#include <vector>

// The files of a run in the order they are taken up, and the changes the user makes to them
// while the run goes. The files before Next() have been taken up (under way or ended) and
// never move, so every index the run holds of them (its encoders' files, the log's blocks and
// the lines waiting behind them) stays good; only the waiting files from Next() on are added,
// taken out or put in another order, and their lengths in the run's progress go with them.
class RunQueue {
public:
    RunQueue(std::vector<FileRecord>& records, RunProgress& progress)
        : m_records(records), m_progress(progress) {}

    int Count() const { return static_cast<int>(m_records.size()); }
    // The next file to take up.
    int Next() const { return m_next; }
    bool AllTakenUp() const { return m_next >= Count(); }
    int TakeUp() { return m_next++; }
    // Not taken up yet: it may still be taken out or moved.
    bool Waiting(int file) const { return file >= m_next && file < Count(); }

    // At the end, in the order given.
    void Add(std::vector<RunFile> files);
    // False, changing nothing, unless the file is waiting.
    bool Remove(int file);
    // The file goes to the place `to`, the files between move by one; false, changing
    // nothing, unless both places hold waiting files.
    bool Move(int file, int to);

private:
    std::vector<FileRecord>& m_records;
    RunProgress& m_progress;
    int m_next = 0;
};
