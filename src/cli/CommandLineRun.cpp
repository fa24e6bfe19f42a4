/*
 * Turns the command line into work once the window exists: a folder watch, a resumed run, paths
 * added to the list, or a conversion or extraction handed to the run launcher. Run tests the watch
 * form first, then resume, then parses a job. For a job it fills the list from a list document or
 * from the named files, reports every name left out on standard error, and lends those names to
 * the launcher only for the run it starts. LaunchMode builds the launcher's start mode;
 * EndUnattended and Watch use it to save the log and end the program with RunExit::NothingRan.
 */
#include "cli/CommandLineRun.h"

#include "cli/CommandLineJob.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListPane.h"
#include "filelist/ListDocumentCommands.h"
#include "jobs/RunLog.h"
#include "jobs/RunOutcome.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsStore.h"
#include "watch/WatchLaunch.h"
#include "watch/WatchWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <utility>

namespace {
// Whoever started the program learns of every named file that will not be converted.
void ReportDropped(const QList<DroppedFile>& dropped) {
    // One line per name, in the local encoding; the flush puts the lines out before the run goes
    // on.
    for (const DroppedFile& file : dropped)
        std::fprintf(stderr, "%s\n", DroppedFileLine(file).toLocal8Bit().constData());
    std::fflush(stderr);
}

// Saves an unattended run's log (in the log folder, else in the settings folder) and says
// what could not be written.
void SaveUnattendedLog(const QString& folder, MessageBoxes* messageBoxes, QWidget* owner,
                       const QStringList& lines) {
    // SaveRunLog gathers what it could not write instead of failing, and each problem becomes its
    // own error box owned by owner.
    QStringList problems;
    SaveRunLog(folder, SettingsFolder(), lines, &problems);
    for (const QString& problem : problems)
        messageBoxes->Show(owner, problem, QStringLiteral("Error"), MessageBoxes::Icon::Error);
}

} // namespace

// The owner is the QObject parent, so this object is deleted with the window.
CommandLineRun::CommandLineRun(Needs needs, CommandLineStart start)
    : QObject(needs.owner), m_needs(std::move(needs)), m_start(std::move(start)) {}

// A fresh mode on every call; the savers keep messageBoxes and owner as plain pointers, so both
// must outlive the mode.
RunLauncher::StartMode CommandLineRun::LaunchMode(const CommandLineStart& start,
                                                  const QString& programFolder,
                                                  MessageBoxes* messageBoxes, QWidget* owner) {
    RunLauncher::StartMode mode;
    mode.unattended = IsUnattended(start.arguments);
    mode.outputFolder = CommandLineOutputFolder(start.arguments);
    mode.optionsFile = start.optionsFile;
    // With "--log -" each line goes to standard output as it comes, and the saver writes the
    // finished log there as well; in the other branch passLogLine stays unset, which Watch relies
    // on.
    if (start.logFolder == StandardOutputLog) {
        mode.passLogLine = &WriteStandardOutputLogLine;
        mode.saveUnattendedLog = [](const QStringList& lines) {
            for (const QString& line : lines)
                WriteStandardOutputLogLine(line);
        };
    } else {
        // Without "--log" the log goes beside the program; the folder is copied into the saver.
        const QString folder = start.logFolder.isEmpty() ? programFolder : start.logFolder;
        mode.saveUnattendedLog = [folder, messageBoxes, owner](const QStringList& lines) {
            SaveUnattendedLog(folder, messageBoxes, owner, lines);
        };
    }
    // QCoreApplication::exit only makes the event loop return with status, so code after
    // endProgram still runs until control gets back to it.
    mode.endProgram = [](int status) { QCoreApplication::exit(status); };
    return mode;
}

// Same order as Run; the parse's process flag holds when parameter 2 is given, or when an add-only
// line names at least one existing path.
bool CommandLineRun::HasWork() const {
    return IsWatchRequest(m_start.arguments) || IsResumeRequest(m_start.arguments) ||
           ParseCommandLine(m_start.arguments).process;
}

// When not unattended nothing happens and false comes back, so the caller leaves the window open;
// otherwise the log is only the reason.
bool CommandLineRun::EndUnattended(const QString& reason) {
    if (!IsUnattended(m_start.arguments))
        return false;
    const RunLauncher::StartMode mode =
        LaunchMode(m_start, m_needs.programFolder, m_needs.messageBoxes, m_needs.owner);
    mode.saveUnattendedLog({reason});
    mode.endProgram(RunExit::NothingRan);
    return true;
}

// The error box comes before the one-line log, and only for an unattended run.
bool CommandLineRun::SayAndEndUnattended(const QString& reason) {
    if (!IsUnattended(m_start.arguments))
        return false;
    m_needs.messageBoxes->Show(m_needs.owner, reason, QStringLiteral("Error"),
                               MessageBoxes::Icon::Error);
    return EndUnattended(reason);
}

void CommandLineRun::Run() {
    // These two forms take the whole command line; the job parse below is never reached for them.
    if (IsWatchRequest(m_start.arguments)) {
        Watch();
        return;
    }
    if (IsResumeRequest(m_start.arguments)) {
        m_needs.launcher->ResumeInterruptedRun();
        return;
    }
    const CommandLineJob command = ParseCommandLine(m_start.arguments);
    // Neither parameter 2 nor any existing path to add: the window simply opens.
    if (!command.process)
        return;
    // The documents decide what the paths are (files, folders or list documents); nothing runs.
    if (command.addOnly) {
        m_needs.documents->AddGivenPaths(command.files);
        return;
    }
    QStringList names = command.files;
    // A list document's entries replace the names, since the parse left files empty for it; when
    // it cannot be read an unattended run ends, and an attended one just stops here.
    if (!command.listDocument.isEmpty() && !m_needs.documents->Read(command.listDocument, names)) {
        EndUnattended(QStringLiteral("Cannot open file \"%1\".").arg(command.listDocument));
        return;
    }
    // Only names read from a document go in this set; named files give an empty one.
    const QSet<QString> documentEntries = command.listDocument.isEmpty()
                                              ? QSet<QString>()
                                              : QSet<QString>(names.begin(), names.end());
    m_needs.list->Add(names, documentEntries);
    // The parse's drops come first, then those the list refused while adding, all reported
    // together.
    const QList<DroppedFile> dropped = command.dropped + m_needs.list->LastDropped();
    ReportDropped(dropped);
    // Tested after adding, so the files are in the list either way; attended, the window stays
    // open with them.
    if (command.job == CommandLineJob::Job::None) {
        SayAndEndUnattended(QStringLiteral("No job: the first parameter must be -v or -a."));
        return;
    }
    // With all named files missing the list is empty: unattended it ends with this reason,
    // attended the check falls through and the launcher is still called.
    if (m_needs.list->Files()->rowCount() == 0 &&
        SayAndEndUnattended(QStringLiteral("No files to convert.")))
        return;
    RunLauncher& launcher = *m_needs.launcher;
    const bool extract = command.job == CommandLineJob::Job::Extract;
    // Only the run the command line started counts them, even when none was started.
    launcher.SetDroppedBeforeRun(dropped);
    // An options file bypasses the settings check below: -v runs the file, -a is refused through
    // the launcher.
    if (!m_start.optionsFile.isEmpty()) {
        if (extract)
            launcher.RefuseRun(QStringLiteral("--options goes with -v, not with -a."));
        else
            launcher.RunOptionsFile();
        launcher.SetDroppedBeforeRun({});
        return;
    }
    const QString missing = m_needs.settings->MissingSettingText(extract);
    // Missing settings end only an unattended run, warning before the log; attended, the launcher
    // is called anyway.
    if (!missing.isEmpty() && command.unattended) {
        m_needs.messageBoxes->Show(m_needs.owner, missing, QStringLiteral("Warning"),
                                   MessageBoxes::Icon::Warning);
        EndUnattended(missing);
        launcher.SetDroppedBeforeRun({});
        return;
    }
    if (extract)
        launcher.Extract();
    else
        launcher.Convert();
    launcher.SetDroppedBeforeRun({});
}

void CommandLineRun::Watch() {
    // Assumes IsWatchRequest holds; the mode supplies the log handling and endProgram for every
    // outcome.
    const WatchRequest request = ReadWatchRequest(m_start.arguments);
    const RunLauncher::StartMode mode =
        LaunchMode(m_start, m_needs.programFolder, m_needs.messageBoxes, m_needs.owner);
    // Every refusal shows an error box, even attended, and ends the program with NothingRan.
    auto refuse = [this, &mode](const QString& reason) {
        m_needs.messageBoxes->Show(m_needs.owner, reason, QStringLiteral("Error"),
                                   MessageBoxes::Icon::Error);
        mode.endProgram(RunExit::NothingRan);
    };
    if (!QFileInfo(request.folder).isDir()) {
        refuse(QStringLiteral("The folder to watch does not exist: %1").arg(request.folder));
        return;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(request.outputFolder)) {
        refuse(QStringLiteral("Cannot create the output folder %1.").arg(request.outputFolder));
        return;
    }
    // Unlike Run, missing settings refuse a watch whether or not anyone is there.
    const QString missing = m_needs.settings->MissingSettingText(request.extractAudio);
    if (!missing.isEmpty()) {
        refuse(missing);
        return;
    }
    // The record goes beside the runs' journals.
    const QString stateFolder = m_needs.journalFolder.isEmpty()
                                    ? SettingsFolder()
                                    : QFileInfo(m_needs.journalFolder).absolutePath();
    // The record's folder is the one holding journalFolder (for "/data/r/journals" it is
    // "/data/r"), else the settings folder; the quiet time comes from the callback when one is
    // given, else from the stored default.
    WatchSettings settings =
        WatchSettingsFor(*m_needs.launcher,
                         {request.folder, request.outputFolder, request.extractAudio}, stateFolder,
                         m_needs.watchQuietSeconds ? m_needs.watchQuietSeconds()
                                                   : StoredSettings::DefaultWatchQuietSeconds);

    // Set before Start and never cleared, so it stays true even when the watch fails to start.
    m_watching = true;
    // Exactly one way to write the log reaches the window: with "--log -" the line passer and no
    // saver, otherwise no passer and the saver.
    WatchWindow window(m_needs.owner, std::move(settings), mode.passLogLine,
                       mode.passLogLine ? WatchWindow::LogSaver() : mode.saveUnattendedLog);
    if (!window.Start()) {
        mode.endProgram(RunExit::NothingRan);
        return;
    }
    // When exec returns the watch is over and the program ends with 0.
    window.exec();
    mode.endProgram(0);
}
