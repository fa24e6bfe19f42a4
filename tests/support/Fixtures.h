#pragma once

#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Small media files made at test time with the installed ffmpeg program.
namespace Fixtures {

// Runs ffmpeg with the given arguments (after "-hide_banner -loglevel error -y");
// true when it exits with 0.
bool RunFfmpeg(const QStringList& arguments);

// A clip of `seconds` at 160x120, 25 fps, test pattern and a sine tone, written to path.
// The container follows the extension; extraArgs go before the output name.
bool MakeClip(const QString& path, double seconds = 1.0, const QStringList& extraArgs = {});

// Writes bytes to path (for non-media files and broken files).
bool WriteBytes(const QString& path, const QByteArray& bytes);

// Every file below folder, hidden ones and sub-folders' included, by its path below it, sorted.
QStringList FilesBelow(const QString& folder);

// The settings file a program started with its settings under appData reads, its folder
// made, and `text` written into it; empty when it could not be written.
QString WriteSettingsFile(const QString& appData, const QByteArray& text);

// Starts the real program as a script would, without a display (DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM removed), its settings under appData; extra entries join the environment.
void StartWithoutDisplay(QProcess& process, const QString& program, const QStringList& arguments,
                         const QString& appData,
                         const QProcessEnvironment& extra = QProcessEnvironment());

// What ffprobe prints of the file for -show_entries (for example "stream=codec_name"), one
// line a stream or section, values separated by commas; empty when it cannot read the file.
QString ProbeEntries(const QString& path, const QString& entries);

#ifdef REELSMITH_EXECUTABLE
// A copy of the real program in folder/bin, which is where an unattended run of it writes
// its log.txt; empty when it cannot be made.
inline QString CopyOfProgram(const QString& folder) {
    const QString program = folder + QStringLiteral("/bin/reelsmith");
    if (!QDir().mkpath(folder + QStringLiteral("/bin")) ||
        !QFile::copy(QStringLiteral(REELSMITH_EXECUTABLE), program) ||
        !QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner))
        return {};
    return program;
}
#endif

} // namespace Fixtures
