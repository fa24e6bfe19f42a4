#pragma once

#include "common/LogColor.h"
#include "jobs/RunOutcome.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// The log of a run as its window shows it and "log.txt" keeps it. Each file's lines form its
// block; lines of the run itself (loading, pause, stop, summary) stand between the blocks.
// One file at a time, a block is shown as it grows. Several files at once, a block is held
// back and shown whole, in list order, once it and every file before it have ended, so the
// log reads as if the files had been converted one after the other.
//
// A line of the run comes after every block that had ended when it was said, and before the
// blocks that end later. Where the list order forbids both (a later file ended while an
// earlier one still converts), the ended block wins: the line waits behind it, and so behind
// the earlier file too. A pause or stop is therefore never written before a file that had
// converted before it.
class OrderedLog {
public:
    using Show = std::function<void(const LogLine& line)>;

    // The blocks are kept in the records (their outcome says whether a file has ended).
    OrderedLog(std::vector<FileRecord>& records, Show show);

    void SetHoldBlocks(bool hold) { m_holdBlocks = hold; }

    // A text of several lines (a converter's message) becomes several lines.
    void AddRunLine(const QString& text, LogColor color, bool bold = false);
    void AddFileLine(int file, const QString& text, LogColor color, bool bold = false);

    // Shows the blocks (and the lines of the run after them) whose turn has come.
    void ReleaseReady();
    // Shows every block still held, as far as it got, and every line of the run still
    // waiting: the run is over.
    void ReleaseAll();

    // Every line shown so far, in order.
    const QStringList& Lines() const { return m_lines; }
    // What ReleaseAll would show now, in that order, without showing it.
    QStringList Unshown() const;

private:
    // A line of the run waiting for the blocks up to file `after` to be shown.
    struct Waiting {
        LogLine line;
        int after = -1;
    };

    void Release(const LogLine& line);
    void ReleaseWaiting();
    // The last file in list order whose block has ended; -1 when none has.
    int LastEnded() const;

    std::vector<FileRecord>& m_records;
    Show m_show;
    bool m_holdBlocks = false;
    int m_nextRelease = 0; // the first file whose block is not wholly shown
    std::deque<Waiting> m_waiting;
    QStringList m_lines;
};
