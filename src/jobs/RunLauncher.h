#pragma once

#include "filelist/DroppedFile.h"
#include "filelist/FileRow.h"
#include "jobs/RunWindow.h"
#include "profiles/OptionBuilder.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FileListModel;
struct InterruptedRun;
class SettingsPanel;
struct FarmHost;

// Convert, Extract audio and FFMPEG command: the checks before a run, the option text, and
// the run window over the list's files.
class RunLauncher : public QObject {
    Q_OBJECT
public:
    // How the program was started, taken once: the command line's answers for every run.
    struct StartMode {
        bool unattended = false;
        QString outputFolder; // the command line's output folder; empty: none
        QString optionsFile;  // "--options": a -v run goes through the text in it as typed
        // An unattended run's log: each line handed on at once (standard output), else the
        // whole log saved at the end.
        std::function<void(const QString&)> passLogLine;
        std::function<void(const QStringList&)> saveUnattendedLog;
        // Ends an unattended program with this status.
        std::function<void(int)> endProgram;
    };

    struct Needs {
        RunServices services; // without the unattended log, which StartMode gives
        QString programFolder;
        SettingsPanel* settings = nullptr;
        FileListModel* files = nullptr;
        // Opens the Add Files window (when the list is empty at a launch).
        std::function<void()> addFiles;
        // The task bar entry's progress, once the window has one.
        std::function<TaskbarProgress*()> taskbar;
        std::function<QString(QWidget* owner, const QString& title)> pickFolder;
        // Whether ffmpeg takes a typed text: empty, or its reason; none: no check.
        std::function<QString(const QString& options, const QString& extension)> checkOptions;
        // What the settings file keeps beside the pages.
        std::function<int()> stallSeconds;
        std::function<QString()> remoteProgram;
        // The settings as they would be saved, into another file (a farm run's snapshot).
        std::function<bool(const QString& path, QString* error)> saveSettingsCopy;
        // Saves the settings: a command line started during the run sees what it was
        // started with.
        std::function<void()> saveSettings;
        std::function<bool()> darkTheme;
        std::function<QColor()> darkTextColor;
    };

    RunLauncher(Needs needs, StartMode mode, QWidget* owner);

    void Convert();
    void Extract();
    void TypedCommand();
    // A -v run of the command line with "--options FILE": the text in FILE as if typed.
    void RunOptionsFile();
    // A problem that keeps a run from starting: said, and the end of an unattended run.
    void RefuseRun(const QString& problem);
    // Files the command line named that were not added; the next run counts them.
    void SetDroppedBeforeRun(QList<DroppedFile> dropped) { m_droppedBeforeRun = dropped; }

    // At a start with a window: the latest interrupted run is offered once; Yes continues
    // it, No forgets it. False when there was none to offer.
    bool OfferInterruptedRun();
    // "--resume": the latest interrupted run goes on without a question. When there is none
    // (or another program is still on it) the reason is said, and an unattended program
    // ends with RunExit::NothingRan.
    void ResumeInterruptedRun();

    // Builds the option text from the settings pages, for a conversion or an extraction.
    void BuildOptions(bool extractAudio);
    // The option text of the last run and the text for one of its files: fitted to that
    // source when the text was built from the settings, the text itself when it was typed.
    const QString& Options() const { return m_options; }
    QString OptionsFor(const SourceFacts& source) const;
    // One listed file of the last run as the run takes it: its options and, where it
    // differs from the run's, its output extension.
    RunFile FileFor(const FileRow& row) const;

    // A watched folder's runs: a run's launch from the settings as they are now, without
    // files, the option text built for a conversion or an extraction.
    RunLaunch WatchLaunch(bool extractAudio);
    // A file that appeared in a watched folder, probed as adding it to the list would, as
    // the watch's runs take it; nothing, with the reason, when it cannot be opened.
    std::optional<RunFile> ListedFile(const QString& path, QString& reason) const;
    const StartMode& Mode() const { return m_mode; }

Q_SIGNALS:
    // A run's window opens: the launch went through every question and check. A launch
    // cancelled or refused on the way says nothing.
    void RunStarted(RunKind kind, bool typedOptions);

private:
    bool EnsureFiles();
    // The output folder of a run: empty (next to each source) or a folder ending with '/'.
    // False when the launch ends here.
    bool SettleOutputFolder(bool commandLineFolder, QString& folder);
    bool ReadComputers(QList<FarmHost>& hosts);
    // A typed text is tried once before any file (and any question about the outputs):
    // false, after saying ffmpeg's reason, when ffmpeg does not take it.
    bool TypedOptionsAccepted();
    void StartRun(bool extractAudio, const QString& folder);
    // What the settings pages give every run: the option text, the extension, the priority,
    // the tracks and dates, files at once and the stall limit.
    void FillRunSettings(RunLaunch& launch, bool extractAudio) const;
    // The run's encoders measure and correct each file's loudness when its settings ask.
    static void MeasureLoudness(RunLaunch& launch, bool extractAudio);
    // Files added to a run under way, as the list would take them, fitted like the others.
    // fit: how the run takes each accepted row.
    std::vector<RunFile> AcceptFiles(QWidget* owner, const QStringList& names,
                                     const QSet<QString>& listed,
                                     const std::function<RunFile(const FileRow&)>& fit) const;
    // Runs with a window take files while they go; an unattended run keeps its list.
    void AcceptFilesWhileRunning(RunLaunch& launch, std::function<RunFile(const FileRow&)> fit);
    // What every run's launch takes from the program: services, log passing, theme.
    RunLaunch BaseLaunch() const;
    // The journals that could not be read are said; none without a journal folder.
    InterruptedRun FindInterrupted();
    // The run window over what the interrupted run had not converted.
    void ContinueRun(InterruptedRun found);

    Needs m_needs;
    StartMode m_mode;
    QWidget* m_owner;
    QString m_options;
    // What the option text was built from; none for a typed command.
    std::shared_ptr<const ConversionSnapshot> m_builtSnapshot;
    bool m_builtForAudio = false;
    QList<DroppedFile> m_droppedBeforeRun;
};
