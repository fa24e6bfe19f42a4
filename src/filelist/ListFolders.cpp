/*
 * Decides which folders named in a list document may be searched. OtherUsersHomes gathers the
 * canonical home folders of other users, both from the user database and from the folders under
 * the homes folder, judging ownership with stat. ListFolderRefusal turns a folder down when its
 * absolute path, or that path with links resolved, is the root, lies in /proc, /sys or /dev, or
 * lies in one of those homes.
 */
#include "filelist/ListFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The uid that owns path, or -1 when it cannot be told.
qint64 OwnerOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return info.st_uid;
}

// The root holds every path. Otherwise the appended slash keeps /devices from counting as within
// /dev.
bool IsWithin(const QString& path, const QString& folder) {
    if (folder == QStringLiteral("/"))
        return true;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString Refusal(const QString& path, const QStringList& otherHomes) {
    if (path == QStringLiteral("/"))
        return QStringLiteral("a list document cannot name the file system's root");
    for (const char* system : {"/proc", "/sys", "/dev"})
        if (IsWithin(path, QLatin1String(system)))
            return QStringLiteral("a list document cannot name the system's folder ") +
                   QLatin1String(system);
    for (const QString& home : otherHomes)
        if (IsWithin(path, home))
            return QStringLiteral("a list document cannot name another user's home folder");
    return QString();
}
} // namespace

QStringList OtherUsersHomes(const QString& homesFolder) {
    const qint64 me = ::getuid();
    QStringList homes;
    const auto add = [&homes](const QString& folder) {
        // Canonical paths let these homes match resolved folders later. A home that does not exist
        // gives an empty path and is skipped, and so is the root.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != QStringLiteral("/") && !homes.contains(canonical))
            homes << canonical;
    };
    // Only homes their own users own: many system users have a home such as /bin or /var/www,
    // which is nobody's own.
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        const QString home = QFile::decodeName(user->pw_dir);
        if (user->pw_uid != me && !home.isEmpty() && OwnerOf(home) == user->pw_uid)
            add(home);
    }
    ::endpwent();
    // A user the database does not list (a network login) still has a home here.
    for (const QFileInfo& folder :
         QDir(homesFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const qint64 owner = OwnerOf(folder.filePath());
        // A folder whose owner cannot be read gives -1 and is not added.
        if (owner >= 0 && owner != me)
            add(folder.filePath());
    }
    return homes;
}

QString ListFolderRefusal(const QString& folder, const QStringList& otherHomes) {
    // The path is first judged as written, so a path under /proc is refused even when its links
    // lead elsewhere. It is then judged resolved, so a link into another user's home is refused
    // too. A folder that does not exist resolves to empty and is judged only as written.
    const QString written = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString refusal = Refusal(written, otherHomes);
    if (!refusal.isEmpty())
        return refusal;
    const QString resolved = QFileInfo(written).canonicalFilePath();
    return resolved.isEmpty() ? QString() : Refusal(resolved, otherHomes);
}

QString FolderOverLimitText(qsizetype limit) {
    return QStringLiteral("it holds more than ") + QLocale(QLocale::English).toString(limit) +
           QStringLiteral(" files, more than a list document adds");
}
