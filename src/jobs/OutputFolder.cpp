/*
 * Turns a typed or command-line output folder into a full path ending with '/', or says why a
 * typed one names none.
 */
#include "jobs/OutputFolder.h"

#include <QDir>

QString TypedOutputFolder(const QString& typed, const QString& home) {
    QString folder = typed;
    // Only "~" alone or "~/" is expanded; "~name" stays as typed and, being relative, is refused.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = home + folder.mid(1);
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TypedOutputFolderProblem(const QString& typed) {
    if (typed.trimmed().isEmpty())
        return QStringLiteral("Output path is not specified.");
    return QStringLiteral("Output path must be a full path: ") + typed;
}

QString AbsoluteOutputFolder(const QString& folder) {
    if (folder.isEmpty())
        return folder;
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    return absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/');
}
