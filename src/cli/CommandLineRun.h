#pragma once

#include "cli/CommandLine.h"
#include "jobs/RunLauncher.h"

#include <QObject>
#include <QStringList>
#include <functional>

class FileListPane;
class ListDocumentCommands;
class MessageBoxes;
class QWidget;
class SettingsPanel;

// The work a command line gives, done once when the window has been shown: the files are
// added, then a conversion or an extraction starts, unattended or not.
class CommandLineRun : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QWidget* owner = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        QString programFolder;
        FileListPane* list = nullptr;
        ListDocumentCommands* documents = nullptr;
        SettingsPanel* settings = nullptr;
        RunLauncher* launcher = nullptr;
        QString journalFolder; // where a watch keeps its record beside the runs' journals
        std::function<int()> watchQuietSeconds;
    };

    CommandLineRun(Needs needs, CommandLineStart start);

    // What the run launcher takes from the command line for every run.
    static RunLauncher::StartMode LaunchMode(const CommandLineStart& start,
                                             const QString& programFolder,
                                             MessageBoxes* messageBoxes, QWidget* owner);
    // Whether there is command-line work at all (else the window may check for an update).
    bool HasWork() const;
    void Run();

    // Whether the program watches a folder (and ends with 0 when told to stop).
    bool Watching() const { return m_watching; }

private:
    // "--watch": the folder watched until the program is told to stop.
    void Watch();
    // Unattended, nobody can close a window that has nothing to do: it ends with a log.
    bool EndUnattended(const QString& reason);
    // The same for a reason nothing else has said yet: whoever started the run reads it on
    // standard error too, not only in the log.
    bool SayAndEndUnattended(const QString& reason);

    Needs m_needs;
    CommandLineStart m_start;
    bool m_watching = false;
};
