/*
 * Keeps a per-process list of registered style files and the index of the active one. A style is
 * applied by switching the application to the Fusion base style and setting an application palette
 * built from the file's colours. ActivateStyle finds only names that RegisterStyle has added;
 * ActiveStyle and CurrentLogTheme read the same registry, where index -1 means the standard style.
 */
#include "app/StyleManager.h"

#include <QApplication>
#include <QMetaEnum>
#include <QStyle>
#include <QStyleFactory>
#include <vector>

namespace {
// Every style of ours paints with Fusion; a style file supplies the palette.
const QString BaseStyle = QStringLiteral("Fusion");

struct Registry {
    std::vector<StyleFile> styles;
    int active = -1; // -1: the standard style
};

// Styles belong to the application, like its palette: one registry per run.
Registry& Styles() {
    static Registry registry;
    return registry;
}

// A linear search for an exact, case-sensitive name match.
int IndexOf(const QString& name) {
    const std::vector<StyleFile>& styles = Styles().styles;
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Style names may differ in case, so the comparison ignores case; setStyle is called only when the
// current style is not already Fusion.
void UseBaseStyle() {
    if (QApplication::style()->name().compare(BaseStyle, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(BaseStyle));
}
} // namespace

bool IsStyleLoaded(const QString& name) {
    // The standard name counts as loaded, so RegisterStyle never adds a file that claims it.
    return name == QLatin1String(StandardStyleName) || IndexOf(name) >= 0;
}

void RegisterStyle(const StyleFile& style) {
    if (!IsStyleLoaded(style.name))
        Styles().styles.push_back(style);
}

bool ActivateStyle(const QString& name) {
    if (name == QLatin1String(StandardStyleName)) {
        UseBaseStyle();
        QApplication::setPalette(QApplication::style()->standardPalette());
        Styles().active = -1;
        return true;
    }
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    UseBaseStyle();
    // The palette is rebuilt from the file each time, so reactivating a style restores its colours
    // after any palette change made since.
    QApplication::setPalette(StylePalette(Styles().styles[static_cast<size_t>(index)]));
    Styles().active = index;
    return true;
}

const StyleFile* ActiveStyle() {
    const Registry& registry = Styles();
    return registry.active < 0 ? nullptr : &registry.styles[static_cast<size_t>(registry.active)];
}

QPalette StylePalette(const StyleFile& style) {
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    QPalette palette;
    // Role names that are not enumerators are skipped. fromRgb ignores the top byte, so every
    // 0xRRGGBB colour comes out opaque.
    auto apply = [&roles, &palette](const QMap<QString, Rgb>& colors, QPalette::ColorGroup group) {
        for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
            bool known = false;
            const int role = roles.keyToValue(it.key().toLatin1().constData(), &known);
            if (known)
                palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                                 QColor::fromRgb(static_cast<QRgb>(it.value())));
        }
    };
    // Enabled colours go to every group first; the disabled ones then overwrite only the Disabled
    // group, so this order matters.
    apply(style.colors, QPalette::All);
    apply(style.disabledColors, QPalette::Disabled);
    return palette;
}

LogTheme CurrentLogTheme() {
    const StyleFile* style = ActiveStyle();
    // A default LogTheme while the standard style is active; otherwise the style's WindowText
    // colour is marked as set.
    if (!style)
        return {};
    return {true,
            QColor::fromRgb(static_cast<QRgb>(style->colors.value(QStringLiteral("WindowText"))))};
}
