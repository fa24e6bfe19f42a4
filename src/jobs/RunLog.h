#pragma once

#include <QString>
#include <QStringList>

// Saves an unattended run's log as "log.txt" in folder; where that folder cannot be
// written (a program installed for all users), in fallbackFolder instead. Returns the
// path written, or an empty text when neither could be written.
QString SaveRunLog(const QString& folder, const QString& fallbackFolder, const QStringList& lines);
