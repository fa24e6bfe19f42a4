#pragma once

#include <QString>
#include <QStringList>

// Parameter `index` of the program's argument vector (0 is the program itself); an empty
// text when there is no such parameter.
inline QString ParamStr(const QStringList& arguments, int index) {
    return index >= 0 && index < arguments.size() ? arguments.at(index) : QString();
}

// Started with "x" as the last parameter: the run saves its log and ends the program,
// and nobody is there to answer a question.
inline bool IsUnattended(const QStringList& arguments) {
    return arguments.size() > 1 && arguments.last().toLower() == QStringLiteral("x");
}
