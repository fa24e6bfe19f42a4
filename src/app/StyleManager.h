#pragma once

#include "app/StyleFile.h"
#include "common/LogTheme.h"

#include <QPalette>

// The visual styles of this run. A style file is registered once and then activated by name;
// the standard style is always there. Activating a style restyles every window of the
// application, including those opened later.
bool IsStyleLoaded(const QString& name);
// A name already registered keeps its first registration.
void RegisterStyle(const StyleFile& style);
// False, and nothing changes, for a name that is neither registered nor the standard style.
bool ActivateStyle(const QString& name);
// The active style, or nothing while the standard style is active.
const StyleFile* ActiveStyle();

QPalette StylePalette(const StyleFile& style);

// The log theme of the active style, handed to the windows with coloured logs when they open.
LogTheme CurrentLogTheme();
