#pragma once

#include "jobs/RunJournal.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

// The folder of the run journals, ending with '/': under $APPDATA when it is set (as the
// settings are), else $XDG_STATE_HOME/Reelsmith/runs/ (~/.local/state when that is unset).
// It is not created here.
QString RunJournalFolder();

// One run's journal file and the lock its program holds on it while the run goes: a program
// that finds the journal learns that its run is not interrupted, and never takes it up. A
// program that ended without letting go (a crash, a kill, a power cut) leaves a lock that the
// next one may take. The folder is held too (shared), so that the temporary files of saves cut
// short are cleared only when no program is saving there.
class HeldJournal {
public:
    // A new journal's name in folder (made when missing), its lock taken; none with the reason.
    static std::unique_ptr<HeldJournal> Create(const QString& folder, QString* error);
    // The journal at path, when its lock can be taken now.
    static std::unique_ptr<HeldJournal> Take(const QString& path);

    HeldJournal(const HeldJournal&) = delete;
    HeldJournal& operator=(const HeldJournal&) = delete;
    // The lock is let go; the journal stays, for the run to be continued.
    ~HeldJournal();

    const QString& Path() const { return m_path; }
    // Replaces the journal as one step (SaveFileSafely).
    bool Save(const RunJournal& journal, QString* error = nullptr);
    // The run needs no journal any more: the file and its lock go.
    void Remove();

private:
    HeldJournal(QString path, std::unique_ptr<QLockFile> lock);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    int m_folder = -1; // the folder's descriptor, holding its shared lock
};

// The latest run that did not end in order, its journal held from here on.
struct InterruptedRun {
    std::unique_ptr<HeldJournal> held; // none: nothing to resume
    RunJournal journal;
    // A line for every journal that could not be read; each was set aside under the name
    // of the journal with ".damaged" added.
    QStringList setAside;
    // When none is interrupted: the latest journal of a run another program is still on,
    // and that program's process id.
    QString busyJournal;
    qint64 busyProcess = 0;
};
// Journals whose files were all converted are removed on the way, and so are the temporary
// files of saves a killed program left, when no other program holds the folder. The files that were
// under way are settled first (SettleFilesUnderWay).
InterruptedRun FindInterruptedRun(const QString& folder);

// A file under way when the program ended whose output had been put in place (a new file
// stands under its name) was converted, though the journal could not say so any more. When
// the run was stopping, such an output was kept cut short instead: it is the file's partial
// output, and the file is converted again.
void SettleFilesUnderWay(RunJournal& journal);

// The inode of a file, 0 when there is none.
qint64 InodeOf(const QString& path);

// Removes the outputs the interrupted run left cut short under their final names (files it
// will convert again), each only while it is as the run left it: a line for each removed.
QStringList RemovePartialOutputs(const RunJournal& journal);
