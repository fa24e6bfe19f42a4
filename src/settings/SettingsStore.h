#pragma once

#include "profiles/Catalogue.h"

#include <QString>
#include <array>

class IniFile;

// Everything reelsmith.ini keeps, as a plain value: what the main window shows is set from it
// when the program starts and taken into it when the program ends. A value the file does not
// hold reads as its default; the sizes the window works out for itself read as Unset.
struct StoredSettings {
    static constexpr int Unset = -1;
    static inline const QString DefaultRemoteProgram = QStringLiteral("reelsmith");
    // Far beyond any real conversion's pause; only a file edited by hand changes it.
    static constexpr int DefaultStallSeconds = 600;
    static constexpr int DefaultWatchQuietSeconds = 30;

    // [Reelsmith]
    int locationOption = 1; // 1 output folder, 2 beside the original, 3 the path given
    QString location;
    QString addPath; // the Add Files window's folder and view
    int addView = 0;
    bool checkForUpdate = true;
    bool originalSettings = true;
    QString customFrameSize = Catalogue::DefaultCustomFrameSize();
    std::array<int, 4> columnWidths{Unset, Unset, Unset, Unset};
    int width = Unset;
    int height = Unset;
    int tab = 0;
    bool maximized = false; // the last normal size is kept beside it

    // [Settings]
    bool dark = false;
    bool keepDates = true;
    bool keepTracks = false;
    int loudness = 0; // the position of "Loudness:"
    int profileType = 0;
    int profileFormat = 0;
    int cpuUsage = 2;
    int threads = 0;
    SettingPositions positions;
    QString hosts;
    QString remoteProgram = DefaultRemoteProgram;
    int stallSeconds = DefaultStallSeconds; // read, never written
    // How long a file in a watched folder must keep still before it is taken; read, never
    // written.
    int watchQuietSeconds = DefaultWatchQuietSeconds;
};

StoredSettings ReadStoredSettings(const IniFile& ini);

// Writes every key the program keeps into ini, leaving every other key and section as the
// file had them. A maximized window keeps the width and height the file had.
void WriteStoredSettings(IniFile& ini, const StoredSettings& settings);
