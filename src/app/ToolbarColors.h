#pragma once

#include "app/StyleFile.h"

// The colours of the toolbar buttons and of the note over the empty list.
struct ToolbarColors {
    Rgb font = 0;
    Rgb face = 0;
    Rgb frame = 0;
    Rgb pressed = 0;
    bool noteOpaque = false;
    Rgb noteBackground = 0;
};

// The colours the window is designed with, kept until the theme first sets its own.
ToolbarColors DesignToolbarColors(Rgb systemWindowText);
// The standard style's row.
ToolbarColors StandardToolbarColors(Rgb systemWindowText);
// A registered style's row: its window text, its hot, focused and pressed button colours, and
// a note that paints the style's window colour.
ToolbarColors StyleToolbarColors(const StyleFile& style);
