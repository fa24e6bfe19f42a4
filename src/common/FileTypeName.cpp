#include "common/FileTypeName.h"

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QMimeType>

namespace {
constexpr int MaxTypeNameLength = 80;

QMimeType TypeByName(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}
} // namespace

QString GetFileTypeName(const QString& path) {
    // One extension can name unrelated types (".ts" is both a video stream and a translation
    // catalogue): the content decides where the name alone is ambiguous. A missing file
    // falls back to its name.
    return QMimeDatabase()
        .mimeTypeForFile(path, QMimeDatabase::MatchDefault)
        .comment()
        .left(MaxTypeNameLength);
}

QIcon GetFileIcon(const QString& path) {
    const QMimeType type = TypeByName(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}
