#pragma once

#include <QString>

struct FileTotals {
    qint64 TotalSize = 0;     // bytes
    qint64 TotalDuration = 0; // microseconds
};

// "Files: 3 (Size: 12 MB, Duration: 00:01:02)"
QString TotalsText(int fileCount, const FileTotals& totals);

// "Selected: 1 file, 5 MB" / "Selected: 3 files, 12 MB"
QString SelectionText(int selectedCount, qint64 selectedBytes);
