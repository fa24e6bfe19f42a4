#pragma once

#include "filelist/FileRow.h"

#include <vector>

enum FileColumn : int { ColumnName = 0, ColumnDuration = 1, ColumnSize = 2, ColumnSource = 3 };
constexpr int FileColumnCount = 4;

// Order of row a relative to row b for the given column, ascending: negative puts a first.
// "Name" and "Source" both order by the file name, upper-cased by the locale's rules.
int CompareRows(const FileRow& a, const FileRow& b, int column);

// The list's sort state. It starts as "Name" ascending, so the first click on "Name"
// turns the order round.
struct FileSortState {
    int SortColumn = ColumnName;
    bool SortDescending = false;

    // A header click: the same column flips the direction, another starts ascending.
    void ColumnClicked(int column);
};

// The new order of the rows as indexes into rows; equal keys keep their relative order.
std::vector<int> SortOrder(const std::vector<FileRow>& rows, const FileSortState& state);
