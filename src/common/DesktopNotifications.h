#pragma once

#include <QString>

// A notification on the desktop (the bubble a session shows for a finished download, say).
// Declared down here so the small helpers of the windows can announce through it without
// reaching up into the platform layer.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual void Notify(const QString& title, const QString& body) = 0;
};
