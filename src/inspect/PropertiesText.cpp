/*
 * Turns the properties window's values into text: a byte count scaled to bytes, KB, MB or GB, the
 * list's bit rate with a per-second unit, a stream kind's caption, and a stream's known details
 * joined by commas. Sizes below a gibibyte go through Grouped in the default locale, and larger
 * ones get two fixed decimals.
 */
#include "inspect/PropertiesText.h"

#include "common/TextFormat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {
constexpr double Kibibyte = 1024.0;
constexpr double Mebibyte = 1024.0 * 1024.0;
constexpr double Gibibyte = 1024.0 * 1024.0 * 1024.0;

// Whole and grouped, rounded half away from zero as a "#,0" picture rounds.
QString Grouped(double value) {
    // The default locale may be set to leave separators out, so the option is cleared to force
    // them. llround then rounds 1536 / 1024 = 1.5 up to 2, so 1536 bytes read "2 KB".
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(std::llround(value)));
}
} // namespace

// The unit is chosen on the raw count, but rounding happens after dividing. So 1,048,575 bytes,
// just under a mebibyte, give 1023.999 and read "1,024 KB" in a locale that groups with commas.
QString PropertiesSizeText(qint64 bytes) {
    const auto n = static_cast<double>(bytes);
    if (n < Kibibyte)
        return Grouped(n) + QStringLiteral(" bytes");
    if (n < Mebibyte)
        return Grouped(n / Kibibyte) + QStringLiteral(" KB");
    if (n < Gibibyte)
        return Grouped(n / Mebibyte) + QStringLiteral(" MB");
    QLocale locale;
    // Grouping is turned off here, so 2048 GiB read "2048.00 GB" in an English locale.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(n / Gibibyte, 'f', 2) + QStringLiteral(" GB");
}

QString PropertiesBitRateText(const QString& listText) {
    if (listText.endsWith(QLatin1String(" kb")))
        return listText + QStringLiteral("/s");
    return listText;
}

// Other leaves the switch and shares the final return with any value the cases do not name, so
// every kind gets a caption.
QString PropertiesStreamCaption(TStreamKind kind) {
    switch (kind) {
    case TStreamKind::Video:
        return QStringLiteral("Video:");
    case TStreamKind::Audio:
        return QStringLiteral("Audio:");
    case TStreamKind::Subtitle:
        return QStringLiteral("Subtitle:");
    case TStreamKind::Other:
        break;
    }
    return QStringLiteral("Other:");
}

QString PropertiesStreamText(const TStreamInfo& stream) {
    QStringList parts;
    if (!stream.Codec.isEmpty())
        parts << stream.Codec;
    if (stream.Width > 0 && stream.Height > 0)
        parts << FrameSizeText(stream.Width, stream.Height);
    // A cover picture takes the rate's place. A rate with a zero or negative part is left out
    // rather than passed to FrameRateText.
    if (stream.CoverPicture)
        parts << QStringLiteral("cover picture");
    else if (stream.FrameRate.num > 0 && stream.FrameRate.den > 0)
        parts << FrameRateText(stream.FrameRate.num, stream.FrameRate.den);
    if (!stream.ChannelLayout.isEmpty())
        parts << stream.ChannelLayout;
    if (stream.SampleRate > 0)
        parts << QString::number(stream.SampleRate) + QStringLiteral(" Hz");
    if (!stream.Language.isEmpty())
        parts << stream.Language;
    if (!stream.Title.isEmpty())
        parts << QLatin1Char('"') + stream.Title + QLatin1Char('"');
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}
