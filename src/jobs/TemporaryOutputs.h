#pragma once

#include <QHash>
#include <QString>

// The hidden names outputs are written under until they are whole, so that no stub or
// partial file ever carries an output's name, and the clean-up of those a killed run left.
//
// A run holds a shared lock on every folder it writes into. A run that comes to a folder
// nobody else holds (its lock taken alone) removes the leftovers of the program's own pattern
// there first: a run still writing in that folder would hold the lock, so its files stay.
class TemporaryOutputs {
public:
    TemporaryOutputs() = default;
    TemporaryOutputs(const TemporaryOutputs&) = delete;
    TemporaryOutputs& operator=(const TemporaryOutputs&) = delete;
    ~TemporaryOutputs();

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

    QHash<QString, int> m_claims; // folder -> its open descriptor holding the lock
    int m_removed = 0;
};

// Where a file would really be: its folder with symbolic links and ".." resolved, so two
// names of one place compare equal. A folder that does not exist keeps its absolute name.
QString ResolvedPath(const QString& path);
