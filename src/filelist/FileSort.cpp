/*
 * Orders the file list's rows by a sort column and direction. Name and Source compare upper-cased
 * captions by code, while Duration and Size compare numbers parsed from the row's sub-items.
 * SortOrder works out each row's key once and stable-sorts row indexes, so the rows themselves are
 * never moved.
 */
#include "filelist/FileSort.h"

#include <algorithm>
#include <numeric>

namespace {
int CompareNumbers(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// After upper-casing, a plain comparison by code is the same as one that ignores ASCII case.
int CompareNames(const QString& upperA, const QString& upperB) {
    return upperA.compare(upperB, Qt::CaseSensitive);
}
} // namespace

int CompareRows(const FileRow& a, const FileRow& b, int column) {
    switch (column) {
    case ColumnDuration:
        return CompareNumbers(a.durationUs(), b.durationUs());
    case ColumnSize:
        return CompareNumbers(a.sizeBytes(), b.sizeBytes());
    default:
        return CompareNames(a.caption.toUpper(), b.caption.toUpper());
    }
}

void FileSortState::ColumnClicked(int column) {
    // From Name ascending, a click on Name gives Name descending, and a click on Size gives Size
    // ascending.
    SortDescending = (column == SortColumn) ? !SortDescending : false;
    SortColumn = column;
}

std::vector<int> SortOrder(const std::vector<FileRow>& rows, const FileSortState& state) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = state.SortDescending;
    // Descending reverses the test, not the sort. Equal keys still compare as not-before, so
    // stable_sort keeps their list order in both directions.
    auto before = [descending](int comparison) {
        return descending ? comparison > 0 : comparison < 0;
    };
    if (state.SortColumn == ColumnName || state.SortColumn == ColumnSource) {
        // Upper-case every caption once, not twice per comparison.
        std::vector<QString> keys;
        keys.reserve(rows.size());
        for (const auto& row : rows)
            keys.push_back(row.caption.toUpper());
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return before(
                CompareNames(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]));
        });
    } else {
        std::vector<qint64> keys;
        keys.reserve(rows.size());
        for (const auto& row : rows)
            keys.push_back(state.SortColumn == ColumnDuration ? row.durationUs() : row.sizeBytes());
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return before(CompareNumbers(keys[static_cast<std::size_t>(a)],
                                         keys[static_cast<std::size_t>(b)]));
        });
    }
    return order;
}
