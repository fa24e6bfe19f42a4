/*
 * Turns durations, byte counts, frame rates, bit rates and frame sizes into display text. Numbers
 * go through the default QLocale, with thousands separators only where a helper asks for them;
 * each call builds its locale afresh, so a change of the default locale shows at the next call.
 */
#include "common/TextFormat.h"

#include <QLocale>
#include <cmath>

namespace {
constexpr qint64 Mebibyte = 1024LL * 1024;
constexpr qint64 Gibibyte = 1024LL * Mebibyte;

// Pads with zeros to at least two digits; wider values keep every digit, so 125 hours gives "125".
QString TwoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QLocale UngroupedLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QLocale GroupedLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

QString DurationToText(qint64 microseconds) {
    // Whole seconds by truncation: 3,723,900,000 microseconds gives 3723 seconds, which reads
    // 01:02:03.
    const qint64 seconds = microseconds / MicrosecondsPerSecond;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 secs = seconds % 60;
    return TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') +
           TwoDigits(secs);
}

QString SizeToText(qint64 bytes) {
    // Exactly 1,073,741,824 bytes still takes this branch and gives 1,024 MB in an English locale;
    // one byte more gives 1.00 GB.
    if (bytes <= Gibibyte) {
        // Rounded half away from zero, as a "#,0" picture rounds.
        const qint64 megabytes = std::llround(static_cast<double>(bytes) / Mebibyte);
        return GroupedLocale().toString(megabytes) + QStringLiteral(" MB");
    }
    return UngroupedLocale().toString(static_cast<double>(bytes) / Gibibyte, 'f', 2) +
           QStringLiteral(" GB");
}

QString GroupedBytesText(qint64 bytes) {
    if (bytes == 0)
        return QString();
    return GroupedLocale().toString(bytes);
}

QString FrameRateText(int numerator, int denominator) {
    if (denominator == 0)
        return QStringLiteral("-");
    const double rate = static_cast<double>(numerator) / denominator;
    return UngroupedLocale().toString(rate, 'f', 2) + QStringLiteral(" fps");
}

QString VideoBitRateText(qint64 bitsPerSecond) {
    if (bitsPerSecond <= 0)
        return QStringLiteral("-");
    // Truncates toward zero: 1,499,999 bits per second gives 1499 kb, with no grouping.
    return QString::number(bitsPerSecond / 1000) + QStringLiteral(" kb");
}

QString FrameSizeText(int width, int height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}
