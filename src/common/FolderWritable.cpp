/*
 * Probes a folder with a real file: an empty or missing folder fails at once, otherwise both
 * creating and deleting the probe must succeed.
 */
#include "common/FolderWritable.h"

#include <QDir>
#include <QTemporaryFile>

bool IsFolderWritable(const QString& folder) {
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("$XXXXXX")));
    // Deleting by hand below makes a failed removal count as not writable.
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    probe.close();
    return QFile::remove(probe.fileName());
}
