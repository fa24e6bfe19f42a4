#pragma once

#include <QColor>

// What the theme changes in the coloured logs of the run and burn windows: under the dark
// style black becomes the style's text colour (the font colour of the main window's toolbar)
// and blue, green and red lighter shades.
struct LogTheme {
    bool dark = false;
    QColor text; // replaces black; valid only when dark
};
