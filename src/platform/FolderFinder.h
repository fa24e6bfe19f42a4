#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The entries of a folder whose names are not valid UTF-8, shown as ShownLocalName writes
// them, in name order: regular files (and links to them) and sub-folders. The toolkit's own
// listing turns such names into text that names nothing.
struct UndecodableEntries {
    QStringList files;
    QStringList folders;
};
UndecodableEntries UndecodableEntriesOf(const QString& folder);

// Searches a folder and all its sub-folders for files matching a list of masks such as
// "*.MP4". Within each folder the matches are reported mask by mask, in the order of
// the masks, then the sub-folders are searched in name order. Masks ignore letter case.
// Folders that cannot be read are passed over; a symbolic link leading back to a folder
// already searched is not followed again, so the search always ends. Only regular files
// (and links to them) match: a named pipe or a device with a video name would block
// whoever opens it.
class FolderFinder {
public:
    using MatchHandler = std::function<void(const QString& folder, const QString& fileName)>;
    // Asked before every folder and every match; true ends the search there.
    using CancelTest = std::function<bool()>;
    // A file with a matching extension, or a sub-folder, whose name is not valid UTF-8: it
    // cannot be opened by its text, so it is reported (shown as ShownLocalName writes it)
    // instead of matched or searched.
    using UndecodableHandler = std::function<void(const QString& folder, const QString& shown)>;

    // masks: "*.3GP;*.ASF;..." (empty entries ignored)
    explicit FolderFinder(const QString& maskText);

    void Search(const QString& folder, const MatchHandler& onMatch,
                const CancelTest& cancelled = {},
                const UndecodableHandler& onUndecodable = {}) const;

private:
    bool MatchesMask(const QString& fileName) const;
    void ReportUndecodable(const QString& prefix, const UndecodableHandler& onUndecodable) const;

    QStringList m_extensions; // upper-case, without "*."
};
