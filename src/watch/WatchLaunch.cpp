/*
 * Builds one watch's WatchSettings from the target folders, the launcher's current launch settings
 * and the quiet time. Its record file is named from a hash of the folder pair. An out-of-range
 * quiet time is clamped, and the reason is kept in the notes for the watch to show.
 */
#include "watch/WatchLaunch.h"

#include "jobs/RunLauncher.h"
#include "watch/QuietTime.h"

#include <QCryptographicHash>

WatchSettings WatchSettingsFor(RunLauncher& launcher, const WatchTarget& target,
                               const QString& stateFolder, int quietSeconds) {
    const RunLaunch launch = launcher.WatchLaunch(target.extractAudio);
    WatchSettings settings;
    settings.folder = target.folder;
    settings.outputFolder = target.outputFolder;
    settings.run = launch.settings;
    settings.filesAtOnce = launch.filesAtOnce;
    settings.stallLimitMs = launch.stallLimitMs;
    // Out-of-range seconds are clamped, and the note explaining why is carried into
    // settings.notes.
    const QuietTime quiet = QuietTimeOf(quietSeconds);
    settings.quietMs = quiet.ms;
    if (!quiet.note.isEmpty())
        settings.notes << quiet.note;
    // One record per watched folder and output folder.
    const QByteArray key =
        QCryptographicHash::hash((target.folder + QLatin1Char('\n') + target.outputFolder).toUtf8(),
                                 QCryptographicHash::Sha1);
    // Gives "<stateFolder>/watch/<first 16 hex digits of the SHA-1>.json"; the same folder pair
    // always maps to the same record, and the newline keeps pairs like "a" + "bc" and "ab" + "c"
    // apart.
    settings.ledgerFile = stateFolder + QStringLiteral("/watch/") +
                          QString::fromLatin1(key.toHex().left(16)) + QStringLiteral(".json");
    // Captures the launcher by reference, so the launcher must outlive every use of listFile.
    settings.listFile = [&launcher](const QString& path, QString& reason) {
        return launcher.ListedFile(path, reason);
    };
    settings.encoderFactory = launch.services.encoderFactory;
    settings.decoderFactory = launch.services.decoderFactory;
    return settings;
}
