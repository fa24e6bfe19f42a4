/*
 * Builds the status-bar texts of the file list; sizes and durations are formatted by SizeToText
 * and DurationToText.
 */
#include "filelist/FileListTexts.h"

#include "common/TextFormat.h"

QString TotalsText(int fileCount, const FileTotals& totals) {
    return QStringLiteral("Files: ") + QString::number(fileCount) + QStringLiteral(" (Size: ") +
           SizeToText(totals.TotalSize) + QStringLiteral(", Duration: ") +
           DurationToText(totals.TotalDuration) + QStringLiteral(")");
}

QString SelectionText(int selectedCount, qint64 selectedBytes) {
    // Only a count of exactly one takes "file"; zero and two or more read "files".
    return QStringLiteral("Selected: ") + QString::number(selectedCount) +
           (selectedCount == 1 ? QStringLiteral(" file, ") : QStringLiteral(" files, ")) +
           SizeToText(selectedBytes);
}
