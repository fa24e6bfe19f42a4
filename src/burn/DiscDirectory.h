#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

// The root folder of a data disc as its Joliet tree records it, read from the disc's own
// bytes. The bytes come from outside (a disc, an image): every length and position in them is
// checked before it is used.

// Reads size bytes of the disc from offset into data; false with a reason when it cannot.
using DiscReader = std::function<bool(qint64 offset, char* data, qint64 size, QString* error)>;

constexpr qint64 DiscBlockBytes = 2048;

struct DiscFileExtent {
    QString name;  // as the Joliet tree records it, without a version suffix (";1")
    qint64 offset; // of the file's first byte on the disc
    qint64 size;   // as recorded (a file over 4 GiB shows a shortened size in this tree)
};

struct DiscDirectory {
    QList<DiscFileExtent> files; // in the order of the folder; sub-folders are left out
    QString error;               // empty when the folder was read
};

DiscDirectory ReadJolietRoot(const DiscReader& read);
