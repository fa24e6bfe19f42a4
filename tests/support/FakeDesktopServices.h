#pragma once

#include "platform/DesktopServices.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

// Record what the windows ask of the desktop.
class FakeNotifications : public DesktopNotifications {
public:
    void Notify(const QString& title, const QString& body) override { sent.append({title, body}); }
    QList<QStringList> sent; // {title, body}
};

class FakeFileManager : public FileManager {
public:
    void ShowItems(const QStringList& paths,
                   std::function<void(const QString&)> notShown = {}) override {
        shown.append(paths);
        if (!opens && notShown)
            notShown(QFileInfo(paths.value(0)).absolutePath());
    }
    bool opens = true; // false: nothing opens the folder
    QList<QStringList> shown;
};
