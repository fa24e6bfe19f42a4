#pragma once

#include "common/DesktopNotifications.h"

#include <QString>
#include <QStringList>

// The file manager, showing files in their folder.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the folders of paths with those files selected.
    virtual void ShowItems(const QStringList& paths) = 0;
};
