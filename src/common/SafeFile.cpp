/*
 * POSIX-level file helpers behind the program's saves, reads and moves. SaveFileSafely writes to a
 * randomly named temporary file in the target's folder, syncs and closes it, renames it over the
 * target, then syncs the folder; every failure removes the temporary file and reports through
 * Fail. RenameNoReplace tries an atomic no-replace rename, then a hard link, then a checked plain
 * rename. MoveFileWithoutReplacing adds a copy path for moves across file systems. ReadSmallFile
 * checks the type and size both before and after opening.
 */
#include "common/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Every failing path returns through Fail. error may be null when the caller wants no reason, and
// the result is always false so callers can write return Fail(...).
bool Fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

bool Fail(QString* error, int code) {
    return Fail(error, SystemError(code));
}

QString TooLarge(qint64 maxBytes) {
    // Shown in whole MiB, rounded down: MaxDocumentBytes of 64 * 1024 * 1024 reads as "64 MiB".
    return QStringLiteral("The file is larger than %1 MiB.").arg(maxBytes / (1024 * 1024));
}

const QString NotRegular = QStringLiteral("It is not a regular file.");

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            // A write interrupted by a signal is retried. A short write continues from the first
            // byte not yet written.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            // A write that takes nothing would repeat forever; ENOSPC gives the caller a reason to
            // show.
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// A short hidden name: the target's own name may already be as long as a name can be.
QByteArray TemporaryName(const QByteArray& folder) {
    const quint64 token = QRandomGenerator::global()->generate64();
    // In base 36 the 64-bit token has at most 13 characters, so the whole name is at most 21.
    return folder + "/.rs-" + QByteArray::number(token, 36) + ".tmp";
}

void SyncFolder(const QByteArray& folder) {
    // Makes the rename itself durable; a file system that cannot sync folders is no error.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}
} // namespace

bool IsRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error, FileLinks links) {
    QByteArray target = QFile::encodeName(path);
    const bool followed = links == FileLinks::Followed;
    struct stat old {};
    // Not followed, a link is only a name: the rename below puts the new file in its place.
    const bool exists =
        (followed ? ::stat(target.constData(), &old) : ::lstat(target.constData(), &old)) == 0 &&
        !S_ISLNK(old.st_mode);
    if (exists && !S_ISREG(old.st_mode))
        return Fail(error, NotRegular);
    const QFileInfo info(path);
    if (followed && exists && info.isSymLink())
        target = QFile::encodeName(info.canonicalFilePath());
    const int slash = target.lastIndexOf('/');
    // The temporary file goes into the target's own folder so the rename stays within one file
    // system. For example, "name" uses ".", "/name" uses "/" and "/a/b" uses "/a".
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : target.left(slash);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(folder);
        // O_EXCL never opens a file that is already there. Only a name clash (EEXIST) tries
        // another random name; any other error ends the save at once.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Fail(error, errno);
    }
    if (fd < 0)
        return Fail(error, EEXIST);

    // The replacement keeps the old file's permissions (a private file stays private).
    bool ok = !exists || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    // errno is captured now, before close can change it.
    int code = ok ? 0 : errno;
    // A failing close can report a write-back error, so it counts only when nothing failed before;
    // otherwise the first failure's code is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return Fail(error, code);
    }
    // Reached only after a successful rename.
    SyncFolder(folder);
    return true;
}

bool SyncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL and EROFS mean the file cannot be synced by its nature (a special file or a read-only
    // file system), not that data was lost.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

namespace {
// 0, or the errno of the failure.
int RenameNoReplace(const QByteArray& source, const QByteArray& target) {
    // RENAME_NOREPLACE makes the check for a free name and the rename one atomic step.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // EINVAL or ENOSYS means the file system or kernel lacks this kind of rename. Any other error,
    // EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a hard link is a rename that refuses an
    // existing name.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Nor hard links (FAT on a memory stick): a plain rename once the name is seen free.
    struct stat existing {};
    // lstat, so that even a dangling link counts as a taken name.
    if (::lstat(target.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}
} // namespace

bool RenameWithoutReplacing(const QString& from, const QString& to, QString* error) {
    const int code = RenameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
    return code == 0 || Fail(error, code);
}

bool MoveFileWithoutReplacing(const QString& from, const QString& to, QString* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int renamed = RenameNoReplace(source, target);
    if (renamed == 0)
        return true;
    // Only EXDEV, meaning a target on another file system, leads to the copy; any other failure is
    // final.
    if (renamed != EXDEV)
        return Fail(error, renamed);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(error, errno);
    // O_EXCL keeps the never-replace rule on the copy path too.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return Fail(error, code);
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 marks the end of the file; a negative result other than EINTR is a read error.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(out, buffer, got)) {
            ok = false;
            break;
        }
    }
    // The copy must be on the disk before the original may go.
    ok = ok && ::fsync(out) == 0;
    int code = ok ? 0 : errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(target.constData());
        return Fail(error, code);
    }
    ::unlink(source.constData());
    return true;
}

bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error,
                   FileLinks links) {
    // Cleared first so that no failure leaves earlier content behind.
    bytes.clear();
    const QByteArray name = QFile::encodeName(path);
    const bool followed = links == FileLinks::Followed;
    struct stat info {};
    if ((followed ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return Fail(error, errno);
    // With links followed, stat never reports a link, so this test only matters for NotFollowed.
    if (S_ISLNK(info.st_mode))
        return Fail(error, QStringLiteral("It is a symbolic link"));
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);
    if (!S_ISREG(info.st_mode))
        return Fail(error, NotRegular);
    // A first size check from stat. The read loop checks again, since the file may grow after this
    // test.
    if (info.st_size > maxBytes)
        return Fail(error, TooLarge(maxBytes));
    // O_NONBLOCK: should the name have been swapped for a named pipe since the test, the
    // open still returns at once; fstat then sees what was really opened.
    // O_NOFOLLOW: nor may a link have taken the name's place since.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followed ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return Fail(error, errno);
    struct stat opened {};
    // fstat describes the opened file itself, so a swap of the name after the first checks is
    // caught here.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Fail(error, NotRegular);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            bytes.clear();
            return Fail(error, code);
        }
        if (got == 0)
            break;
        // Counted while reading, so the bytes held never exceed maxBytes even when the file has
        // grown.
        if (bytes.size() + got > maxBytes) {
            ::close(fd);
            bytes.clear();
            return Fail(error, TooLarge(maxBytes));
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    return true;
}
