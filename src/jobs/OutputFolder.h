#pragma once

#include <QString>

// The output folder a path typed on the " Output " page names, ending with '/': "~" and
// "~/..." stand for the home folder, as in a shell. Empty when it names none: an empty
// text, or a relative path, which would land wherever the program happened to start.
QString TypedOutputFolder(const QString& typed, const QString& home);

// Why a typed path names no output folder: nothing typed, or a path that is not a full one.
QString TypedOutputFolderProblem(const QString& typed);
