#pragma once

#include "common/LogColor.h"
#include "jobs/RunOutcome.h"

#include <QStringList>
#include <functional>
#include <vector>

// The log of a run as its window shows it and "log.txt" keeps it. Lines of the run itself
// (loading, pause, stop, summary) are shown at once; each file's lines form its block. One
// file at a time, a block is shown as it grows. Several files at once, a block is held back
// and shown whole, in list order, once it and every file before it have ended, so the log
// reads as if the files had been converted one after the other.
class OrderedLog {
public:
    using Show = std::function<void(const LogLine& line)>;

    // The blocks are kept in the records (their outcome says whether a file has ended).
    OrderedLog(std::vector<FileRecord>& records, Show show);

    void SetHoldBlocks(bool hold) { m_holdBlocks = hold; }

    // A text of several lines (a converter's message) becomes several lines.
    void AddRunLine(const QString& text, LogColor color, bool bold = false);
    void AddFileLine(int file, const QString& text, LogColor color, bool bold = false);

    // Shows the blocks whose turn has come.
    void ReleaseReady();
    // Shows every block still held, as far as it got: the run is over.
    void ReleaseAll();

    // Every line shown so far, in order.
    const QStringList& Lines() const { return m_lines; }

private:
    void Release(const LogLine& line);

    std::vector<FileRecord>& m_records;
    Show m_show;
    bool m_holdBlocks = false;
    int m_nextRelease = 0; // the first file whose block is not wholly shown
    QStringList m_lines;
};
