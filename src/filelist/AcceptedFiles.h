#pragma once

#include <QString>

// The video extensions the program takes, as one text: the masks of the folder search
// and the list a file's extension must be one of.
extern const QString AcceptedMaskText;

// The file's extension equals one of AcceptedMaskText's, ignoring case. A file without
// an extension fails.
bool PassesExtensionTest(const QString& path);

// The size of the file as its folder lists it; 0 when it cannot be found.
qint64 FileSizeOf(const QString& path);
