#pragma once

#include <QString>
#include <QStringList>

// A folder named in a list document is searched as a folder dropped onto the list is, but a
// document, which anyone may have written, cannot send the program over the whole machine.

// The home folders of this computer's other users: each that the user database names for
// another user who owns it, and each folder in homesFolder that another user owns. With their
// links resolved.
QStringList OtherUsersHomes(const QString& homesFolder = QStringLiteral("/home"));

// Why a folder named in a list document is not searched; empty when it is. Never the file
// system's root, /proc, /sys or /dev, nor one of otherHomes or a folder in it; judged by the
// path as written (made absolute) and again with its links resolved.
QString ListFolderRefusal(const QString& folder, const QStringList& otherHomes);

// Why a folder named in a list document that holds more than limit files to add is not
// searched on.
QString FolderOverLimitText(qsizetype limit);
