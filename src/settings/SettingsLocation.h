#pragma once

#include <QString>

// The folder of the settings file: $APPDATA/Quenvale/Reelsmith/ when APPDATA is set,
// otherwise under the XDG configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// Ends with '/'. It is not created here.
QString SettingsFolder();

// The settings file in that folder.
QString SettingsFilePath();

// From now on the settings are those of this file (and SettingsFolder() its folder).
void UseSettingsFile(const QString& path);
