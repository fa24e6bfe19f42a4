#include "jobs/RunOutcome.h"

RunTally TallyOf(const std::vector<FileRecord>& records, int droppedCount) {
    RunTally tally;
    tally.skipped = droppedCount;
    for (const FileRecord& record : records) {
        switch (record.outcome) {
        case FileOutcome::Converted:
            ++tally.converted;
            break;
        case FileOutcome::Failed:
            ++tally.failed;
            break;
        case FileOutcome::Pending:
        case FileOutcome::Skipped:
        case FileOutcome::Stopped:
            ++tally.skipped;
            break;
        }
    }
    return tally;
}

QString SummaryText(const RunTally& tally) {
    return QStringLiteral("%1 converted, %2 failed, %3 skipped")
        .arg(tally.converted)
        .arg(tally.failed)
        .arg(tally.skipped);
}

LogColor SummaryColor(const RunTally& tally) {
    return tally.Clean() ? LogColor::Green : LogColor::Red;
}

int ExitStatusOf(const RunTally& tally, bool started) {
    if (!started || tally.Total() == 0)
        return RunExit::NothingRan;
    return tally.Clean() ? RunExit::AllConverted : RunExit::SomeNotConverted;
}
