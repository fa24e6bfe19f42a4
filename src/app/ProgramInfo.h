#pragma once

#include "common/ProgramIdentity.h"

#include <QDate>

// The desktop entry's name without ".desktop"; the build sets it, as it names the installed
// desktop entry, icon and software-centre entry after it.
constexpr char DesktopEntryId[] = REELSMITH_APP_ID;

// The compiler's __DATE__ text ("Nov  4 2025") as a date; an invalid date for anything else.
QDate CompilerDateToDate(const char* compilerDate);
