#pragma once

#include <QString>

// Message and label texts carry single carriage returns as line breaks; widgets want "\n".
inline QString CrToLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
