#pragma once

#include <QString>
#include <QStringList>

// Parameter `index` of the program's argument vector (0 is the program itself); an empty
// text when there is no such parameter.
inline QString ParamStr(const QStringList& arguments, int index) {
    return index >= 0 && index < arguments.size() ? arguments.at(index) : QString();
}

// "reelsmith --add <files...>": how the desktop's "Open with" starts the program. The files
// are added to the list and nothing else happens; there is no output folder and no job.
// (The positional form cannot serve: its second parameter is the output folder.)
inline bool IsAddOnly(const QStringList& arguments) {
    return ParamStr(arguments, 1) == QStringLiteral("--add");
}

// Started with "x" as the last parameter: the run saves its log and ends the program,
// and nobody is there to answer a question.
inline bool IsUnattended(const QStringList& arguments) {
    return arguments.size() > 1 && !IsAddOnly(arguments) &&
           arguments.last().toLower() == QStringLiteral("x");
}

// The output folder the command line names; empty when it names none.
inline QString CommandLineOutputFolder(const QStringList& arguments) {
    return IsAddOnly(arguments) ? QString() : ParamStr(arguments, 2);
}
