#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Files on their way into a watched folder: a file is taken only once neither its size nor
// its modification time has changed for the quiet time, so a file still being copied,
// downloaded or recorded is never converted half written, however long it keeps growing.
// Times are milliseconds of a monotonic clock.
class QuietFiles {
public:
    explicit QuietFiles(qint64 quietMs) : m_quietMs(quietMs) {}

    // What a look at the file found. A file seen for the first time, or changed since the
    // last look, starts its quiet time again.
    void Seen(const QString& path, qint64 size, qint64 modifiedMs, qint64 nowMs);
    // The file went away (removed or renamed) before it was taken.
    void Gone(const QString& path);

    // The files quiet for long enough, in the order they first appeared; they are no longer
    // tracked.
    QStringList TakeReady(qint64 nowMs);

    // The files still waiting, to look at again.
    QStringList Waiting() const { return m_order; }
    bool IsWaiting(const QString& path) const { return m_files.contains(path); }
    // Milliseconds until the earliest waiting file could be ready if it stays as it is; -1
    // when none waits.
    qint64 NextReadyInMs(qint64 nowMs) const;

private:
    struct Look {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        qint64 quietSinceMs = 0;
    };
    qint64 m_quietMs;
    QHash<QString, Look> m_files;
    QStringList m_order;
};
