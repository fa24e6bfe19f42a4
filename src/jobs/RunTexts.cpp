/*
 * Builds the texts a run shows and saves: output sizes, clock times, overwrite questions, lengths
 * in seconds, output file names and the bytes of the run log. Each function stands alone and only
 * turns its arguments into a string or bytes; RunLogBytes also uses TextLines to break up lines
 * that hold several.
 */
#include "jobs/RunTexts.h"

#include "common/LineBreaks.h"

#include <QLocale>
#include <cmath>

QString OutputSizeText(qint64 bytes) {
    constexpr qint64 Mebibyte = 1048576;
    QLocale grouped;
    // Clearing OmitGroupSeparator makes the thousands separator appear even when the default
    // locale's options would leave it out, so 1024 KB reads "1,024 KB".
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Exactly 1 MiB still counts as KB: 1048576 bytes gives "1,024 KB" and 1048577 gives "1.00
    // MB"; 1536 bytes rounds 1.5 to "2 KB".
    if (bytes <= Mebibyte)
        return grouped.toString(std::llround(static_cast<double>(bytes) / 1024)) +
               QStringLiteral(" KB");
    return grouped.toString(static_cast<double>(bytes) / Mebibyte, 'f', 2) + QStringLiteral(" MB");
}

QString ClockText(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    // Whole days are dropped: 90061 s leaves 3661 s in the day, which gives "01:01:01".
    const qint64 inDay = seconds % (24 * 3600);
    auto two = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    return two(inDay / 3600) + QLatin1Char(':') + two((inDay / 60) % 60) + QLatin1Char(':') +
           two(inDay % 60);
}

QString OverwriteQuestion(const QString& outputFileName) {
    // Paragraphs of the question are set apart by two carriage returns.
    return QStringLiteral("File \"") + outputFileName +
           QStringLiteral("\" already exists!\r\rOverwrite existing file?");
}

QString ReplaceSourceQuestion(const QString& sourceFileName) {
    return QStringLiteral("File \"") + sourceFileName +
           QStringLiteral(
               "\" is the original file itself!\r\rThe original file will be replaced by "
               "the converted copy and will be lost.\r\rReplace the original file?");
}

QString SecondsText(qint64 microseconds) {
    // QString::number ignores the locale, so the point is always '.': 3140000 µs gives "3.1 s".
    return QString::number(static_cast<double>(microseconds) / 1e6, 'f', 1) + QStringLiteral(" s");
}

QString StoppedEarlyText(qint64 reached, qint64 whole) {
    QString text = QStringLiteral("Stopped early: the output holds ") + SecondsText(reached);
    // A whole length of zero or less stands for an unknown length, and the "of …" part is left
    // out.
    if (whole > 0)
        text += QStringLiteral(" of ") + SecondsText(whole);
    return text;
}

QString OutputFileName(const QString& sourceFileName, const QString& extension) {
    // Only the last dot counts: "clip.part1.avi" with ".mp4" gives "clip.part1.mp4".
    const int dot = sourceFileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? sourceFileName : sourceFileName.left(dot);
    return stem + extension;
}

QByteArray RunLogBytes(const QStringList& lines) {
    QString text;
    // A line of several (ffmpeg's reasons) keeps them as lines of the file.
    for (const QString& line : lines)
        for (const QString& part : TextLines(line))
            text += part + QStringLiteral("\r\n");
    QByteArray bytes;
    // Each UTF-16 code unit takes two bytes, low byte first; a surrogate pair comes out as two
    // units, because QString iterates code units.
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}
