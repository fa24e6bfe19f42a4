#pragma once

#include "common/DesktopNotifications.h"

#include <QString>
#include <QStringList>
#include <functional>

// The file manager, showing files in their folder.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the folders of paths with those files selected. A folder nothing could open is
    // reported to notShown (possibly later, from the event loop).
    virtual void ShowItems(const QStringList& paths,
                           std::function<void(const QString& folder)> notShown = {}) = 0;
};
