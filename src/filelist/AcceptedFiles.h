#pragma once

#include <QString>

// The video extensions the program takes, as one text: the masks of the folder search
// and the text in which a file's extension is looked up.
extern const QString AcceptedMaskText;

// The file's extension with its dot, upper-cased, found anywhere in AcceptedMaskText.
// A plain substring test: ".MPE" or ".M" pass too and are left to the decoder to judge.
// A file without an extension fails.
bool PassesExtensionTest(const QString& path);

// The size of the file as its folder lists it; 0 when it cannot be found.
qint64 FileSizeOf(const QString& path);
