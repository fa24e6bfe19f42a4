#pragma once

#include <QString>
#include <QStringList>

// A notification on the desktop (the bubble a session shows for a finished download, say).
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual void Notify(const QString& title, const QString& body) = 0;
};

// The file manager, showing files in their folder.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the folders of paths with those files selected.
    virtual void ShowItems(const QStringList& paths) = 0;
};
