#pragma once

#include <QString>

// The output folder a path typed on the " Output " page names, ending with '/': "~" and
// "~/..." stand for the home folder, as in a shell. Empty when it names none: an empty
// text, or a relative path, which would land wherever the program happened to start.
QString TypedOutputFolder(const QString& typed, const QString& home);

// Why a typed path names no output folder: nothing typed, or a path that is not a full one.
QString TypedOutputFolderProblem(const QString& typed);

// The run's output folder as a full path ending with '/' (empty stays empty: beside each
// source). A relative one, as the command line may name it, is taken from the working folder
// now, so that a run continued from elsewhere still writes where this one did.
QString AbsoluteOutputFolder(const QString& folder);
