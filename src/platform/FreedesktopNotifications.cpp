#include "platform/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
// Let the notification server choose how long the bubble stays.
constexpr int ServerTimeout = -1;
} // namespace

FreedesktopNotifications::FreedesktopNotifications(const QString& desktopEntry,
                                                   QDBusConnection connection)
    : m_desktopEntry(desktopEntry), m_connection(std::move(connection)) {}

void FreedesktopNotifications::Notify(const QString& title, const QString& body) {
    if (!m_connection.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ObjectPath, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    call << title << 0U << m_desktopEntry << title << body << QStringList() << hints
         << ServerTimeout;
    // The answer (the notification's number, or an error when no server runs) is not needed.
    m_connection.send(call);
}
