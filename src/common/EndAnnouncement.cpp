/*
 * Announces the end of long work only when the window exists and is inactive: a notification if
 * available, then an attention request.
 */
#include "common/EndAnnouncement.h"

#include "common/DesktopNotifications.h"

#include <QApplication>
#include <QWidget>

void AnnounceEnd(QWidget* window, DesktopNotifications* notifications, const QString& body) {
    if (!window || window->isActiveWindow())
        return;
    if (notifications)
        notifications->Notify(QApplication::applicationName(), body);
    QApplication::alert(window);
}
