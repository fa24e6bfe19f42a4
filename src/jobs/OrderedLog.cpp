/*
 * Each file's lines are kept in its record's block and passed to the show callback and to m_lines
 * in list order. m_nextRelease marks the first file not wholly shown. Run lines queue in
 * m_waiting, tagged with the last file that had ended when they were said. ReleaseReady moves past
 * ended files, and also shows a growing block when blocks are not held; ReleaseAll shows
 * everything left. Unshown walks the same order without changing any state.
 */
#include "jobs/OrderedLog.h"

#include "common/LineBreaks.h"

namespace {
bool Ended(const FileRecord& record) {
    return record.outcome != FileOutcome::Pending;
}
} // namespace

OrderedLog::OrderedLog(std::vector<FileRecord>& records, Show show)
    : m_records(records), m_show(std::move(show)) {}

// Scans from the end, so the result is the highest ended index, not the end of the first unbroken
// run of ended files: with records 0 and 2 ended and 1 pending it gives 2.
int OrderedLog::LastEnded() const {
    for (int file = static_cast<int>(m_records.size()) - 1; file >= 0; --file)
        if (Ended(m_records[static_cast<std::size_t>(file)]))
            return file;
    return -1;
}

void OrderedLog::AddRunLine(const QString& text, LogColor color, bool bold) {
    const int after = LastEnded();
    for (const QString& part : TextLines(text)) {
        const LogLine line{part, color, bold};
        // A line goes out at once only when no earlier run line is queued and every file up to its
        // after index is already wholly shown. With after 2 and m_nextRelease 1, it waits.
        if (m_waiting.empty() && after < m_nextRelease)
            Release(line);
        else
            m_waiting.push_back({line, after});
    }
}

void OrderedLog::AddFileLine(int file, const QString& text, LogColor color, bool bold) {
    FileRecord& record = m_records[static_cast<std::size_t>(file)];
    for (const QString& part : TextLines(text))
        record.block.push_back({part, color, bold});
    if (!m_holdBlocks)
        ReleaseReady();
}

void OrderedLog::Release(const LogLine& line) {
    m_lines.append(line.text);
    m_show(line);
}

void OrderedLog::ReleaseWaiting() {
    while (!m_waiting.empty() && m_waiting.front().after < m_nextRelease) {
        Release(m_waiting.front().line);
        m_waiting.pop_front();
    }
}

void OrderedLog::ReleaseReady() {
    for (;;) {
        ReleaseWaiting();
        if (m_nextRelease >= static_cast<int>(m_records.size()))
            return;
        FileRecord& record = m_records[static_cast<std::size_t>(m_nextRelease)];
        const bool ended = Ended(record);
        // A block that is still growing would be broken up by the blocks of the others.
        if (!ended && m_holdBlocks)
            return;
        // record.shown keeps how far a block got, so a block shown piecemeal never repeats a line.
        while (record.shown < record.block.size())
            Release(record.block[record.shown++]);
        if (!ended)
            return;
        ++m_nextRelease;
    }
}

void OrderedLog::ReleaseAll() {
    for (;;) {
        ReleaseWaiting();
        if (m_nextRelease >= static_cast<int>(m_records.size()))
            return;
        FileRecord& record = m_records[static_cast<std::size_t>(m_nextRelease)];
        // Unlike ReleaseReady, pending files are passed as well, showing whatever their blocks
        // hold.
        while (record.shown < record.block.size())
            Release(record.block[record.shown++]);
        ++m_nextRelease;
    }
}

QStringList OrderedLog::Unshown() const {
    QStringList lines;
    auto waiting = m_waiting.begin();
    for (int file = m_nextRelease;; ++file) {
        for (; waiting != m_waiting.end() && waiting->after < file; ++waiting)
            lines.append(waiting->line.text);
        if (file >= static_cast<int>(m_records.size()))
            return lines;
        const FileRecord& record = m_records[static_cast<std::size_t>(file)];
        for (std::size_t line = record.shown; line < record.block.size(); ++line)
            lines.append(record.block[line].text);
    }
}
