#pragma once

#include <QString>

// What the program says about itself: the About window shows it, the command line prints it,
// the update check compares against it.
constexpr char ProgramName[] = "Reelsmith";
constexpr char ProgramEdition[] = "Free version";
constexpr char ProgramVersion[] = "6.1";

// The maker's web host. It serves the update file and the home page that the About window's
// link and the update question open. A reserved name until the product has a real site, so no
// stranger's server is asked at every start.
constexpr char MakerHost[] = "www.quenvale.example";

// "Reelsmith 6.1": what --version prints and what another computer's program must answer.
inline QString ProgramNameAndVersion() {
    return QLatin1String(ProgramName) + QLatin1Char(' ') + QLatin1String(ProgramVersion);
}
