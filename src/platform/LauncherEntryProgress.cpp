/*
 * Mirrors task bar state onto the session bus as an Update signal that carries the application URI
 * and a map of progress, visibility and urgency. Each setter stores its value and sends only on a
 * real change, and progress alone is sent only while the bar is visible. The destructor clears any
 * shown bar or urgency with one last update.
 */
#include "platform/LauncherEntryProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString ObjectPath = QStringLiteral("/com/canonical/unity/launcherentry/reelsmith");
const QString Interface = QStringLiteral("com.canonical.Unity.LauncherEntry");
} // namespace

LauncherEntryProgress::LauncherEntryProgress(const QString& desktopFileName)
    : m_appUri(QStringLiteral("application://") + desktopFileName) {}

LauncherEntryProgress::~LauncherEntryProgress() {
    if (m_visible || m_error) {
        m_visible = false;
        m_error = false;
        Send();
    }
}

void LauncherEntryProgress::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    Send();
}

void LauncherEntryProgress::SetProgress(int position, int maximum) {
    const double progress =
        maximum > 0 ? qBound(0.0, static_cast<double>(position) / maximum, 1.0) : 0.0;
    // Adding 1.0 to both sides lets qFuzzyCompare handle a value of 0, which it cannot compare
    // directly.
    if (qFuzzyCompare(progress + 1.0, m_progress + 1.0))
        return;
    m_progress = progress;
    if (m_visible)
        Send();
}

void LauncherEntryProgress::SetError(bool error) {
    if (error == m_error)
        return;
    m_error = error;
    Send();
}

void LauncherEntryProgress::Send() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, Interface, QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), m_progress);
    properties.insert(QStringLiteral("progress-visible"), m_visible);
    properties.insert(QStringLiteral("urgent"), m_error);
    signal << m_appUri << properties;
    bus.send(signal);
}
