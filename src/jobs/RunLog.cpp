/*
 * Turns the lines into bytes once, then tries each folder in turn, creating it if it is missing,
 * and returns at the first folder where SaveFileSafely succeeds.
 */
#include "jobs/RunLog.h"

#include "common/FileErrorTexts.h"
#include "common/SafeFile.h"
#include "jobs/RunTexts.h"

#include <QDir>

QString SaveRunLog(const QString& folder, const QString& fallbackFolder, const QStringList& lines,
                   QStringList* problems) {
    const QByteArray bytes = RunLogBytes(lines);
    for (const QString& candidate : {folder, fallbackFolder}) {
        // An empty folder is passed over without a problem text, so two empty folders give an
        // empty result and no problems.
        if (candidate.isEmpty())
            continue;
        QDir().mkpath(candidate);
        const QString path = QDir(candidate).filePath(QStringLiteral("log.txt"));
        QString error;
        if (SaveFileSafely(path, bytes, &error))
            return path;
        if (problems)
            problems->append(CannotCreateFileText(path, error));
    }
    return QString();
}
