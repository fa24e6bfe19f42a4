/*
 * Formats the texts of the burn work. These are the log's data, disc, refusal and verification
 * lines, and the progress amounts in whole megabytes. It also gives the step windows' elapsed
 * clocks, time stamps in the locale's long time format without its zone, and the message for a
 * drive that cannot be opened.
 */
#include "burn/BurnTexts.h"

#include "burn/BurnFlow.h"
#include "common/TextFormat.h"

#include <QLocale>
#include <cmath>

namespace {
constexpr double Mebibyte = 1048576.0;

QString TwoDigits(int value) {
    // Zero-padded to two digits: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString GroupedMegabytes(double bytes) {
    QLocale locale;
    // Group separators are forced on whatever the locale's default, so 1234 MiB reads as "1,234"
    // in an English locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Rounded to whole MiB: 1,572,864 bytes are 1.5 MiB and read as 2.
    return locale.toString(static_cast<qlonglong>(std::llround(bytes / Mebibyte)));
}

// "12 of 345 MB"
QString MegabytesOf(double part, double whole) {
    return GroupedMegabytes(part) + QStringLiteral(" of ") + GroupedMegabytes(whole) +
           QStringLiteral(" MB");
}

// Drops the time-zone fields ("t", "tt", ...) of a locale time format and the blank before them.
QString WithoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // Quote characters are copied too and only toggle the state; a 't' inside quotes is
        // literal text and stays.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // For example, "h:mm:ss AP t" becomes "h:mm:ss AP ", which trimming turns into "h:mm:ss
        // AP".
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result.append(c);
    }
    return result.trimmed();
}
} // namespace

QString NoDriveAccessText(const QStringList& drives) {
    // The drives are joined with commas; the user name comes from USER, or reads "<user>" when it
    // is unset.
    return QStringLiteral("No permission to open the CD/DVD/Blu-ray drive %1.\r\rAdd your user "
                          "to the \"cdrom\" group (for example: sudo adduser %2 cdrom), then "
                          "log out and in again.")
        .arg(drives.join(QStringLiteral(", ")),
             qEnvironmentVariable("USER", QStringLiteral("<user>")));
}

QString MediumName(const TMediumInfo& medium) {
    // Both DVD-RW type codes read as "DVD-RW"; any other medium keeps the burner's own type name.
    if (medium.MediumTypeCode == mtcDVD_RW_RO || medium.MediumTypeCode == mtcDVD_RW_SR)
        return QStringLiteral("DVD-RW");
    return medium.MediumType;
}

QString LogSizeText(double bytes) {
    return SizeToText(std::llround(bytes));
}

QString DataLine(int count, qint64 bytes) {
    // Only a count of exactly 1 is singular: "Data: 1 file, ..." but "Data: 0 files, ...".
    return QStringLiteral("Data: ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" file, ") : QStringLiteral(" files, ")) +
           LogSizeText(static_cast<double>(bytes));
}

QString DiscLine(const TMediumInfo& medium) {
    return QStringLiteral("Disc: ") + MediumName(medium) + QStringLiteral(", ") +
           LogSizeText(medium.MediumFreeSize);
}

QString LongTimeText(const QTime& time) {
    const QLocale locale;
    return locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString TimeStamp(const QTime& time) {
    return QLatin1Char('[') + LongTimeText(time) + QStringLiteral("] ");
}

QString RefusedFileLine(const QString& reason, const QString& path) {
    return reason + QStringLiteral("... ") + path;
}

QString LargeFileLine(const QString& path) {
    return QStringLiteral("Larger than 4 GB: only UDF readers see this file whole... ") + path;
}

QString WrittenText(double bytesWritten, double imageSize) {
    return QStringLiteral("Written: ") + MegabytesOf(bytesWritten, imageSize);
}

QString ReadText(double bytesRead, double total) {
    return QStringLiteral("Read: ") + MegabytesOf(bytesRead, total);
}

QString VerifyEndLine(int files, int failed) {
    const QString counted =
        QString::number(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    // With 3 files and none failed this reads "Verification passed: 3 of 3 files identical."; with
    // 2 failed it reads "Verification failed: 2 of 3 files differ."
    if (failed == 0)
        return QStringLiteral("Verification passed: ") + QString::number(files) +
               QStringLiteral(" of ") + counted + QStringLiteral(" identical.");
    return QStringLiteral("Verification failed: ") + QString::number(failed) +
           QStringLiteral(" of ") + counted + QStringLiteral(" differ.");
}

// For example, 90061 seconds (25 h 1 min 1 s) read "01:01:01".
QString BurnElapsedText(int seconds) {
    // The clock of a day: hours wrap after 24.
    return TwoDigits((seconds / 3600) % 24) + QLatin1Char(':') + TwoDigits((seconds / 60) % 60) +
           QLatin1Char(':') + TwoDigits(seconds % 60);
}

QString EraseElapsedText(int seconds) {
    // Minutes wrap after 60 and hours are not shown: 3725 seconds read "02:05".
    return TwoDigits((seconds / 60) % 60) + QLatin1Char(':') + TwoDigits(seconds % 60);
}
