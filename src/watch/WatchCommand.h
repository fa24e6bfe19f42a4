#pragma once

#include "watch/WatchSetupDialog.h"

#include <functional>

class MessageBoxes;
class RunLauncher;
class SettingsPanel;
class QWidget;

// "Watch folder...": asks what to watch and where the outputs go, then watches it in a
// window until Stop.
class WatchCommand {
public:
    struct Needs {
        QWidget* owner = nullptr;
        RunLauncher* launcher = nullptr;
        SettingsPanel* settings = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        WatchSetupDialog::FolderPicker pickFolder;
        QString stateFolder; // where the watch's record is kept
        std::function<int()> quietSeconds;
        // Saves the settings, so that a watch started from the command line meanwhile sees
        // the same.
        std::function<void()> saveSettings;
    };
    explicit WatchCommand(Needs needs) : m_needs(std::move(needs)) {}

    void Run() const;

private:
    Needs m_needs;
};
