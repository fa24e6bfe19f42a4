/*
 * Asks the session bus's FileManager1 service to show the given files, each passed as a fully
 * encoded file URI. It falls back to opening each distinct parent folder through the openFolder
 * callback. The fallback runs at once when the bus is not connected, or later from the watcher's
 * handler when the asynchronous call ends in an error or timeout. notShown hears of each folder
 * that the callback did not open.
 */
#include "platform/FreedesktopFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString Service = QStringLiteral("org.freedesktop.FileManager1");
const QString ObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager that is started for the call answers within this.
constexpr int AnswerTimeoutMs = 10000;
} // namespace

FreedesktopFileManager::FreedesktopFileManager(std::function<bool(const QString&)> openFolder,
                                               QDBusConnection connection)
    : m_openFolder(std::move(openFolder)), m_connection(std::move(connection)) {}

void FreedesktopFileManager::ShowItems(const QStringList& paths,
                                       std::function<void(const QString&)> notShown) {
    if (paths.isEmpty())
        return;
    QStringList folders;
    QStringList uris;
    for (const QString& path : paths) {
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        const QString folder = QFileInfo(path).absolutePath();
        // Files sharing a folder give one fallback open: "/a/x" and "/a/y" leave only "/a" in
        // folders.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    // Captures copies and not this, so the fallback still works if the manager is gone by the time
    // the answer arrives.
    auto openFolders = [open = m_openFolder, folders, notShown] {
        for (const QString& folder : folders)
            if (!(open && open(folder)) && notShown)
                notShown(folder);
    };
    if (!m_connection.isConnected()) {
        openFolders();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ObjectPath, Service, QStringLiteral("ShowItems"));
    call << uris << QString(); // no start-up notification id
    // Asked without waiting: the window stays alive while a file manager starts.
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, AnswerTimeoutMs), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolders](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openFolders();
                         finished->deleteLater();
                     });
}
