/*
 * Builds a list of upper-case extensions from the mask text, then walks a folder tree depth first
 * and reports each regular file whose extension is in that list. Search keeps a stack of folders
 * still to read and a set of canonical paths already read, so a folder reached twice through links
 * is read once. Names that are not valid UTF-8 are found separately by UndecodableEntriesOf, which
 * lists a folder by its raw bytes, and are handed to the optional handler instead of being
 * matched.
 */
#include "platform/FolderFinder.h"

#include "common/LocalNames.h"
#include "common/SafeFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

// A mask like "*.mp4" becomes "MP4"; a mask without "*." is only trimmed and upper-cased, so "mp4"
// also gives "MP4".
FolderFinder::FolderFinder(const QString& maskText) {
    for (const QString& mask : maskText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString extension = mask.trimmed();
        if (extension.startsWith(QLatin1String("*.")))
            extension = extension.mid(2);
        m_extensions.append(extension.toUpper());
    }
}

bool FolderFinder::MatchesMask(const QString& fileName) const {
    // Only the text after the last dot counts: "clip.old.mp4" is checked as "MP4", and a name
    // without a dot never matches.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && m_extensions.contains(fileName.mid(dot + 1).toUpper());
}

UndecodableEntries UndecodableEntriesOf(const QString& folder) {
    UndecodableEntries found;
    QByteArray folderBytes = QFile::encodeName(folder);
    if (!folderBytes.endsWith('/'))
        folderBytes += '/';
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
        return found;
    // Names that decode as UTF-8, "." and ".." among them, are skipped because the toolkit's own
    // listing already handles them.
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QByteArrayView(name).isValidUtf8())
            continue;
        struct stat info {};
        // stat follows symbolic links, so a link is classed by its target; entries stat cannot
        // reach, and anything other than regular files and folders, are dropped.
        if (::stat((folderBytes + name).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            found.folders.append(ShownLocalName(name));
        else if (S_ISREG(info.st_mode))
            found.files.append(ShownLocalName(name));
    }
    ::closedir(dir);
    found.files.sort();
    found.folders.sort();
    return found;
}

void FolderFinder::ReportUndecodable(const QString& prefix,
                                     const UndecodableHandler& onUndecodable) const {
    const UndecodableEntries found = UndecodableEntriesOf(prefix);
    // Undecodable files are filtered by mask on their shown name, while every undecodable
    // sub-folder is reported.
    QStringList files;
    for (const QString& shown : found.files)
        if (MatchesMask(shown))
            files.append(shown);
    for (const QString& shown : files + found.folders)
        onUndecodable(prefix, shown);
}

void FolderFinder::Search(const QString& folder, const MatchHandler& onMatch,
                          const CancelTest& cancelled,
                          const UndecodableHandler& onUndecodable) const {
    auto stop = [&cancelled] { return cancelled && cancelled(); };
    QSet<QString> visited;
    std::vector<QString> pending{QDir::cleanPath(folder)};
    // Depth first, sub-folders in name order: a stack fed in reverse.
    while (!pending.empty() && !stop()) {
        const QString current = pending.back();
        pending.pop_back();
        // Resolving links here keeps a folder reached through a link from being searched twice; an
        // empty result means the path is gone, and it is skipped.
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        visited.insert(canonical);

        QDir dir(current);
        const QDir::Filters common = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList files = dir.entryList(QDir::Files | common, QDir::Name);
        // One list per mask, filled from a name-sorted listing: with masks "*.MP4;*.AVI" and files
        // b.avi, a.mp4, c.mp4, the order reported is a.mp4, c.mp4, b.avi.
        std::vector<QStringList> byMask(static_cast<std::size_t>(m_extensions.size()));
        for (const QString& name : files) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                continue;
            const int mask = m_extensions.indexOf(name.mid(dot + 1).toUpper());
            if (mask >= 0)
                byMask[static_cast<std::size_t>(mask)].append(name);
        }
        const QString prefix =
            current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/');
        for (const QStringList& names : byMask)
            for (const QString& name : names) {
                if (stop())
                    return;
                if (IsRegularFile(prefix + name))
                    onMatch(prefix, name);
            }
        if (onUndecodable)
            ReportUndecodable(prefix, onUndecodable);

        const QStringList subFolders = dir.entryList(QDir::Dirs | common, QDir::Name);
        // Pushed in reverse so the first name comes off the stack first: A, B, C are pushed as C,
        // B, A, and A with all its sub-folders is searched before B.
        for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
            pending.push_back(prefix + *it);
    }
}
