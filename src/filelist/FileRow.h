#pragma once

#include "filelist/SourceFacts.h"

#include <QString>
#include <array>

// One source file of the list. Every window reads rows through this layout: the eight
// sub-items are always present and always in this order.
enum class SubItem : int {
    DurationText = 0, // "hh:mm:ss"
    SizeText = 1,     // grouped bytes, empty for a 0-byte file
    Path = 2,         // full path as added
    DurationUs = 3,   // decimal microseconds, "0" when unknown
    SizeBytes = 4,    // decimal bytes
    FrameRate = 5,    // "29.97 fps" or "-"
    VideoBitRate = 6, // "1500 kb" or "-"
    FrameSize = 7,    // "1920x1080" or "-"
};

constexpr int SubItemCount = 8;

struct FileRow {
    QString caption;  // file name with extension, no folder
    QString mimeType; // the file type by its name alone; the view shows its desktop icon
    std::array<QString, SubItemCount> subItems;
    SourceFacts source; // what the conversions of this file are fitted to

    const QString& sub(SubItem item) const { return subItems[static_cast<int>(item)]; }
    QString& sub(SubItem item) { return subItems[static_cast<int>(item)]; }

    QString path() const { return sub(SubItem::Path); }
    qint64 durationUs() const { return sub(SubItem::DurationUs).toLongLong(); }
    qint64 sizeBytes() const { return sub(SubItem::SizeBytes).toLongLong(); }
};
