#pragma once

#include "app/ToolbarColors.h"

#include <QString>
#include <functional>

class MessageBoxes;
class QLabel;
class QUrl;
class QWidget;

// The standard style's window-text colour.
Rgb SystemWindowText();

// What the look paints besides the style: the toolbar's buttons and the note over the empty
// list.
struct ToolbarLook {
    QWidget* toolbar = nullptr;
    QWidget* note = nullptr;
    QLabel* noteLabel = nullptr;
};

void ApplyToolbarColors(const ToolbarLook& look, const ToolbarColors& colors);

// The colours the window is designed with, for the window's creation.
inline void ApplyDesignToolbarColors(const ToolbarLook& look) {
    ApplyToolbarColors(look, DesignToolbarColors(SystemWindowText()));
}

// The dark theme (its style file beside the program) or the standard look. A missing or
// damaged style file leaves the look as it is; false then.
bool ApplyTheme(bool dark, const QString& programFolder, const ToolbarLook& look);

using ShellOpenFunction = std::function<bool(const QUrl&)>;

// The user guide, in the desktop's viewer; a warning when it is not there.
void ShowHelpFile(const QString& programFolder, const ShellOpenFunction& shellOpen,
                  MessageBoxes& messageBoxes, QWidget* owner);

// The About window, whose link opens the maker's site.
void ShowAboutWindow(const ShellOpenFunction& shellOpen, MessageBoxes& messageBoxes,
                     QWidget* owner);
