/*
 * Keeps one entry per listed file: expected and reached media time, and whether it ended and was
 * converted. The setters change one entry by index and ignore indexes out of range. Percent,
 * FinalPercent, FilePercent and RemainingSeconds sum over every entry, so Append, Remove and Move
 * must keep entries in the same order as the run's list.
 */
#include "jobs/RunProgress.h"

#include <algorithm>
#include <cmath>

RunProgress::RunProgress(std::vector<qint64> expected) {
    m_files.reserve(expected.size());
    for (const qint64 length : expected)
        m_files.push_back({std::max<qint64>(length, 0), 0, false, false});
}

bool RunProgress::Valid(int file) const {
    return file >= 0 && static_cast<std::size_t>(file) < m_files.size();
}

qint64 RunProgress::Counted(const File& file) {
    const qint64 reached = std::max<qint64>(file.reached, 0);
    return file.expected > 0 ? std::min(reached, file.expected) : reached;
}

void RunProgress::SetExpected(int file, qint64 microseconds) {
    if (Valid(file) && microseconds > 0)
        m_files[static_cast<std::size_t>(file)].expected = microseconds;
}

void RunProgress::SetReached(int file, qint64 microseconds) {
    if (Valid(file))
        m_files[static_cast<std::size_t>(file)].reached = microseconds;
}

void RunProgress::SetEnded(int file, bool converted) {
    if (!Valid(file))
        return;
    File& entry = m_files[static_cast<std::size_t>(file)];
    entry.ended = true;
    entry.converted = converted;
    if (converted)
        entry.reached = std::max(entry.reached, entry.expected);
}

void RunProgress::Append(qint64 expected) {
    m_files.push_back({std::max<qint64>(expected, 0), 0, false, false});
}

void RunProgress::Remove(int file) {
    if (Valid(file))
        m_files.erase(m_files.begin() + file);
}

void RunProgress::Move(int from, int to) {
    if (!Valid(from) || !Valid(to))
        return;
    const auto first = m_files.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

int RunProgress::Percent() const {
    qint64 total = 0;
    qint64 behind = 0;
    for (const File& file : m_files) {
        total += file.expected;
        if (file.converted)
            behind += file.expected;
        else if (!file.ended)
            behind += std::min(Counted(file), file.expected);
    }
    if (total <= 0)
        return -1;
    return static_cast<int>(behind * 100 / total);
}

int RunProgress::FinalPercent() const {
    const int byLength = Percent();
    if (byLength >= 0 || m_files.empty())
        return byLength;
    const auto converted = std::count_if(m_files.begin(), m_files.end(),
                                         [](const File& file) { return file.converted; });
    // With no length known, 2 converted files out of 3 give 66.
    return static_cast<int>(converted * 100 / static_cast<qint64>(m_files.size()));
}

int RunProgress::FilePercent(int file) const {
    if (!Valid(file))
        return -1;
    const File& entry = m_files[static_cast<std::size_t>(file)];
    if (entry.expected <= 0)
        return -1;
    return static_cast<int>(Counted(entry) * 100 / entry.expected);
}

std::optional<qint64> RunProgress::RemainingSeconds(qint64 elapsedSeconds) const {
    qint64 converted = 0;
    qint64 left = 0;
    for (const File& file : m_files) {
        converted += Counted(file);
        if (!file.ended)
            left += std::max<qint64>(file.expected - Counted(file), 0);
    }
    if (converted < 1)
        return std::nullopt;
    // Ended files still add their counted time to converted, so the pace includes them. For
    // example, 1800 s of media converted in 600 s, with 3600 s left, gives 1200 s.
    const double seconds = static_cast<double>(left) / static_cast<double>(converted) *
                           static_cast<double>(std::max<qint64>(elapsedSeconds, 0));
    return static_cast<qint64>(std::max(0.0, seconds));
}
