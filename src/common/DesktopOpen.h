#pragma once

#include <QString>
#include <functional>

class MessageBoxes;
class QUrl;
class QWidget;

// Opens url with the desktop's program for it (help, web site, Play). When the desktop has
// none to offer (no xdg-open, say), a warning owned by owner says so instead of nothing
// happening. True when a program was started.
bool OpenOnDesktop(const std::function<bool(const QUrl&)>& shellOpen, MessageBoxes& boxes,
                   QWidget* owner, const QUrl& url);

// The warning's text for url.
QString NoProgramToOpenText(const QUrl& url);
