#pragma once

#include <QByteArray>
#include <QString>

// How a save or a read takes a symbolic link standing at the path.
enum class FileLinks {
    // The user's own files (settings, list documents): a link the user made leads to the file
    // meant.
    Followed,
    // The program's own state (run journals, watch ledgers, caches): a link there may lead to
    // any file the user can write, so it is never gone through. A save puts a file of its
    // own in the link's place; a read refuses the link.
    NotFollowed,
};

// Replaces a file's content as one step. The bytes go to a temporary file beside it; every
// write, the sync and the close are checked, and only then is the temporary file renamed
// over the old one. On any failure (a full disk, a quota, a folder that cannot be written)
// the temporary file is removed, the old file keeps every byte it had, false is returned and
// error holds the system's reason. A symbolic link is kept and the file it leads to replaced,
// unless links are NotFollowed.
bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    FileLinks links = FileLinks::Followed);

// Reads a whole file that is meant to be a small document (a settings file, a list
// document): only a regular file of at most maxBytes is read, so a device, a named pipe or a
// runaway file can neither block the program nor fill its memory. False with the reason (also
// for a link, when links are NotFollowed).
bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes,
                   QString* error = nullptr, FileLinks links = FileLinks::Followed);

// The size up to which settings files and list documents are read.
constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;

// Moves a file to a name that must not exist yet: a rename within one file system, a copy
// (every write and the sync checked) and the removal of the original across file systems.
// An existing file under the new name is never written over. On failure nothing is left
// under the new name, the original stays, and error holds the system's reason (a full disk
// says so).
bool MoveFileWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

// Renames within one file system, never over an existing name (also where the file system
// has neither such a rename nor hard links). False with the system's reason.
bool RenameWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

// Puts what was written to a file, or a rename in a folder, on the disk. False when the file
// cannot be opened or the disk refused.
bool SyncToDisk(const QString& path);

// True for a regular file or a symbolic link to one; false for folders, named pipes,
// devices, sockets and names that do not exist. Such a test never opens the file, so it
// cannot block.
bool IsRegularFile(const QString& path);
