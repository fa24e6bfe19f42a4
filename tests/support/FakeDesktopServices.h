#pragma once

#include "platform/DesktopServices.h"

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
    void ShowItems(const QStringList& paths) override { shown.append(paths); }
    QList<QStringList> shown;
};
