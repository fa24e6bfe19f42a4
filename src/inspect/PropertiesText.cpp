#include "inspect/PropertiesText.h"

#include <QLocale>
#include <cmath>

namespace {
constexpr double Kibibyte = 1024.0;
constexpr double Mebibyte = 1024.0 * 1024.0;
constexpr double Gibibyte = 1024.0 * 1024.0 * 1024.0;

// Whole and grouped, rounded half away from zero as a "#,0" picture rounds.
QString Grouped(double value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(std::llround(value)));
}
} // namespace

QString PropertiesSizeText(qint64 bytes) {
    const auto n = static_cast<double>(bytes);
    if (n < Kibibyte)
        return Grouped(n) + QStringLiteral(" bytes");
    if (n < Mebibyte)
        return Grouped(n / Kibibyte) + QStringLiteral(" KB");
    if (n < Gibibyte)
        return Grouped(n / Mebibyte) + QStringLiteral(" MB");
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(n / Gibibyte, 'f', 2) + QStringLiteral(" GB");
}
