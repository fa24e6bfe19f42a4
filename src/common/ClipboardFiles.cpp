/*
 * Collects the local file paths of drag or clipboard data in order; other URLs are skipped, and
 * null data or data without URLs gives an empty list.
 */
#include "common/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

QStringList LocalFilePaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void GetClipboardFiles(QStringList& files) {
    files.append(LocalFilePaths(QGuiApplication::clipboard()->mimeData()));
}
