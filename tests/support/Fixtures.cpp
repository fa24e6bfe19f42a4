#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace Fixtures {

bool RunFfmpeg(const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                     QStringLiteral("-loglevel"), QStringLiteral("error"),
                                     QStringLiteral("-y")} +
                         arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(120000))
        return false;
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
    args << QStringLiteral("file:") + path;
    return RunFfmpeg(args);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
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
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput());
}

} // namespace Fixtures
