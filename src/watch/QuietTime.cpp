#include "watch/QuietTime.h"

#include "settings/SettingsStore.h"

QuietTime QuietTimeOf(int seconds) {
    if (seconds >= MinQuietSeconds && seconds <= MaxQuietSeconds)
        return {qint64(seconds) * 1000, QString()};
    // Past a day the watch would keep every file waiting for ever; nothing keeps still for
    // less than a second.
    const int taken =
        seconds > MaxQuietSeconds ? MaxQuietSeconds : StoredSettings::DefaultWatchQuietSeconds;
    return {qint64(taken) * 1000,
            QStringLiteral("WatchQuietSeconds=%1 is out of range (%2 to %3): the watch waits %4 s "
                           "for a file to keep still.")
                .arg(seconds)
                .arg(MinQuietSeconds)
                .arg(MaxQuietSeconds)
                .arg(taken)};
}
