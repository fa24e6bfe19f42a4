#pragma once

#include "platform/DesktopServices.h"

#include <QDBusConnection>
#include <functional>

// Shows files through the org.freedesktop.FileManager1 service of the desktop's file
// manager; where none offers it, each folder is opened with openFolder instead, which says
// whether something opened it.
class FreedesktopFileManager : public FileManager {
public:
    explicit FreedesktopFileManager(std::function<bool(const QString& folder)> openFolder,
                                    QDBusConnection connection = QDBusConnection::sessionBus());

    void ShowItems(const QStringList& paths,
                   std::function<void(const QString& folder)> notShown = {}) override;

private:
    std::function<bool(const QString&)> m_openFolder;
    QDBusConnection m_connection;
};
