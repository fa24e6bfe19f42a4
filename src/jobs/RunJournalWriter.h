#pragma once

#include "jobs/RunJournalStore.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class RunMachine;

// Keeps a run's journal as the run goes: written when the run starts and whenever a file is
// taken up or ends (whatever changed the run's files), removed when the run ends in order.
// Files are read from the run each time, so a run whose list changes while it goes is
// followed as it is.
class RunJournalWriter : public QObject {
    Q_OBJECT
public:
    // base: the run's settings and start; its files are the run's. warn: a journal that
    // cannot be written is said once, and the run goes on without it.
    RunJournalWriter(std::shared_ptr<HeldJournal> held, RunJournal base, const RunMachine& run,
                     std::function<void(const QString&)> warn, QObject* parent = nullptr);
    ~RunJournalWriter() override;

    // Writes the journal as the run stands now.
    void Write();
    // Stop was pressed: no file is converted from here on.
    void Stopping();
    // The program ends before the run (the system asked it to): the journal stays, to be
    // continued at the next start, even after the run has been stopped for that.
    void KeepForLater();
    // The run has ended in order, or the window of a run that never started has closed.
    void Finish();

    const RunJournal& Journal() const { return m_journal; }
    QString Path() const;

private:
    // Notes what stands under the output's name of a file just taken up.
    void NoteOutput(JournalFile& entry, const QString& output);
    // A file stopped for the program's end whose new output was kept cut short.
    void NotePartialOutput(JournalFile& entry, const QString& output) const;

    std::shared_ptr<HeldJournal> m_held;
    RunJournal m_journal;
    const RunMachine& m_run;
    std::function<void(const QString&)> m_warn;
    // The sources as the run found them: read once per file, and while it is under way.
    QHash<QString, std::pair<qint64, qint64>> m_stamps;
    // What stood under each source's output name when it was taken up (its inode, 0: nothing).
    QHash<QString, qint64> m_before;
    bool m_keep = false;
    bool m_warned = false;
};
