#include "jobs/RunJournalWriter.h"

#include "jobs/OutputPlacement.h"
#include "jobs/RunMachine.h"

#include <QFileInfo>
#include <utility>

namespace {
JournalState StateOf(const RunMachine& run, int index, FileOutcome outcome) {
    switch (outcome) {
    case FileOutcome::Converted:
        return JournalState::Converted;
    case FileOutcome::Failed:
        return JournalState::Failed;
    case FileOutcome::Skipped:
        return JournalState::Skipped;
    case FileOutcome::Stopped:
        // Stopped because the program had to end: the file is to be converted yet.
        return JournalState::Waiting;
    case FileOutcome::Pending:
        break;
    }
    return run.Running(index) ? JournalState::Running : JournalState::Waiting;
}
} // namespace

RunJournalWriter::RunJournalWriter(std::shared_ptr<HeldJournal> held, RunJournal base,
                                   const RunMachine& run, std::function<void(const QString&)> warn,
                                   QObject* parent)
    : QObject(parent), m_held(std::move(held)), m_journal(std::move(base)), m_run(run),
      m_warn(std::move(warn)) {
    connect(&run, &RunMachine::FilesChanged, this, &RunJournalWriter::Write);
    connect(&run, &RunMachine::Over, this, &RunJournalWriter::Finish);
    Write();
}

// The lock goes with the held journal; the file stays unless Finish removed it.
RunJournalWriter::~RunJournalWriter() = default;

QString RunJournalWriter::Path() const {
    return m_held ? m_held->Path() : QString();
}

void RunJournalWriter::Write() {
    if (!m_held)
        return;
    const std::vector<FileRecord>& records = m_run.Records();
    m_journal.files.clear();
    m_journal.files.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FileRecord& record = records[i];
        const JournalState state = StateOf(m_run, static_cast<int>(i), record.outcome);
        // Read again while the file is under way: its stamp is that of what was converted,
        // even when a new file came under the same name since it was listed.
        auto stamp = m_stamps.constFind(record.file.path);
        if (stamp == m_stamps.cend() || state == JournalState::Running) {
            const QFileInfo source(record.file.path);
            stamp = m_stamps.insert(
                record.file.path,
                source.exists()
                    ? std::make_pair(source.size(), source.lastModified().toMSecsSinceEpoch())
                    : std::make_pair(qint64(-1), qint64(-1)));
        }
        JournalFile entry;
        entry.file = record.file;
        entry.state = state;
        entry.size = stamp->first;
        entry.modifiedMs = stamp->second;
        if (entry.state == JournalState::Running || record.outcome == FileOutcome::Stopped) {
            const QString output = OutputPathOf(record.file, m_journal.settings.outputPath,
                                                m_journal.settings.extension);
            if (entry.state == JournalState::Running)
                NoteOutput(entry, output);
            else if (m_keep)
                NotePartialOutput(entry, output);
        }
        m_journal.files.push_back(std::move(entry));
    }
    QString error;
    if (m_held->Save(m_journal, &error) || m_warned)
        return;
    m_warned = true;
    if (m_warn)
        m_warn(QStringLiteral("The run's journal \"%1\" cannot be written: %2. Should the program "
                              "end before the run, the run cannot be continued.")
                   .arg(m_held->Path(), error));
}

void RunJournalWriter::NoteOutput(JournalFile& entry, const QString& output) {
    // First written when the file is taken up, before its converter starts.
    // By source: two files of the list may write one output, one after the other.
    auto before = m_before.constFind(entry.file.path);
    if (before == m_before.cend())
        before = m_before.insert(entry.file.path, InodeOf(output));
    entry.output = output;
    entry.outputInodeBefore = *before;
}

void RunJournalWriter::NotePartialOutput(JournalFile& entry, const QString& output) const {
    // What stands under an output's name that was new is the stopped file's, kept cut short.
    // One that replaces an older file is never kept, so that file is the user's.
    const QFileInfo partial(output);
    if (m_before.value(entry.file.path, -1) != 0 || !partial.exists())
        return;
    entry.partialOutput = output;
    entry.partialSize = partial.size();
    entry.partialModifiedMs = partial.lastModified().toMSecsSinceEpoch();
}

void RunJournalWriter::Stopping() {
    if (m_journal.stopping)
        return;
    m_journal.stopping = true;
    Write();
}

void RunJournalWriter::KeepForLater() {
    m_keep = true;
    Stopping();
}

void RunJournalWriter::Finish() {
    if (!m_held)
        return;
    if (m_keep) {
        Write(); // the files stopped for the end are to be converted yet
        m_held.reset();
        return;
    }
    m_held->Remove();
    m_held.reset();
}
