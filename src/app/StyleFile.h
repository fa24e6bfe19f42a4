#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// A colour as 0xRRGGBB.
using Rgb = quint32;

// A visual style read from a style file such as "Dark.vsf" (the format is described at the top
// of that file): a name, a colour for every palette role, and the three toolbar button colours.
struct StyleFile {
    QString name;
    QMap<QString, Rgb> colors;         // palette role -> colour for enabled controls
    QMap<QString, Rgb> disabledColors; // palette role -> colour for disabled controls (optional)
    Rgb buttonHot = 0;
    Rgb buttonFocused = 0;
    Rgb buttonPressed = 0;
};

// The built-in standard style; no style file may take its name.
constexpr char StandardStyleName[] = "Windows";

// Style files larger than this are not style files.
constexpr qint64 MaxStyleFileBytes = 64 * 1024;

// The palette roles every style file must colour, named as the toolkit names them.
const QStringList& StylePaletteRoles();

// Nothing for a damaged or incomplete file: a missing or repeated key, an unknown key, a line
// that is not "key = value", a colour that is not "#RRGGBB", or an empty or reserved name.
std::optional<StyleFile> ParseStyleFile(const QByteArray& content);

// Nothing for a file that is missing, unreadable, too large or not a valid style file.
std::optional<StyleFile> ReadStyleFile(const QString& path);
