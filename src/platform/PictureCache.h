#pragma once

#include "platform/StreamTime.h"

#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>

// Decoded pictures kept by their time within a memory budget, each linked to the picture
// decoded just before it in the same run. A link proves that no picture lies between the
// two, so stepping along linked pictures needs no decoding. Picture owns what it holds; the
// cache frees a picture by destroying it.
template <typename Picture>
class PictureCache {
public:
    explicit PictureCache(qint64 budget) : m_budget(budget) {}

    void SetBudget(qint64 bytes) { m_budget = bytes; }

    // Keeps picture as the one at time, in place of one kept there before (whose link to the
    // picture before it stays unless previous is known).
    void Put(int64_t time, int64_t previous, Picture picture, qint64 bytes) {
        auto it = m_entries.find(time);
        if (it != m_entries.end()) {
            m_bytes -= it->second.bytes;
            it->second.picture = std::move(picture);
            it->second.bytes = bytes;
            if (previous != NoStreamTime)
                it->second.previous = previous;
        } else {
            m_entries.emplace(time, Entry{std::move(picture), previous, NoStreamTime, bytes});
        }
        m_bytes += bytes;
        if (previous != NoStreamTime) {
            const auto before = m_entries.find(previous);
            if (before != m_entries.end())
                before->second.next = time;
        }
    }

    // Drops pictures until the budget and keep (a number of pictures) are met, the one
    // farthest from anchor first (from the start when anchor is unknown). The last picture
    // always stays.
    void Evict(int64_t anchor, std::size_t keep) {
        while (m_entries.size() > 1 && (m_bytes > m_budget || m_entries.size() > keep)) {
            const auto first = m_entries.begin();
            const auto last = std::prev(m_entries.end());
            const bool dropFirst =
                anchor == NoStreamTime || (anchor - first->first) >= (last->first - anchor);
            const auto victim = dropFirst ? first : last;
            m_bytes -= victim->second.bytes;
            m_entries.erase(victim);
        }
    }

    void Clear() {
        m_entries.clear();
        m_bytes = 0;
    }

    bool Contains(int64_t time) const { return m_entries.count(time) != 0; }
    // nullptr when there is none at time.
    const Picture* Find(int64_t time) const {
        const auto it = m_entries.find(time);
        return it != m_entries.end() ? &it->second.picture : nullptr;
    }

    // The kept picture known to come right after (before) the one at time; NoStreamTime when
    // there is none.
    int64_t Next(int64_t time) const {
        const auto self = m_entries.find(time);
        if (self != m_entries.end() && self->second.next != NoStreamTime &&
            Contains(self->second.next))
            return self->second.next;
        const auto after = m_entries.upper_bound(time);
        if (after != m_entries.end() && after->second.previous == time)
            return after->first;
        return NoStreamTime;
    }
    int64_t Previous(int64_t time) const {
        const auto self = m_entries.find(time);
        if (self != m_entries.end() && self->second.previous != NoStreamTime &&
            Contains(self->second.previous))
            return self->second.previous;
        auto before = m_entries.lower_bound(time);
        if (before != m_entries.begin()) {
            --before;
            if (before->second.next == time)
                return before->first;
        }
        return NoStreamTime;
    }

private:
    struct Entry {
        Picture picture;
        int64_t previous; // time of the picture just before it, when known
        int64_t next;     // time of the picture just after it, when known
        qint64 bytes = 0;
    };

    std::map<int64_t, Entry> m_entries;
    qint64 m_bytes = 0;
    qint64 m_budget;
};
