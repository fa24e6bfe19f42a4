/*
 * Builds the toolbar colour rows for the designed look, the standard style and a registered style,
 * in ToolbarColors' field order: font, face, frame, pressed, note opacity, note background.
 */
#include "app/ToolbarColors.h"

namespace {
constexpr Rgb White = 0xFFFFFF;
}

// Unlike the standard row, the note is opaque here and painted white.
ToolbarColors DesignToolbarColors(Rgb systemWindowText) {
    return {systemWindowText, 0xF1F5FA, 0xA4CEF9, 0xA4CEF9, true, White};
}

ToolbarColors StandardToolbarColors(Rgb systemWindowText) {
    return {systemWindowText, 0xE8EFF7, 0x62A2E4, 0xC9E0F7, false, 0};
}

// A role missing from colors would read as 0, but ParseStyleFile requires every role.
ToolbarColors StyleToolbarColors(const StyleFile& style) {
    return {style.colors.value(QStringLiteral("WindowText")),
            style.buttonHot,
            style.buttonFocused,
            style.buttonPressed,
            true,
            style.colors.value(QStringLiteral("Window"))};
}
