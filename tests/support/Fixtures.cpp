/*
 * Makes and inspects the media and settings files that tests need by running the installed ffmpeg
 * and ffprobe programs as child processes. MakeClip builds an argument list with two generated
 * inputs and hands it to RunFfmpeg, either writing straight to the target path or, when a cache
 * folder is named in the environment, making each distinct clip once in that cache and copying it
 * out. RunFfmpeg notes each run through CountRun when a count file is named. Both environment
 * variables are read on every call, not once. The remaining functions write bytes, list files,
 * start the program without a display and read ffprobe's output.
 */
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace Fixtures {

namespace {
// Each ffmpeg run that makes a fixture leaves a line here, so a pass can say how many it paid.
void CountRun() {
    // An unset or empty variable turns counting off; each run appends its process id and a
    // newline, so the count is the number of lines and several test processes can share one file.
    const QString count = qEnvironmentVariable("REELSMITH_FIXTURE_COUNT");
    if (count.isEmpty())
        return;
    // The count file's folder is made first, since opening for append does not create missing
    // folders.
    QDir().mkpath(QFileInfo(count).absolutePath());
    QFile file(count);
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
}
} // namespace

bool RunFfmpeg(const QStringList& arguments) {
    CountRun();
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                     QStringLiteral("-loglevel"), QStringLiteral("error"),
                                     QStringLiteral("-y")} +
                         arguments);
    // ffmpeg's error stream goes to the test's own, so with "-loglevel error" only its failures
    // show in the test output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // A run still going after two minutes counts as a failure.
    if (!process.waitForFinished(120000))
        return false;
    // A crash is not a normal exit, so it fails even if its exit code reads 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool MakeClip(const QString& path, double seconds, const QStringList& extraArgs) {
    const QString duration = QString::number(seconds);
    QStringList args{QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=") + duration,
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=") + duration,
                     QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p")};
    args += extraArgs;
    // A clip of the same making is made once for every test that wants it (per build tree,
    // where the tests are run with a cache folder), then copied: the same bytes each time.
    const QString cache = qEnvironmentVariable("REELSMITH_FIXTURE_CACHE");
    if (cache.isEmpty()) {
        // The "file:" prefix makes ffmpeg take the path as a plain file name, not as a protocol.
        args << QStringLiteral("file:") + path;
        return RunFfmpeg(args);
    }
    const QString suffix = QFileInfo(path).suffix();
    // The key covers the whole argument list and the extension, so clips that differ in length,
    // extra arguments or container get different cache files, while two target paths asking for
    // the same clip share one.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(args.join(QLatin1Char('\n')).toUtf8() + suffix.toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
    const QString cached = cache + QLatin1Char('/') + key + QLatin1Char('.') + suffix;
    if (!QFileInfo::exists(cached)) {
        // Made under a name of its own and renamed: tests beside this one may want it too.
        if (!QDir().mkpath(cache))
            return false;
        // The process id and the current milliseconds keep the names of makers running side by
        // side apart.
        const QString making = cache + QStringLiteral("/making-%1-%2.%3")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(QDateTime::currentMSecsSinceEpoch())
                                           .arg(suffix);
        // When making or renaming fails, the partial file goes; QFile::rename fails if the target
        // exists, so another process may already have put its copy in place, and that copy is then
        // used.
        if (!RunFfmpeg(args + QStringList{QStringLiteral("file:") + making}) ||
            !QFile::rename(making, cached)) {
            QFile::remove(making);
            if (!QFileInfo::exists(cached))
                return false;
        }
    }
    // QFile::copy does not overwrite, so an older file at path is removed first.
    QFile::remove(path);
    return QFile::copy(cached, path);
}

QStringList FilesBelow(const QString& folder) {
    QStringList files;
    // Hidden files are included and folders themselves are not listed; sorting makes the result
    // independent of iteration order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure.
    return file.write(bytes) == bytes.size();
}

QString WriteSettingsFile(const QString& appData, const QByteArray& text) {
    const QString path = appData + QStringLiteral("/Quenvale/Reelsmith/reelsmith.ini");
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteBytes(path, text) ? path : QString();
}

void StartWithoutDisplay(QProcess& process, const QString& program, const QStringList& arguments,
                         const QString& appData, const QProcessEnvironment& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Extra entries replace system ones of the same name; the display variables are removed and
    // APPDATA set afterwards, so extra cannot bring those back or override APPDATA.
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("APPDATA"), appData);
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
}

QString ProbeEntries(const QString& path, const QString& entries) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 entries, QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // A timeout or a non-zero exit gives an empty string, the same as a file with no matching
    // entries.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput());
}

} // namespace Fixtures
