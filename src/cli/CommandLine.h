#pragma once

#include <QString>
#include <QStringList>

// Parameter `index` of the program's argument vector (0 is the program itself); an empty
// text when there is no such parameter.
inline QString ParamStr(const QStringList& arguments, int index) {
    return index >= 0 && index < arguments.size() ? arguments.at(index) : QString();
}
