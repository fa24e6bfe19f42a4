#pragma once

#include "app/ToolbarColors.h"

class Tfrm_Main;

// The standard style's window-text colour.
Rgb SystemWindowText();

// Paints the main window's toolbar buttons and the note over the empty list.
void ApplyToolbarColors(Tfrm_Main& main, const ToolbarColors& colors);

// The colours the window is designed with, for the window's creation.
inline void ApplyDesignToolbarColors(Tfrm_Main& main) {
    ApplyToolbarColors(main, DesignToolbarColors(SystemWindowText()));
}
