#pragma once

#include "platform/TaskbarProgress.h"

#include <QString>

// Task bar progress through the launcher-entry signal that docks and KDE Plasma read.
// Without a session bus every call does nothing.
class LauncherEntryProgress : public TaskbarProgress {
public:
    // desktopFileName: the program's desktop entry, e.g. "example.quenvale.Reelsmith.desktop"
    explicit LauncherEntryProgress(const QString& desktopFileName);
    ~LauncherEntryProgress() override;

    void SetVisible(bool visible) override;
    void SetProgress(int position, int maximum) override;
    // Shown as the entry's "urgent" state, the one alarm the launcher entry carries.
    void SetError(bool error) override;

private:
    void Send();

    QString m_appUri;
    bool m_visible = false;
    bool m_error = false;
    double m_progress = 0.0;
};
