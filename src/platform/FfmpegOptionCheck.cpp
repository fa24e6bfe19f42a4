#include "platform/FfmpegOptionCheck.h"

#include "common/OptionText.h"
#include "platform/FFEncoder.h"
#include "platform/FfmpegProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// Far beyond what half a second of a small picture takes with any encoder.
constexpr int CheckTimeoutMs = 20000;
} // namespace

QString CheckFfmpegOptions(const QString& options, const QString& extension) {
    FFEncoder encoder;
    if (!encoder.LoadAVLib(QCoreApplication::applicationDirPath()))
        return {};
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    // A picture and a sound as most sources have them; the text may keep or drop either.
    QStringList arguments{QStringLiteral("-hide_banner"),
                          QStringLiteral("-nostdin"),
                          QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=320x240:rate=25:duration=0.5"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=48000:duration=0.5")};
    arguments += SplitOptionText(options);
    arguments << QStringLiteral("file:") + folder.filePath(QStringLiteral("check") + extension);

    QProcess process;
    process.setProgram(encoder.Program());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop wait;
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(CheckTimeoutMs, &wait, &QEventLoop::quit);
    process.start();
    if (process.state() != QProcess::NotRunning)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString reason = FirstErrorLines(process.readAllStandardError());
    return reason.isEmpty() ? QStringLiteral("ffmpeg ended with status %1.").arg(process.exitCode())
                            : reason;
}
