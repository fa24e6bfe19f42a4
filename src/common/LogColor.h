#pragma once

// The six colours of the run and burn logs; the log pane maps them to the theme's colours.
enum class LogColor { Black, Blue, Green, Red, Maroon, Grey };
