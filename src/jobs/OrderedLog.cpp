#include "jobs/OrderedLog.h"

namespace {
QStringList LinesOf(const QString& text) {
    return QString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
        .split(QLatin1Char('\r'));
}
} // namespace

OrderedLog::OrderedLog(std::vector<FileRecord>& records, Show show)
    : m_records(records), m_show(std::move(show)) {}

void OrderedLog::AddRunLine(const QString& text, LogColor color, bool bold) {
    for (const QString& part : LinesOf(text))
        Release({part, color, bold});
}

void OrderedLog::AddFileLine(int file, const QString& text, LogColor color, bool bold) {
    FileRecord& record = m_records[static_cast<std::size_t>(file)];
    for (const QString& part : LinesOf(text))
        record.block.push_back({part, color, bold});
    if (!m_holdBlocks)
        ReleaseReady();
}

void OrderedLog::Release(const LogLine& line) {
    m_lines.append(line.text);
    m_show(line);
}

void OrderedLog::ReleaseReady() {
    while (m_nextRelease < static_cast<int>(m_records.size())) {
        FileRecord& record = m_records[static_cast<std::size_t>(m_nextRelease)];
        const bool ended = record.outcome != FileOutcome::Pending;
        // A block that is still growing would be broken up by the blocks of the others.
        if (!ended && m_holdBlocks)
            return;
        while (record.shown < record.block.size())
            Release(record.block[record.shown++]);
        if (!ended)
            return;
        ++m_nextRelease;
    }
}

void OrderedLog::ReleaseAll() {
    for (; m_nextRelease < static_cast<int>(m_records.size()); ++m_nextRelease) {
        FileRecord& record = m_records[static_cast<std::size_t>(m_nextRelease)];
        while (record.shown < record.block.size())
            Release(record.block[record.shown++]);
    }
}
