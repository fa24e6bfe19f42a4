#include "jobs/RunLog.h"

#include "jobs/RunTexts.h"

#include <QDir>
#include <QSaveFile>

namespace {
bool WriteLog(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}
} // namespace

QString SaveRunLog(const QString& folder, const QString& fallbackFolder, const QStringList& lines) {
    const QByteArray bytes = RunLogBytes(lines);
    for (const QString& candidate : {folder, fallbackFolder}) {
        if (candidate.isEmpty())
            continue;
        QDir().mkpath(candidate);
        const QString path = QDir(candidate).filePath(QStringLiteral("log.txt"));
        if (WriteLog(path, bytes))
            return path;
    }
    return QString();
}
