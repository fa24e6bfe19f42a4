#pragma once

#include "common/LogTheme.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class DesktopNotifications;
class DiscBurner;
class FileListModel;
class MessageBoxes;
class QWidget;
class TaskbarProgress;

// Burn disc: every listed file to one data disc, in the burn window.
class BurnCommand {
public:
    struct Needs {
        QWidget* owner = nullptr;
        const FileListModel* files = nullptr;
        // Opens the Add Files window; the list may still be empty afterwards.
        std::function<void()> addFiles;
        MessageBoxes* messageBoxes = nullptr;
        DesktopNotifications* notifications = nullptr;
        // Asked at each burn, as the main window makes its taskbar progress when first shown;
        // none, or nullptr: the taskbar shows nothing.
        std::function<TaskbarProgress*()> taskbar;
        // Asked at each burn: the theme of the log; none: the standard one.
        std::function<LogTheme()> logTheme;
        std::function<std::unique_ptr<DiscBurner>()> burnerFactory;
    };

    explicit BurnCommand(Needs needs);

    // An empty list opens Add Files first; still empty, nothing is burned.
    void Run() const;

private:
    Needs m_needs;
};
