#pragma once

#include "platform/DesktopServices.h"

#include <QDBusConnection>

// Notifications through the desktop's org.freedesktop.Notifications service. Sent without
// waiting for an answer: without a bus or without a service nothing happens.
class FreedesktopNotifications : public DesktopNotifications {
public:
    // desktopEntry: the program's desktop entry without ".desktop"; it names the program's
    // icon too.
    explicit FreedesktopNotifications(const QString& desktopEntry,
                                      QDBusConnection connection = QDBusConnection::sessionBus());

    void Notify(const QString& title, const QString& body) override;

private:
    QString m_desktopEntry;
    QDBusConnection m_connection;
};
