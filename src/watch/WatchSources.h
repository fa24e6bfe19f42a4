#pragma once

#include <QString>

class WatchLedger;

// Whether a file in the watched folder may be taken as a source: a file of a video type the
// program takes (as when adding), not hidden and not in a hidden folder (outputs are written
// under hidden names until they are whole, and desktops keep their own files there), not in
// the output folder when that lies inside the watched folder, and not an output the watch
// wrote itself (outputs may land in the watched folder). Paths are absolute and clean.
bool MayBeWatchedSource(const QString& path, const QString& watchedFolder,
                        const QString& outputFolder, const WatchLedger& ledger);
