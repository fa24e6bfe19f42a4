#pragma once

#include <QString>
#include <QStringList>

// Message and label texts carry single carriage returns as line breaks; widgets want "\n".
inline QString CrToLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The lines of such a text, empty ones kept, for writers that put each on a line of its own.
// A bare "\n" is no break here: it may belong to a name or a tag the text quotes.
inline QStringList TextLines(const QString& text) {
    return QString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
        .split(QLatin1Char('\r'));
}
