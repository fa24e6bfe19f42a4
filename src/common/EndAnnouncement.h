#pragma once

#include <QString>

class DesktopNotifications;
class QWidget;

// Long work has ended: when the person is looking at another window, tell them with a
// desktop notification (title: the program's name) and by asking for the window's attention.
// Without a notification service only the attention request remains.
void AnnounceEnd(QWidget* window, DesktopNotifications* notifications, const QString& body);
