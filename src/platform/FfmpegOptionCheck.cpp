#include "platform/FfmpegOptionCheck.h"

#include "common/OptionText.h"
#include "platform/FFEncoder.h"
#include "platform/FfmpegProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

namespace {
// Far beyond what half a second of a small picture takes with any encoder.
constexpr int CheckTimeoutMs = 20000;

// ffmpeg run with these arguments, the windows kept painted meanwhile: empty when it
// converted, else its reason; nullopt when it could not run or gave no answer in time.
std::optional<QString> RunFfmpeg(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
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
        return std::nullopt;
    }
    if (process.error() == QProcess::FailedToStart)
        return std::nullopt;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return QString();
    const QString reason = FirstErrorLines(process.readAllStandardError());
    return reason.isEmpty() ? QStringLiteral("ffmpeg ended with status %1.").arg(process.exitCode())
                            : reason;
}

const QStringList Quiet{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
} // namespace

QString CheckFfmpegOptions(const QString& options, const QString& extension) {
    FFEncoder encoder;
    if (!encoder.LoadAVLib(QCoreApplication::applicationDirPath()))
        return {};
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    // A picture and a sound as most sources have them; the text may keep or drop either.
    const QStringList generated{
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("testsrc2=size=176x144:rate=25:duration=0.5"),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=0.5")};
    // What a copy can put into the container depends on the source, which the run checks
    // file by file; here the source is one file in the container's own codecs, which a copy
    // always fits. Where the container's own encoders cannot make one, the generated
    // streams themselves stand in.
    const QString sample = folder.filePath(QStringLiteral("sample") + extension);
    QStringList input = generated;
    const std::optional<QString> made = RunFfmpeg(
        encoder.Program(), Quiet + generated + QStringList{QStringLiteral("file:") + sample});
    if (made && made->isEmpty())
        input = QStringList{QStringLiteral("-i"), QStringLiteral("file:") + sample};
    const QStringList arguments =
        Quiet + input + SplitOptionText(options) +
        QStringList{QStringLiteral("file:") + folder.filePath(QStringLiteral("check") + extension)};
    return RunFfmpeg(encoder.Program(), arguments).value_or(QString());
}
