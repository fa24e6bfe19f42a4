/*
 * Turns a run's file records into counts, then into a summary line, its colour and an exit status;
 * the last three work only from the RunTally that TallyOf builds.
 */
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
        // A file never taken up before the run ended shares Skipped's count, so it still shows in
        // the total.
        case FileOutcome::Pending:
        case FileOutcome::Skipped:
            ++tally.skipped;
            break;
        case FileOutcome::Stopped:
            ++tally.stopped;
            break;
        }
    }
    return tally;
}

QString SummaryText(const RunTally& tally) {
    QString text = QStringLiteral("%1 converted, %2 failed, %3 skipped")
                       .arg(tally.converted)
                       .arg(tally.failed)
                       .arg(tally.skipped);
    if (tally.stopped > 0)
        text += QStringLiteral(", %1 stopped").arg(tally.stopped);
    return text;
}

LogColor SummaryColor(const RunTally& tally) {
    return tally.Clean() ? LogColor::Green : LogColor::Red;
}

int ExitStatusOf(const RunTally& tally, bool started) {
    // A run that never started, or has all four counts at 0, gives NothingRan before Clean is
    // asked.
    if (!started || tally.Total() == 0)
        return RunExit::NothingRan;
    return tally.Clean() ? RunExit::AllConverted : RunExit::SomeNotConverted;
}
