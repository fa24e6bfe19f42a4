#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The disc image as genisoimage makes it: ISO 9660 level 3 with Rock Ridge and Joliet (long
// names), bridged with UDF 1.02, every file in the root folder.

struct IsoImageFile {
    QString path; // absolute path of the source
    QString name; // the name on the disc
};

struct IsoImageSpec {
    QString volumeLabel;
    QString applicationId;
    std::vector<IsoImageFile> files;
};

// genisoimage's arguments for the image (written to standard output), or with printSize
// for its exact size in 2048-byte blocks.
QStringList IsoImageArguments(const IsoImageSpec& spec, bool printSize);

// The name a file gets on the disc: names longer than the Joliet and UDF trees hold are
// shortened in their stem, so that they keep their extension.
QString DiscName(const QString& name);

// The name genisoimage gives a file in its Joliet and UDF trees: cut to 103 UTF-16 units,
// with "*:;?\" replaced by "_". Two files with the same such name fail the image.
QString JolietName(const QString& name);

// Whether two names on the disc would be taken for one file: the same in Joliet and UDF,
// letter case aside (Windows and macOS readers ignore case).
bool NamesCollide(const QString& first, const QString& second);

// Whether genisoimage can take the name at all.
bool IsWritableName(const QString& name);

// The last count non-empty lines of a program's output, joined by blanks.
QString LastLines(const QByteArray& output, int count);
