#pragma once

#include <QString>
#include <QStringList>

// Splits converter option text into arguments the way a POSIX shell splits words, without
// expanding anything: blanks separate arguments; double quotes group (inside them a
// backslash escapes only '"' and '\'); single quotes group literally; outside quotes a
// backslash takes the next character as it is. Quoted parts join the text around them
// into one argument, and "" is an empty argument. An unclosed quote runs to the end.
QStringList SplitOptionText(const QString& text);

// True when a double or single quote in the text is never closed: a shell would refuse
// such a command rather than guess where the quoted part ends.
bool HasUnclosedQuote(const QString& text);

// The value after the last of the arguments named name ("-b:a" in "-b:a 128k"): ffmpeg takes
// the last one given. Empty when none is.
QString OptionValue(const QStringList& arguments, const QString& name);
