#pragma once

#include "jobs/OutputFolder.h"
#include "jobs/RunMachine.h"
#include "platform/ParallelFarm.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>

class DesktopNotifications;
class HeldJournal;
class RunJournalWriter;
class FileManager;
class LogPane;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class RunQueuePane;
class TaskbarProgress;

// The services a run window works with, handed over by whoever opens it.
struct RunServices {
    MessageBoxes* messageBoxes = nullptr;
    std::function<std::unique_ptr<MediaEncoder>()> encoderFactory;
    MediaDecoderFactory decoderFactory;
    TaskbarProgress* taskbar = nullptr;            // none: the task bar shows nothing
    DesktopNotifications* notifications = nullptr; // none: the end is not announced
    FileManager* fileManager = nullptr;            // none: no "Open output folder"
    // Keeps an unattended run's log where its starter finds it, once the run has ended...
    std::function<void(const QStringList&)> saveUnattendedLog;
    // ...or hands on each line as the log shows it (a log on standard output).
    std::function<void(const QString&)> passLogLine;
    // Files added to a run while it goes, from names of files and folders: what the main list
    // would take (the extension list and the probe), without the sources in `listed`. None:
    // the run's list cannot be changed (an unattended run).
    std::function<std::vector<RunFile>(QWidget* owner, const QStringList& names,
                                       const QSet<QString>& listed)>
        acceptFiles;
    // Asks which files to add; none: the desktop's open dialog.
    std::function<QStringList(QWidget* owner)> pickFiles;
    // Where each run keeps its journal while it goes (RunJournalStore); empty: it keeps none.
    QString journalFolder;
};

// Everything a run window needs, taken when the run is launched.
struct RunLaunch {
    RunServices services;
    // The run's settings; the window sets their kind, output folder and dropped files.
    RunSettings settings;
    std::vector<RunFile> files;
    int filesAtOnce = 1;
    // With hosts, the files are converted on those computers (filesAtOnce: their slots).
    FarmSettings farm;
    int stallLimitMs = 0; // a converter silent this long is stopped; 0: the encoder's own
    bool darkTheme = false;
    QColor darkTextColor; // the log's black under the dark theme
    // A resumed run's journal, its lock held: the run goes on in it.
    std::shared_ptr<HeldJournal> journal;
    QDateTime started;        // a resumed run's first start; otherwise now
    QStringList openingLines; // the log begins with them (the resumed run is named)
};

// The window of a run over the listed files: a conversion into the chosen container
// ("frm_Video") or the extraction of their audio in the chosen audio format ("frm_Audio").
// The run itself is a RunMachine; this window shows what it decides and passes the buttons on.
class RunWindow : public QDialog, public RunView {
    Q_OBJECT
public:
    RunWindow(QWidget* owner, RunKind kind, RunLaunch launch);
    ~RunWindow() override;

    // Set by the launch before the window is shown: empty, or a folder ending with '/'.
    void SetOutputFolder(const QString& folder) { m_outputFolder = AbsoluteOutputFolder(folder); }
    // Set by a command-line launch: named files that were not added, counted as skipped.
    void SetDroppedFiles(const QList<DroppedFile>& dropped) { m_droppedBeforeRun = dropped; }

    // Whether the window may be closed now (the run is over) and whether Stop can be pressed.
    bool CanClose() const;
    bool CanStop() const;

    RunMachine* Run() const { return m_run.get(); }

    // RunView
    void AddLog(const QString& text, LogColor color, bool bold) override;
    void SetCaption(const QString& text) override;
    void SetFileLabel(const QString& text) override;
    void SetBarPosition(int percent) override;
    void SetPercentText(const QString& text) override;
    void SetSizeText(const QString& text) override;
    void SetElapsedText(const QString& text) override;
    void SetRemainingText(const QString& text) override;
    void SetPauseCaption(const QString& text) override;
    void EnableStopAndPause(bool enabled) override;
    void HideStopAndPause() override;
    void EnableClose(bool enabled) override;
    MessageBoxes::Answer AskOverwrite(const MessageBoxes::Question& question) override;
    void Beep() override;
    void ErrorBeep() override;
    void SetTaskbarVisible(bool visible) override;
    void SetTaskbarProgress(int position, int maximum) override;
    void SetRunningFiles(const QList<RunningFile>& files) override;
    void RunOver(const RunTally& tally) override;
    void EndUnattended() override;

    // The program must end before the run has (a termination signal's deadline): an
    // unattended run's log is saved (or its last lines written) as it stands, with the blocks
    // still held back and the summary, the files not finished counted as skipped. Nothing
    // when the log has been saved already.
    void SaveLogBeforeTheEnd();

    // The program ends before the run (the system asks it to): the run's journal stays, to
    // be continued at the next start.
    void KeepJournalForLater();

public Q_SLOTS:
    // Every way of closing (Close, the title bar, Esc) ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ClearTaskbar();
    // Through the list's acceptance into the run; no names: the user is asked for them.
    void AddFiles(QStringList names);
    void OpenOutputFolder();
    // Keeps the lines where the unattended run's starter finds them, once.
    void KeepUnattendedLog(const QStringList& lines);
    void StartJournal(const RunSettings& settings);

    RunLaunch m_launch;
    QString m_outputFolder;
    QList<DroppedFile> m_droppedBeforeRun;

    QLabel* m_fileLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QLabel* m_sizeLabel = nullptr; // of the output written so far
    QLabel* m_remainingLabel = nullptr;
    // The files under way, when several are converted at once...
    QTreeWidget* m_runningList = nullptr;
    // ...or every file of a run whose list can be changed while it goes.
    RunQueuePane* m_queuePane = nullptr;
    LogPane* m_logPane = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    // Offered once a run has converted at least one file.
    QPushButton* m_openFolderButton = nullptr;

    // Ends after the encoders that hand it files and the run that it prepares.
    std::unique_ptr<ParallelFarm> m_farm;
    std::vector<std::unique_ptr<MediaEncoder>> m_encoders;
    std::unique_ptr<MediaDecoder> m_decoder;
    std::unique_ptr<RunMachine> m_run;
    std::unique_ptr<RunJournalWriter> m_journal;
    bool m_logKept = false;
};
