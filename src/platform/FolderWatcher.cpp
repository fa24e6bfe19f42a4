/*
 * Keeps m_known, each folder read mapped to the files it held, and turns the differences between
 * reads into FileSeen and FileGone signals. Start reads the tree recursively; each
 * directoryChanged notification adds its folder to m_pending, and one single-shot timer reads them
 * all once it fires. Forget drops a folder and everything below it, reporting their files as gone
 * and removing their watches. When the root cannot be read, a repeating timer looks for it until
 * it is back.
 */
#include "platform/FolderWatcher.h"

#include "platform/FolderFinder.h"

#include <QDir>
#include <QFileInfo>

// Cleaned so that the comparisons with folder paths in ReadPending and Read can match it.
FolderWatcher::FolderWatcher(QString folder, QObject* parent)
    : QObject(parent), m_folder(QDir::cleanPath(std::move(folder))) {
    // Changed starts the timer only when it is idle, so the first change of a burst sets when the
    // read happens and later ones join that read instead of postponing it.
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FolderWatcher::ReadPending);
    m_lostTimer.setInterval(LookForLostFolderMs);
    connect(&m_lostTimer, &QTimer::timeout, this, &FolderWatcher::LookForLostFolder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::Changed);
}

void FolderWatcher::Start() {
    Read(m_folder);
}

bool FolderWatcher::Look(const QString& path, qint64& size, qint64& modifiedMs) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    size = info.size();
    modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return true;
}

void FolderWatcher::Changed(const QString& folder) {
    m_pending.insert(folder);
    if (!m_settle.isActive())
        m_settle.start();
}

void FolderWatcher::ReadPending() {
    // Emptied before reading, so changes noted during the reads collect in a fresh set.
    const QSet<QString> pending = std::exchange(m_pending, {});
    for (const QString& folder : pending)
        if (m_known.contains(folder) || folder == m_folder)
            Read(folder);
}

void FolderWatcher::Read(const QString& folder) {
    const QDir dir(folder);
    const bool readable = dir.exists() && QFileInfo(folder).isReadable() && dir.isReadable();
    if (!readable) {
        Forget(folder);
        // m_lost keeps the signal and the timer start to once per loss.
        if (folder == m_folder && !m_lost) {
            m_lost = true;
            m_lostTimer.start();
            Q_EMIT FolderLost(dir.exists() ? QStringLiteral("it cannot be read")
                                           : QStringLiteral("it is gone"));
        }
        return;
    }
    if (!m_known.contains(folder))
        m_watcher.addPath(folder);
    QSet<QString> files;
    QSet<QString> folders;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Links to folders are not descended into; a link to a file counts as a file because
        // isFile follows it.
        if (entry.isDir() && !entry.isSymLink())
            folders.insert(path);
        else if (entry.isFile()) {
            files.insert(path);
            // Emitted for every file at each read, not only new ones, so receivers see repeats.
            Q_EMIT FileSeen(path, entry.size(), entry.lastModified().toMSecsSinceEpoch());
        }
    }
    // The listing above cannot name them; read as bytes they can at least be reported.
    const UndecodableEntries found = UndecodableEntriesOf(folder);
    for (const QString& shown : found.files + found.folders) {
        const QString path = folder + QLatin1Char('/') + shown;
        // Paths are only ever added to m_undecodable, so each is reported once.
        if (!m_undecodable.contains(path)) {
            m_undecodable.insert(path);
            Q_EMIT UndecodableName(path);
        }
    }
    const QSet<QString> before = m_known.value(folder);
    m_known.insert(folder, files);
    for (const QString& path : before)
        if (!files.contains(path))
            Q_EMIT FileGone(path);
    // Sub-folders: new ones are read, gone ones forgotten.
    const QString prefix = folder + QLatin1Char('/');
    QStringList gone;
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it) {
        const QString& known = it.key();
        // Direct children only: for /a, /a/b qualifies but /a/b/c does not.
        if (known.startsWith(prefix) && !known.mid(prefix.size()).contains(QLatin1Char('/')) &&
            !folders.contains(known))
            gone << known;
    }
    for (const QString& known : gone)
        Forget(known);
    for (const QString& sub : folders)
        if (!m_known.contains(sub))
            Read(sub);
}

void FolderWatcher::Forget(const QString& folder) {
    const QString prefix = folder + QLatin1Char('/');
    QStringList forgotten;
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it)
        if (it.key() == folder || it.key().startsWith(prefix))
            forgotten << it.key();
    for (const QString& known : forgotten) {
        for (const QString& path : m_known.take(known))
            Q_EMIT FileGone(path);
        m_watcher.removePath(known);
    }
}

void FolderWatcher::LookForLostFolder() {
    const QFileInfo info(m_folder);
    // Nothing changes until the folder is both present and readable; FolderBack comes before Read
    // reports its files again.
    if (!info.isDir() || !info.isReadable() || !QDir(m_folder).isReadable())
        return;
    m_lost = false;
    m_lostTimer.stop();
    Q_EMIT FolderBack();
    Read(m_folder);
}
