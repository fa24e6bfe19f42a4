/*
 * Turns the compiler's date text into a QDate by splitting it on spaces, taking the month from its
 * three-letter name and reading day and year as integers.
 */
#include "app/ProgramInfo.h"

#include <QString>
#include <QStringList>

QDate CompilerDateToDate(const char* compilerDate) {
    static const QStringList months{
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // __DATE__ pads a one-digit day with a space ("Nov  4 2025"), and SkipEmptyParts drops the
    // empty part this leaves, so the text still splits into three parts.
    const QStringList parts =
        QString::fromLatin1(compilerDate).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return {};
    // indexOf gives -1 for an unknown name, so month is 0 exactly then; "Nov" is index 10, so
    // month 11.
    const int month = static_cast<int>(months.indexOf(parts[0])) + 1;
    bool dayOk = false;
    bool yearOk = false;
    const int day = parts[1].toInt(&dayOk);
    const int year = parts[2].toInt(&yearOk);
    if (month == 0 || !dayOk || !yearOk)
        return {};
    return QDate(year, month, day);
}
