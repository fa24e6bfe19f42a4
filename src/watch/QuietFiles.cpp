/*
 * Tracks files by path, keeping the last size and modification time seen and when that state
 * began, plus a list in first-appearance order. Seen restarts the quiet time on any change, and
 * Gone drops the file. TakeReady removes and returns the files that have been quiet for m_quietMs.
 * NextReadyInMs tells the caller when to look again.
 */
#include "watch/QuietFiles.h"

#include <algorithm>

void QuietFiles::Seen(const QString& path, qint64 size, qint64 modifiedMs, qint64 nowMs) {
    const auto found = m_files.find(path);
    if (found == m_files.end()) {
        m_files.insert(path, Look{size, modifiedMs, nowMs});
        m_order.append(path);
        return;
    }
    // An unchanged look keeps the old quietSinceMs, so the quiet time keeps counting; any change
    // restarts it from nowMs.
    if (found->size != size || found->modifiedMs != modifiedMs)
        *found = Look{size, modifiedMs, nowMs};
}

void QuietFiles::Gone(const QString& path) {
    if (m_files.remove(path) > 0)
        m_order.removeOne(path);
}

QStringList QuietFiles::TakeReady(qint64 nowMs) {
    QStringList ready;
    QStringList waiting;
    for (const QString& path : std::as_const(m_order)) {
        // With m_quietMs 30000, a file last changed at 1000 is ready from nowMs 31000 onwards.
        if (nowMs - m_files.value(path).quietSinceMs >= m_quietMs) {
            ready.append(path);
            m_files.remove(path);
        } else {
            waiting.append(path);
        }
    }
    // Waiting files keep their first-appearance order.
    m_order = waiting;
    return ready;
}

qint64 QuietFiles::NextReadyInMs(qint64 nowMs) const {
    qint64 next = -1;
    for (const Look& look : m_files) {
        // An overdue file gives 0, not a negative value.
        const qint64 left = std::max<qint64>(0, look.quietSinceMs + m_quietMs - nowMs);
        next = next < 0 ? left : std::min(next, left);
    }
    return next;
}
