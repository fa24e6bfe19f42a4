#include "platform/IsoImage.h"

namespace {
// genisoimage stops with "Volume ID string too long" above this many bytes.
constexpr int VolumeLabelBytes = 32;
constexpr int ApplicationIdBytes = 128;
// With -joliet-long genisoimage keeps this many UTF-16 units of a name for Joliet and UDF.
constexpr int JolietNameLength = 103;

// Cuts text so that its UTF-8 form fits in maxBytes, never inside a character.
QString FitUtf8(const QString& text, int maxBytes) {
    QString fitted = text;
    while (fitted.toUtf8().size() > maxBytes)
        fitted.chop(fitted.size() >= 2 && fitted.at(fitted.size() - 1).isLowSurrogate() ? 2 : 1);
    return fitted;
}

// Longer "extensions" are taken as part of the name when a name is shortened.
constexpr int MaxKeptExtension = 16;

// The first units of text, never ending inside a surrogate pair.
QString CutUtf16(const QString& text, int units) {
    QString cut = text.left(units);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// genisoimage splits a graft point at its first "=" that has no backslash before it and then
// reads "\\" as "\" and "\=" as "=" on both sides; escaping both keeps every name and path
// whole. Only a name ending in a backslash cannot be written this way.
QString EscapeGraftPart(QString part) {
    part.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    part.replace(QLatin1Char('='), QStringLiteral("\\="));
    return part;
}
} // namespace

QStringList IsoImageArguments(const IsoImageSpec& spec, bool printSize) {
    QStringList arguments{QStringLiteral("-quiet"),
                          QStringLiteral("-input-charset"),
                          QStringLiteral("utf-8"),
                          QStringLiteral("-udf"),
                          QStringLiteral("-J"),
                          QStringLiteral("-R"),
                          QStringLiteral("-joliet-long"),
                          QStringLiteral("-iso-level"),
                          QStringLiteral("3"),
                          QStringLiteral("-allow-limited-size"),
                          QStringLiteral("-V"),
                          FitUtf8(spec.volumeLabel, VolumeLabelBytes)};
    if (!spec.applicationId.isEmpty())
        arguments << QStringLiteral("-A") << FitUtf8(spec.applicationId, ApplicationIdBytes);
    if (printSize)
        arguments << QStringLiteral("-print-size");
    // Graft points start with "/", so none is ever read as an option.
    arguments << QStringLiteral("-graft-points");
    for (const IsoImageFile& file : spec.files)
        arguments << QLatin1Char('/') + EscapeGraftPart(file.name) + QLatin1Char('=') +
                         EscapeGraftPart(file.path);
    return arguments;
}

QString DiscName(const QString& name) {
    if (name.size() <= JolietNameLength)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int extensionLength = dot > 0 ? static_cast<int>(name.size()) - dot : 0;
    // An "extension" taking most of the room is no extension: the name is cut like any.
    if (extensionLength == 0 || extensionLength > MaxKeptExtension)
        return CutUtf16(name, JolietNameLength);
    return CutUtf16(name.left(dot), JolietNameLength - extensionLength) + name.mid(dot);
}

QString JolietName(const QString& name) {
    QString joliet = name.left(JolietNameLength);
    for (QChar& c : joliet) {
        if (c == QLatin1Char('*') || c == QLatin1Char(':') || c == QLatin1Char(';') ||
            c == QLatin1Char('?') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    return joliet;
}

bool NamesCollide(const QString& first, const QString& second) {
    return JolietName(first).compare(JolietName(second), Qt::CaseInsensitive) == 0;
}

bool IsWritableName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.endsWith(QLatin1Char('\\'));
}

QString LastLines(const QByteArray& output, int count) {
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char(' '));
}
