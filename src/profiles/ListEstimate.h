#pragma once

#include "filelist/FileRow.h"
#include "profiles/OptionBuilder.h"

#include <QString>
#include <optional>
#include <vector>

// The job whose outputs an estimate is for: the one that really started last.
enum class EstimatedJob { Conversion, AudioExtraction, TypedCommand };

// The outputs of the listed files, estimated before the run from what the rows hold.
struct ListEstimate {
    qint64 bytes = 0; // the outputs that could be estimated, together
    // An unknown length or source, or a rate the text keeps that nobody knows.
    int unknownFiles = 0;
    int knownFiles = 0;
    // False for a typed command (or settings a run would refuse): its outputs are unknown.
    bool optionsKnown = true;
};

// The outputs of rows converted (or extracted) with settings: each row's option text and
// extension as the run fits them to its source. The text is built once for sources alike.
ListEstimate EstimateList(const std::vector<FileRow>& rows, EstimatedJob job,
                          const ConversionSnapshot& settings);

// The least the outputs take: none when not one could be estimated.
std::optional<qint64> LeastOutputBytes(const ListEstimate& estimate);

// "Estimated output: 4.20 GB", "Estimated output: at least 1.20 GB" when some outputs could
// not be estimated, "Estimated output: unknown" when none could; empty for an empty list.
QString EstimateText(const ListEstimate& estimate);
