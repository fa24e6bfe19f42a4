/*
 * Tells whether a path may be taken as a watch source, testing it against the watched and output
 * folders, the extension test used when adding, the ledger's outputs and each part below the
 * watched folder.
 */
#include "watch/WatchSources.h"

#include "filelist/AcceptedFiles.h"
#include "watch/WatchLedger.h"

#include <QStringView>

namespace {
bool IsInside(const QString& path, const QString& folder) {
    // The slash keeps /w/ab from counting as inside /w/a.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}
} // namespace

bool MayBeWatchedSource(const QString& path, const QString& watchedFolder,
                        const QString& outputFolder, const WatchLedger& ledger) {
    if (!IsInside(path, watchedFolder) || !PassesExtensionTest(path) || ledger.IsOutput(path))
        return false;
    const QString below = path.mid(watchedFolder.size());
    for (const QStringView part : QStringView(below).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1Char('.')))
            return false;
    // The output folder itself may be the watched one: then only the outputs are left out.
    const QString watched =
        watchedFolder.endsWith(QLatin1Char('/')) ? watchedFolder.chopped(1) : watchedFolder;
    const QString output =
        outputFolder.endsWith(QLatin1Char('/')) ? outputFolder.chopped(1) : outputFolder;
    // When the folders are equal every path is inside the output, so only the ledger keeps outputs
    // out.
    return output == watched || !IsInside(path, output);
}
