#pragma once

#include "watch/WatchSession.h"

class RunLauncher;

// What to watch and into where, as the command line or the window gives it.
struct WatchTarget {
    QString folder;       // absolute and clean
    QString outputFolder; // absolute and clean
    bool extractAudio = false;
};

// A watch's settings from the settings as they are now (the launcher's option text,
// extension, files at once, …), its record kept in stateFolder/watch/.
WatchSettings WatchSettingsFor(RunLauncher& launcher, const WatchTarget& target,
                               const QString& stateFolder, int quietSeconds);
