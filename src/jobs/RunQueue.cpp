/*
 * Applies the user's list changes to the run's records and to its RunProgress in the same order,
 * so an index names the same file in both; only files from Next() on are touched.
 */
#include "jobs/RunQueue.h"

#include <algorithm>
#include <utility>

void RunQueue::Add(std::vector<RunFile> files) {
    m_records.reserve(m_records.size() + files.size());
    for (RunFile& file : files) {
        m_progress.Append(file.duration);
        m_records.push_back({std::move(file), FileOutcome::Pending, QString(), {}});
    }
}

bool RunQueue::Remove(int file) {
    if (!Waiting(file))
        return false;
    m_records.erase(m_records.begin() + file);
    m_progress.Remove(file);
    return true;
}

bool RunQueue::Move(int file, int to) {
    // Both places must hold waiting files, so a move never crosses into the files already taken
    // up.
    if (!Waiting(file) || !Waiting(to))
        return false;
    const auto first = m_records.begin();
    if (file < to)
        std::rotate(first + file, first + file + 1, first + to + 1);
    else
        std::rotate(first + to, first + file, first + file + 1);
    m_progress.Move(file, to);
    return true;
}
