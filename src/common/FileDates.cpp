/*
 * Reads and sets a file's nanosecond modification time through POSIX stat and utimensat, with the
 * path in the file-system encoding.
 */
#include "common/FileDates.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

std::optional<timespec> ModificationTime(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mtim;
}

std::optional<QString> SetModificationTime(const QString& path, const timespec& time) {
    // UTIME_OMIT keeps the access time; only the second entry, the modification time, is set.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}
