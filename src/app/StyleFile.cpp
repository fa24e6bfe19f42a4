/*
 * Parses the "key = value" text of a style file into a StyleFile and rejects the whole file at the
 * first line it cannot accept, or at the end if a required key is absent. ReadStyleFile reads at
 * most one byte past the size limit and passes the bytes to ParseStyleFile. ParseColor turns each
 * "#RRGGBB" value into an Rgb, and StylePaletteRoles names the keys that take a colour, both plain
 * and with the disabled suffix.
 */
#include "app/StyleFile.h"

#include <QFile>
#include <QSet>

namespace {
const QString NameKey = QStringLiteral("style");
const QString DisabledSuffix = QStringLiteral(".disabled");
const QString ButtonHotKey = QStringLiteral("ButtonHot");
const QString ButtonFocusedKey = QStringLiteral("ButtonFocused");
const QString ButtonPressedKey = QStringLiteral("ButtonPressed");

// Accepts exactly '#' plus six hex digits in either case and builds the value most significant
// digit first: "#00FF10" gives 0x00FF10. Six digits never exceed 0xFFFFFF, so the quint32 cannot
// overflow.
std::optional<Rgb> ParseColor(const QString& text) {
    if (text.size() != 7 || text[0] != QLatin1Char('#'))
        return std::nullopt;
    Rgb value = 0;
    for (int i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<Rgb>(digit);
    }
    return value;
}
} // namespace

const QStringList& StylePaletteRoles() {
    // The names match QPalette::ColorRole enumerators, so StylePalette can look them up by name.
    static const QStringList roles{QStringLiteral("Window"),
                                   QStringLiteral("WindowText"),
                                   QStringLiteral("Base"),
                                   QStringLiteral("AlternateBase"),
                                   QStringLiteral("ToolTipBase"),
                                   QStringLiteral("ToolTipText"),
                                   QStringLiteral("PlaceholderText"),
                                   QStringLiteral("Text"),
                                   QStringLiteral("Button"),
                                   QStringLiteral("ButtonText"),
                                   QStringLiteral("BrightText"),
                                   QStringLiteral("Light"),
                                   QStringLiteral("Midlight"),
                                   QStringLiteral("Dark"),
                                   QStringLiteral("Mid"),
                                   QStringLiteral("Shadow"),
                                   QStringLiteral("Highlight"),
                                   QStringLiteral("HighlightedText"),
                                   QStringLiteral("Link"),
                                   QStringLiteral("LinkVisited")};
    return roles;
}

std::optional<StyleFile> ParseStyleFile(const QByteArray& content) {
    const QString text = QString::fromUtf8(content);
    StyleFile style;
    // Holds every key met, of any kind, so a repeated key fails the file and the button keys can
    // be checked for at the end.
    QSet<QString> seen;
    const QStringList& roles = StylePaletteRoles();
    const QStringList buttonKeys{ButtonHotKey, ButtonFocusedKey, ButtonPressedKey};
    // Same order as buttonKeys, so the index found for a key selects the field to fill.
    Rgb* const buttonColors[] = {&style.buttonHot, &style.buttonFocused, &style.buttonPressed};

    // A line ending in "\r\n" still parses, because trimmed() removes the '\r'.
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // Only a '#' at the start of a line makes a comment; a colour value also begins with '#',
        // but after the '='.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Fails on -1 (no '=' at all) and on 0 (an empty key, as in "= #000000").
        if (equals <= 0)
            return std::nullopt;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // This check runs before the key's kind is known, so repeating even the name fails the
        // file.
        if (seen.contains(key))
            return std::nullopt;
        seen.insert(key);

        // The name is the only key whose value is not a colour. It may not take the standard
        // style's name, which ActivateStyle handles without a file.
        if (key == NameKey) {
            if (value.isEmpty() || value == QLatin1String(StandardStyleName))
                return std::nullopt;
            style.name = value;
            continue;
        }
        // Every other key needs a valid colour before its kind is checked.
        const std::optional<Rgb> color = ParseColor(value);
        if (!color)
            return std::nullopt;
        if (roles.contains(key)) {
            style.colors.insert(key, *color);
        } else if (key.endsWith(DisabledSuffix) &&
                   roles.contains(key.chopped(DisabledSuffix.size()))) {
            style.disabledColors.insert(key.chopped(DisabledSuffix.size()), *color);
        } else if (const qsizetype button = buttonKeys.indexOf(key); button >= 0) {
            *buttonColors[button] = *color;
        } else {
            return std::nullopt;
        }
    }

    // Duplicates were already rejected, so colors holding one entry per role means every role was
    // given. The button fields default to 0, so only seen can show they were set.
    if (style.name.isEmpty() || style.colors.size() != roles.size())
        return std::nullopt;
    for (const QString& key : buttonKeys)
        if (!seen.contains(key))
            return std::nullopt;
    return style;
}

std::optional<StyleFile> ReadStyleFile(const QString& path) {
    QFile file(path);
    // An empty path fails before any open is tried.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells a file of exactly 65536 bytes, which is accepted, from
    // a larger one without reading the rest of it.
    const QByteArray content = file.read(MaxStyleFileBytes + 1);
    if (content.size() > MaxStyleFileBytes)
        return std::nullopt;
    return ParseStyleFile(content);
}
