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
// The name is shown with its stray bytes as \xNN (ShownLocalName).
inline const QString NameNotUtf8 =
    QStringLiteral("the name is not valid UTF-8 and cannot be opened; rename it to add it");
// The decoder's own reason follows.
inline const QString NotMedia = QStringLiteral("not readable as media");
} // namespace DropReason

// The line that names a dropped file: Skipped "<path>": <reason>
inline QString DroppedFileLine(const DroppedFile& dropped) {
    // Concatenated, not formatted: a path may hold "%1".
    return QStringLiteral("Skipped \"") + dropped.path + QStringLiteral("\": ") + dropped.reason;
}

// What the adding window says after it met names that cannot be opened (empty when none): the
// other reasons are the ordinary filtering of a search, these files the user meant to add.
inline QString UndecodableNamesText(const QList<DroppedFile>& dropped) {
    QString names;
    for (const DroppedFile& file : dropped)
        if (file.reason == DropReason::NameNotUtf8)
            names += QLatin1Char('\n') + file.path;
    if (names.isEmpty())
        return QString();
    return QStringLiteral("These files were not added because their names are not valid "
                          "UTF-8 (shown with \\x and the byte). Rename them to add them:\n") +
           names;
}
