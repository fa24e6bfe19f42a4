#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The hidden names outputs are written under until they are whole, so that no stub or
// partial file ever carries an output's name, and the clean-up of those a killed run left.
//
// Every name given is first written down in a record of this object's own (in the record
// folder, held locked while the object lives), so that a clean-up removes only what a
// program that has ended gave out: a user's own ".rs-0badf00d.txt" is never taken for one.
// A run also holds a shared lock on every folder it writes into, and clears leftovers only
// in a folder nobody else holds (its lock taken alone).
class TemporaryOutputs {
public:
    // recordFolder: where the records are kept (made when missing).
    explicit TemporaryOutputs(QString recordFolder = DefaultRecordFolder());
    TemporaryOutputs(const TemporaryOutputs&) = delete;
    TemporaryOutputs& operator=(const TemporaryOutputs&) = delete;
    ~TemporaryOutputs();

    // Beside the run journals: ".../Reelsmith/temporaries/".
    static QString DefaultRecordFolder();

    // A new hidden name beside output: same folder (the final rename stays on one file
    // system), same extension (the converter picks the same container), and short (the
    // output's own name may already be as long as a name can be).
    QString NameFor(const QString& output);

    // Whether a file name is of the pattern NameFor gives.
    static bool IsTemporaryName(const QString& fileName);

    // The leftovers removed so far, for the log and tests.
    int Removed() const { return m_removed; }

private:
    void Claim(const QString& folder);
    // Removes from folder what the records of ended programs name there.
    void ClearLeftovers(const QString& folder);
    // Writes the name down before anything can be created under it; false when it cannot.
    bool Record(const QString& path);

    QString m_recordFolder;
    QString m_recordPath;
    int m_record = -1;            // our record, locked while we live
    QStringList m_given;          // the names given, to leave no record behind needlessly
    QHash<QString, int> m_claims; // folder -> its open descriptor holding the lock
    int m_removed = 0;
};

// Where a file would really be: its folder with symbolic links and ".." resolved, so two
// names of one place compare equal. A folder that does not exist keeps its absolute name.
QString ResolvedPath(const QString& path);
