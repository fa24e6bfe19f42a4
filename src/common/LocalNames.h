#pragma once

#include <QByteArray>
#include <QString>

// File names on Linux are bytes; the program holds them as text, which only works for names
// that are valid UTF-8. A name that is not cannot be opened through its text form: such names
// are shown with every byte that is not part of a valid UTF-8 sequence written as "\xNN", so
// they can be told apart and reported rather than silently lost.
QString ShownLocalName(const QByteArray& bytes);

// True when the text stands for an existing file or folder whose name is not valid UTF-8
// (a text made by ShownLocalName): it cannot be opened, and that is the reason to give.
bool IsUndecodableName(const QString& shown);
