/*
 * Moves the program's settings between an IniFile and a StoredSettings value, using two sections:
 * a main one for window and file-choice state and a conversion one for encoding choices. Each read
 * passes the field's own default as the fallback, so a key missing from the file leaves the
 * default in place. Window sizes and column widths fall back to Unset instead, so the window can
 * work them out. The setting-box positions go through one table of key names and member pointers,
 * so reading and writing always use the same keys.
 */
#include "settings/SettingsStore.h"

#include "settings/IniFile.h"
#include "settings/StoredValues.h"

namespace {
// Section for window, location and update keys.
const QString Main = QStringLiteral("Reelsmith");
// Section for conversion choices, setting-box positions and remote and watch values.
const QString Conversion = QStringLiteral("Settings");

// The setting boxes' keys, in the order the file has always had them.
struct PositionKey {
    const char* key;
    // Which int inside SettingPositions this key holds; s.positions.*position reaches that field
    // for both reading and writing.
    int SettingPositions::*position;
};
const PositionKey PositionKeys[] = {
    {"VideoFormat2", &SettingPositions::videoFormat},
    {"VideoEncoder2", &SettingPositions::videoEncoder},
    {"VideoAspect2", &SettingPositions::aspect},
    {"VideoFrameSize2", &SettingPositions::frameSize},
    {"VideoFrameRate2", &SettingPositions::frameRate},
    {"VideoBitRate2", &SettingPositions::videoBitrate},
    {"AudioFormat2", &SettingPositions::audioFormat},
    {"AudioEncoder2", &SettingPositions::audioEncoder},
    {"AudioChannel2", &SettingPositions::channel},
    {"AudioSampleRate2", &SettingPositions::sampleRate},
    {"AudioBitRate2", &SettingPositions::audioBitrate},
};

// Keys are one-based while columns are zero-based: column 0 gives "Column1" and column 3 gives
// "Column4".
QString ColumnKey(int column) {
    return QStringLiteral("Column%1").arg(column + 1);
}
} // namespace

StoredSettings ReadStoredSettings(const IniFile& ini) {
    StoredSettings s;
    s.locationOption = ini.ReadInteger(Main, QStringLiteral("LocOption"), s.locationOption);
    s.location = ini.ReadString(Main, QStringLiteral("Location"), s.location);
    s.addPath = ini.ReadString(Main, QStringLiteral("AddPath"), s.addPath);
    s.addView = ini.ReadInteger(Main, QStringLiteral("AddView"), s.addView);
    s.checkForUpdate = ini.ReadBool(Main, QStringLiteral("Update"), s.checkForUpdate);
    s.originalSettings = ini.ReadBool(Main, QStringLiteral("OriginalSettings"), s.originalSettings);
    // A size text the custom size dialog could not have written is replaced by the catalogue
    // default, so a damaged file cannot put a malformed size into the window.
    s.customFrameSize =
        ValidCustomFrameSize(ini.ReadString(Main, QStringLiteral("Custom"), s.customFrameSize));
    // Four columns, keys Column1 to Column4; a missing key reads as Unset, so the window sizes
    // that column itself.
    for (int column = 0; column < 4; ++column)
        s.columnWidths[static_cast<std::size_t>(column)] =
            ini.ReadInteger(Main, ColumnKey(column), StoredSettings::Unset);
    s.height = ini.ReadInteger(Main, QStringLiteral("Height"), StoredSettings::Unset);
    s.width = ini.ReadInteger(Main, QStringLiteral("Width"), StoredSettings::Unset);
    s.tab = ini.ReadInteger(Main, QStringLiteral("Tab"), s.tab);
    s.maximized = ini.ReadBool(Main, QStringLiteral("Maximized"), s.maximized);

    s.dark = ini.ReadBool(Conversion, QStringLiteral("Dark"), s.dark);
    s.keepDates = ini.ReadBool(Conversion, QStringLiteral("KeepDates"), s.keepDates);
    s.keepTracks = ini.ReadBool(Conversion, QStringLiteral("KeepTracks"), s.keepTracks);
    s.loudness = ini.ReadInteger(Conversion, QStringLiteral("Loudness"), s.loudness);
    s.profileType = ini.ReadInteger(Conversion, QStringLiteral("ProfileType"), s.profileType);
    s.profileFormat = ini.ReadInteger(Conversion, QStringLiteral("ProfileFormat"), s.profileFormat);
    s.cpuUsage = ini.ReadInteger(Conversion, QStringLiteral("CPUusage"), s.cpuUsage);
    s.threads = ini.ReadInteger(Conversion, QStringLiteral("Threads"), s.threads);
    // The fallback is the position the struct already holds, so a missing key keeps the default
    // position.
    for (const PositionKey& p : PositionKeys)
        s.positions.*p.position =
            ini.ReadInteger(Conversion, QLatin1String(p.key), s.positions.*p.position);
    s.hosts = ini.ReadString(Conversion, QStringLiteral("Hosts"), s.hosts);
    // A missing key gives the default, and a key that is present but blank, such as "   ", is also
    // replaced below, so remoteProgram is never empty after a read.
    s.remoteProgram = ini.ReadString(Conversion, QStringLiteral("RemoteProgram"),
                                     StoredSettings::DefaultRemoteProgram);
    if (s.remoteProgram.trimmed().isEmpty())
        s.remoteProgram = StoredSettings::DefaultRemoteProgram;
    // StallSeconds and WatchQuietSeconds are only read here; WriteStoredSettings never writes
    // them, so a value edited by hand stays in the file.
    s.stallSeconds = ini.ReadInteger(Conversion, QStringLiteral("StallSeconds"), s.stallSeconds);
    s.watchQuietSeconds =
        ini.ReadInteger(Conversion, QStringLiteral("WatchQuietSeconds"), s.watchQuietSeconds);
    return s;
}

void WriteStoredSettings(IniFile& ini, const StoredSettings& s) {
    ini.WriteInteger(Main, QStringLiteral("LocOption"), s.locationOption);
    ini.WriteString(Main, QStringLiteral("Location"), s.location);
    ini.WriteString(Main, QStringLiteral("AddPath"), s.addPath);
    ini.WriteInteger(Main, QStringLiteral("AddView"), s.addView);
    ini.WriteBool(Main, QStringLiteral("Maximized"), s.maximized);
    if (!s.maximized) { // the last normal size stays
        ini.WriteInteger(Main, QStringLiteral("Height"), s.height);
        ini.WriteInteger(Main, QStringLiteral("Width"), s.width);
    }
    ini.WriteBool(Main, QStringLiteral("OriginalSettings"), s.originalSettings);
    ini.WriteInteger(Main, QStringLiteral("Tab"), s.tab);
    ini.WriteInteger(Conversion, QStringLiteral("CPUusage"), s.cpuUsage);
    ini.WriteInteger(Conversion, QStringLiteral("Threads"), s.threads);
    ini.WriteBool(Main, QStringLiteral("Update"), s.checkForUpdate);
    ini.WriteString(Main, QStringLiteral("Custom"), s.customFrameSize);
    // Widths are written as held, including Unset (-1) for a column the window never sized;
    // reading -1 back gives Unset again.
    for (int column = 0; column < 4; ++column)
        ini.WriteInteger(Main, ColumnKey(column), s.columnWidths[static_cast<std::size_t>(column)]);
    // Positions are written in table order under the same keys ReadStoredSettings reads.
    for (const PositionKey& p : PositionKeys)
        ini.WriteInteger(Conversion, QLatin1String(p.key), s.positions.*p.position);
    ini.WriteBool(Conversion, QStringLiteral("Dark"), s.dark);
    ini.WriteBool(Conversion, QStringLiteral("KeepDates"), s.keepDates);
    ini.WriteBool(Conversion, QStringLiteral("KeepTracks"), s.keepTracks);
    ini.WriteInteger(Conversion, QStringLiteral("Loudness"), s.loudness);
    ini.WriteInteger(Conversion, QStringLiteral("ProfileType"), s.profileType);
    ini.WriteInteger(Conversion, QStringLiteral("ProfileFormat"), s.profileFormat);
    ini.WriteString(Conversion, QStringLiteral("Hosts"), s.hosts);
    ini.WriteString(Conversion, QStringLiteral("RemoteProgram"), s.remoteProgram);
}
