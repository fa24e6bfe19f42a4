/*
 * Opens a URL through the given opener and, when it is empty or fails, warns with the file path or
 * the URL.
 */
#include "common/DesktopOpen.h"

#include "common/MessageBoxes.h"

#include <QUrl>

QString NoProgramToOpenText(const QUrl& url) {
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return QStringLiteral("No program to open \"%1\" was found.\r\r"
                          "Installing xdg-utils (or a desktop environment) provides one.")
        .arg(what);
}

bool OpenOnDesktop(const std::function<bool(const QUrl&)>& shellOpen, MessageBoxes& boxes,
                   QWidget* owner, const QUrl& url) {
    // An empty shellOpen counts as no program: the warning is shown.
    if (shellOpen && shellOpen(url))
        return true;
    boxes.Show(owner, NoProgramToOpenText(url), QStringLiteral("Warning"),
               MessageBoxes::Icon::Warning);
    return false;
}
