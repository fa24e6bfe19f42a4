// The launcher's part in continuing a run that did not end in order.
#include "common/MessageBoxes.h"
#include "jobs/RunJournalStore.h"
#include "jobs/RunLauncher.h"
#include "profiles/Catalogue.h"
#include "settings/SettingsPanel.h"

#include <utility>

InterruptedRun RunLauncher::FindInterrupted() {
    if (m_needs.services.journalFolder.isEmpty())
        return {};
    InterruptedRun found = FindInterruptedRun(m_needs.services.journalFolder);
    for (const QString& line : found.setAside)
        m_needs.services.messageBoxes->Show(m_owner, line, QStringLiteral("Warning"),
                                            MessageBoxes::Icon::Warning);
    return found;
}

bool RunLauncher::OfferInterruptedRun() {
    InterruptedRun found = FindInterrupted();
    if (!found.held)
        return false;
    if (!m_needs.services.messageBoxes->AskYesNo(
            m_owner, InterruptedRunQuestion(RestOf(found.journal)), QStringLiteral("Confirm"),
            MessageBoxes::Icon::Question)) {
        found.held->Remove();
        return true;
    }
    ContinueRun(std::move(found));
    return true;
}

void RunLauncher::ResumeInterruptedRun() {
    InterruptedRun found = FindInterrupted();
    if (found.held) {
        ContinueRun(std::move(found));
        return;
    }
    if (found.busyJournal.isEmpty()) {
        RefuseRun(QStringLiteral("There is no interrupted run to resume."));
        return;
    }
    RefuseRun(QStringLiteral("The last run is still going on in another Reelsmith program "
                             "(process %1): its journal \"%2\" is in use. There is nothing to "
                             "resume.")
                  .arg(QString::number(found.busyProcess), found.busyJournal));
}

void RunLauncher::ContinueRun(InterruptedRun found) {
    const RunJournal& journal = found.journal;
    JournalRest rest = RestOf(journal);
    RunLaunch launch = BaseLaunch();
    RunSettings& settings = launch.settings;
    settings.options = journal.settings.options;
    settings.extension = journal.settings.extension;
    settings.priorityPosition = journal.settings.priorityPosition;
    settings.typedOptions = journal.settings.typedOptions;
    settings.keepTracks = journal.settings.keepTracks;
    settings.keepDates = journal.settings.keepDates;
    settings.loudness = journal.settings.loudness;
    MeasureLoudness(launch, journal.settings.kind == RunKind::Audio);
    launch.openingLines.append(ResumingLine(journal, rest));
    launch.openingLines.append(RemovePartialOutputs(journal));
    launch.filesAtOnce = journal.filesAtOnce;
    launch.stallLimitMs = journal.stallLimitMs;
    if (journal.farm) {
        // The computers may not be there any more: the rest is converted here, as many at
        // once as the settings say for this computer. Each file still has its own options.
        launch.filesAtOnce = Catalogue::ThreadCount(m_needs.settings->ThreadsText());
        launch.openingLines.append(
            QStringLiteral("The run was converted on other computers; it goes on on this "
                           "computer."));
    }
    launch.files = std::move(rest.files);
    launch.journal = std::move(found.held);
    launch.started = journal.started;
    // Files added to the continued run take the run's own options as the journal keeps them
    // (an empty text): the settings pages may have changed since.
    AcceptFilesWhileRunning(launch, [](const FileRow& row) {
        return RunFile{row.caption, row.path(), QString(), row.durationUs()};
    });
    Q_EMIT RunStarted(journal.settings.kind, journal.settings.typedOptions);
    RunWindow run(m_owner, journal.settings.kind, std::move(launch));
    run.SetOutputFolder(journal.settings.outputPath);
    run.exec();
}
