#pragma once

#include "common/LogColor.h"
#include "filelist/DroppedFile.h"

#include <QString>
#include <optional>
#include <vector>

struct RunFile {
    QString caption;             // file name
    QString path;                // full source path
    QString options = QString(); // this file's converter option text; empty: the run's
    qint64 duration = 0;         // microseconds as listed; 0 when unknown
    // This file's output extension, when it is not the run's (a copied stream's file type).
    std::optional<QString> extension = std::nullopt;
    bool copiesAudio = false; // its audio is copied as it is, not encoded
    // Where its output goes when that is not the run's folder and the file's own name: a
    // name of its own beside another file of the run with the same name ("clip (2).mp4"),
    // or a watched sub-folder's place under the output folder. Absolute.
    std::optional<QString> output = std::nullopt;
};

enum class FileOutcome {
    Pending,   // not taken up (yet); a run that ends leaves it counted as skipped
    Converted, // its output was written, is not empty and stands under its final name
    Failed,
    Skipped, // missing source, refused overwrite
    Stopped, // under way when the user stopped the run
};

struct LogLine {
    QString text;
    LogColor color = LogColor::Black;
    bool bold = false;
};

// One listed file's part of a run: how it ended and its block of the log, kept together so
// a file's block can be released whole, in list order, whichever file finishes first.
struct FileRecord {
    RunFile file;
    FileOutcome outcome = FileOutcome::Pending;
    QString output; // the output under its final name, once converted
    std::vector<LogLine> block;
    std::size_t shown = 0; // lines of the block already in the log
};

struct RunTally {
    int converted = 0;
    int failed = 0;
    int skipped = 0;
    int stopped = 0; // under way when the user stopped the run

    bool Clean() const { return failed == 0 && skipped == 0 && stopped == 0; }
    int Total() const { return converted + failed + skipped + stopped; }
};

// Every listed file counted by its outcome; files never taken up and the files dropped
// before the run count as skipped.
RunTally TallyOf(const std::vector<FileRecord>& records, int droppedCount);

// "N converted, N failed, N skipped", then ", N stopped" when Stop cut files short.
QString SummaryText(const RunTally& tally);

// Green for a clean run, red otherwise.
LogColor SummaryColor(const RunTally& tally);

// Exit statuses of an unattended run, for the script that started it.
namespace RunExit {
constexpr int AllConverted = 0;
constexpr int SomeNotConverted = 1;
constexpr int NothingRan = 2; // no file to convert, or the converter could not be loaded
} // namespace RunExit

// started: the converter was loaded and the files were taken up.
int ExitStatusOf(const RunTally& tally, bool started);
