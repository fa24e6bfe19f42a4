#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

// A folder and its sub-folders, watched through the kernel's notifications (inotify): a
// folder is read again only when it changed, so a quiet folder of thousands of files costs
// nothing. Reports the files it finds (again at every change of their folder) and those that
// went away. A file that only grows changes no folder: whoever waits for it to keep still
// looks at it again (Look). The watched folder may disappear or become unreadable; it is then
// looked for every few seconds and read again when it is back.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    // Changes of one folder come in bursts (a copy of many files): it is read once they calm.
    static constexpr int SettleMs = 200;
    static constexpr int LookForLostFolderMs = 5000;

    explicit FolderWatcher(QString folder, QObject* parent = nullptr);

    // Reads the whole tree once and watches it from then on.
    void Start();
    // The file's size and modification time now; false when it is gone or not a file.
    static bool Look(const QString& path, qint64& size, qint64& modifiedMs);
    int WatchedFolders() const { return static_cast<int>(m_known.size()); }

Q_SIGNALS:
    void FileSeen(const QString& path, qint64 size, qint64 modifiedMs);
    void FileGone(const QString& path);
    // The watched folder itself cannot be read (gone, or its rights taken away) / is back.
    void FolderLost(const QString& reason);
    void FolderBack();
    // A file or sub-folder whose name is not valid UTF-8 (shown with \x and the byte): it
    // cannot be opened by its name. Reported once.
    void UndecodableName(const QString& shownPath);

private:
    void Changed(const QString& folder);
    void ReadPending();
    // Reads one folder: reports its files, watches and reads its new sub-folders, forgets
    // the sub-folders that went.
    void Read(const QString& folder);
    void Forget(const QString& folder);
    void LookForLostFolder();

    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_lostTimer;
    QSet<QString> m_pending;
    bool m_lost = false;
    QSet<QString> m_undecodable; // reported already
    // Every folder read, with the files it held then.
    QHash<QString, QSet<QString>> m_known;
};
