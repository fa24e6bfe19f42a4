#pragma once

#include <QList>
#include <QString>

// A path that was named for the list but not added, and why. The adding window passes
// these over in silence; a command-line run names each one and counts it as skipped.
struct DroppedFile {
    QString path;
    QString reason;
};

namespace DropReason {
inline const QString NotFound = QStringLiteral("not found");
inline const QString NotAFile = QStringLiteral("not a file");
inline const QString NotAccepted = QStringLiteral("not an accepted file type");
inline const QString AlreadyListed = QStringLiteral("already in the list");
// The decoder's own reason follows.
inline const QString NotMedia = QStringLiteral("not readable as media");
} // namespace DropReason

// The line that names a dropped file: Skipped "<path>": <reason>
inline QString DroppedFileLine(const DroppedFile& dropped) {
    // Concatenated, not formatted: a path may hold "%1".
    return QStringLiteral("Skipped \"") + dropped.path + QStringLiteral("\": ") + dropped.reason;
}
