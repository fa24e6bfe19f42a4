#include "platform/FolderFinder.h"

#include "common/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <vector>

FolderFinder::FolderFinder(const QString& maskText) {
    for (const QString& mask : maskText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString extension = mask.trimmed();
        if (extension.startsWith(QLatin1String("*.")))
            extension = extension.mid(2);
        m_extensions.append(extension.toUpper());
    }
}

void FolderFinder::Search(const QString& folder, const MatchHandler& onMatch,
                          const CancelTest& cancelled) const {
    auto stop = [&cancelled] { return cancelled && cancelled(); };
    QSet<QString> visited;
    std::vector<QString> pending{QDir::cleanPath(folder)};
    // Depth first, sub-folders in name order: a stack fed in reverse.
    while (!pending.empty() && !stop()) {
        const QString current = pending.back();
        pending.pop_back();
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        visited.insert(canonical);

        QDir dir(current);
        const QDir::Filters common = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList files = dir.entryList(QDir::Files | common, QDir::Name);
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

        const QStringList subFolders = dir.entryList(QDir::Dirs | common, QDir::Name);
        for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
            pending.push_back(prefix + *it);
    }
}
