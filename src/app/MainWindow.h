#pragma once

#include "app/AppServices.h"
#include "cli/CommandLine.h"
#include "profiles/ListEstimate.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class CommandLineRun;
class FileListModel;
class FileListPane;
class InspectCommands;
class ListDocumentCommands;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class RunLauncher;
class SettingsCommands;
class SettingsPanel;

// The main window: the toolbar, the menus, the file list, the settings pages and the status
// line. It builds each subsystem's commands from the services and wires them to its controls.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppServices services, CommandLineStart start = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Paths another start of the program handed over: the window comes to the front and
    // adds them as soon as no other window of it is open (a run must not see its list change).
    void TakeHandedOverPaths(const QStringList& paths);
    // The system asks the program to end (SIGTERM, SIGINT, SIGHUP): a run under way stops
    // as Stop stops it, open windows close, then this window closes as its close box closes
    // it and the program ends with 128 + the signal's number.
    void EndForSystem(int signalNumber);
    // The session is ending: the settings are saved now.
    void SaveSettings();

    // The subsystems, for whoever drives the window without its controls (tests).
    FileListModel* Files() const;
    FileListPane& FileList() const { return *m_list; }
    SettingsCommands& Settings() const { return *m_settingsCommands; }
    RunLauncher& Launcher() const { return *m_launcher; }

Q_SIGNALS:
    // The first show's steps are done; tests and the command line wait for it.
    void FirstShown();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolbar();
    void CreateStatusLine();
    void CreateMenus();
    void CreateCommands();
    void ConnectCommands();
    void UseIconSize(int size);
    // The smallest size at which every control keeps the room it needs (the look's fonts
    // and frames decide it); called again whenever the look changes.
    void UpdateMinimumSize();
    // The same without a new layout pass: for after a pass, where asking again would never end.
    void FitMinimumSize();
    void EnableSelectionCommands(bool enabled);
    // The outputs of the listed files for the last job started here and the settings now.
    ListEstimate CurrentEstimate() const;
    void AddFiles();
    void AddHandedOverPaths();
    void ApplyLook();
    // The program's status when the system ends it.
    int EndStatus() const;
    void EndForSystemStep();

    AppServices m_services;
    CommandLineStart m_start;
    FileListPane* m_list = nullptr;
    SettingsPanel* m_settings = nullptr;
    SettingsCommands* m_settingsCommands = nullptr;
    ListDocumentCommands* m_documents = nullptr;
    RunLauncher* m_launcher = nullptr;
    CommandLineRun* m_commandLine = nullptr;
    InspectCommands* m_inspect = nullptr;
    std::unique_ptr<TaskbarProgress> m_taskbar;

    QWidget* m_toolbar = nullptr;
    QToolButton* m_convertButton = nullptr;
    QToolButton* m_commandButton = nullptr;
    QToolButton* m_extractButton = nullptr;
    QToolButton* m_burnButton = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_pasteButton = nullptr;
    QToolButton* m_previewButton = nullptr;
    QToolButton* m_propertiesButton = nullptr;
    QToolButton* m_removeButton = nullptr;
    QFrame* m_toolbarRule = nullptr;
    QWidget* m_statusLine = nullptr;
    QLabel* m_totalsLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_estimateLabel = nullptr;
    QMenu* m_listMenu = nullptr;

    QAction* m_newAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_convertAction = nullptr;
    QAction* m_commandAction = nullptr;
    QAction* m_extractAction = nullptr;
    QAction* m_burnAction = nullptr;
    QAction* m_watchAction = nullptr;
    QAction* m_defaultsAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_pasteAction = nullptr;
    QAction* m_selectAllAction = nullptr;
    QAction* m_effectsAction = nullptr;
    QAction* m_playAction = nullptr;
    QAction* m_previewAction = nullptr;
    QAction* m_propertiesAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_darkThemeAction = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_checkForUpdateAction = nullptr;
    QAction* m_aboutAction = nullptr;

    // One-shot timers let the window paint before anything slow starts.
    QTimer m_commandLineTimer;
    QTimer m_updateTimer;
    QTimer m_resumeTimer;
    QTimer m_handOverTimer;
    // The estimate follows the settings and the list once a burst of changes is over.
    QTimer m_estimateTimer;
    EstimatedJob m_estimatedJob = EstimatedJob::Conversion;
    QStringList m_handedOver;
    bool m_shown = false;
    QSize m_defaultSize;
    int m_systemEndSignal = 0;
    bool m_endedWatch = false; // a watch was told to end: the program ends with 0
};
