#pragma once

#include <QDate>

// What the program says about itself: the About window shows it, the update check compares
// against it.
constexpr char ProgramName[] = "Reelsmith";
constexpr char ProgramEdition[] = "Free version";
constexpr char ProgramVersion[] = "6.1";

// The desktop entry's name without ".desktop"; the build sets it, as it names the installed
// desktop entry, icon and software-centre entry after it.
constexpr char DesktopEntryId[] = REELSMITH_APP_ID;

// The maker's web host. It serves the update file and the home page that the About window's
// link and the update question open. A reserved name until the product has a real site, so no
// stranger's server is asked at every start.
constexpr char MakerHost[] = "www.quenvale.example";

// The compiler's __DATE__ text ("Nov  4 2025") as a date; an invalid date for anything else.
QDate CompilerDateToDate(const char* compilerDate);
