#pragma once

#include <QString>
#include <QStringList>

// Saves an unattended run's log as "log.txt" in folder; where that cannot be written (a
// program installed for all users, a full disk), in fallbackFolder instead. An old log that
// cannot be replaced keeps its bytes. Returns the path written, or an empty text when
// neither could be written; problems holds one "Cannot create file" text per folder that
// failed (also when the fallback then succeeded).
QString SaveRunLog(const QString& folder, const QString& fallbackFolder, const QStringList& lines,
                   QStringList* problems = nullptr);
