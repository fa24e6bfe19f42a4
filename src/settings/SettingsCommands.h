#pragma once

#include "filelist/AddFilesBrowser.h"
#include "settings/SettingsStore.h"

#include <QObject>
#include <QSize>
#include <functional>

class FileListPane;
class MessageBoxes;
class QAction;
class QWidget;
class SettingsPanel;

// Reading and writing reelsmith.ini for the main window: its size and state, the list's
// columns, the menu's check marks, the settings pages and what the file keeps beside them.
class SettingsCommands : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QWidget* window = nullptr;
        SettingsPanel* settings = nullptr;
        FileListPane* list = nullptr;
        QAction* darkTheme = nullptr;
        QAction* checkForUpdate = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        QSize defaultSize;
        // Sets the look the dark theme's check mark asks for.
        std::function<void()> applyLook;
    };

    explicit SettingsCommands(Needs needs);

    void Load();
    // False (after saying so) when the file could not be written, or could not be read and
    // is kept as it is; the old file then stays.
    bool Save();
    // The settings as Save would write them, into another file (a farm run's snapshot).
    bool SaveCopy(const QString& path, QString* error) const;
    // File > "Restore default settings".
    void RestoreDefaults();

    AddFilesMemory& AddFiles() { return m_addFiles; }
    const QString& RemoteProgram() const { return m_remoteProgram; }
    // A converter that reports no progress for this long is stopped and its file fails.
    int StallSeconds() const { return m_stallSeconds; }
    // How long a file in a watched folder must keep still before it is taken.
    int WatchQuietSeconds() const { return m_watchQuietSeconds; }

private:
    void Write(class IniFile& ini) const;

    Needs m_needs;
    AddFilesMemory m_addFiles;
    QString m_remoteProgram = StoredSettings::DefaultRemoteProgram;
    int m_stallSeconds = StoredSettings::DefaultStallSeconds;
    int m_watchQuietSeconds = StoredSettings::DefaultWatchQuietSeconds;
    // The settings file exists but could not be read: it is left as it is, never written
    // over with defaults.
    bool m_keepFile = false;
};
