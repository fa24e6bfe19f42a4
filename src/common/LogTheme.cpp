/*
 * Any active style counts as dark, with its WindowText colour as the text; without a style the
 * light defaults apply.
 */
#include "common/LogTheme.h"

#include "app/StyleManager.h"

LogTheme CurrentLogTheme() {
    const StyleFile* style = ActiveStyle();
    if (!style)
        return {};
    return {true,
            QColor::fromRgb(static_cast<QRgb>(style->colors.value(QStringLiteral("WindowText"))))};
}
