// What running a conversion through the encoder layer costs on top of ffmpeg's own work: one
// 30 s 1280x720 x264 clip converted by FFEncoder and by a plain ffmpeg command with the same
// option text, in turns, and how long the event loop stalls while FFEncoder runs.

#include "BenchSupport.h"
#include "platform/FFEncoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <utility>

namespace {
using namespace bench;

// The encoder's best time may be at most 3% above plain ffmpeg's, and the same bound is applied to
// both the wall-clock and the processor ratios at the end. For example, a plain best of 20.00 s
// allows the encoder up to 20.60 s.
constexpr double RatioGoal = 1.03;
// This is a strict bound: the longest stall seen over all FFEncoder rounds must stay below it, so
// a stall of exactly 50 ms misses the goal.
constexpr qint64 StallGoalMs = 50;
// Thirty minutes is the limit for making the clip and for each single conversion of either kind.
// When it runs out, the conversion counts as failed.
constexpr int JobTimeoutMs = 30 * 60 * 1000;

// The picture and the tone both last 30 s, so the clip's streams end together.
bool MakeClip(const QString& path) {
    return bench::MakeTestClip(path, QStringLiteral("testsrc2=size=1280x720:rate=30:duration=30"),
                               QStringLiteral("sine=frequency=440:sample_rate=48000:duration=30"),
                               {}, QStringLiteral("fast"), JobTimeoutMs);
}

struct Timing {
    double seconds = -1; // -1: the conversion failed
    double cpuSeconds = 0;
    // These two values are copied from what MeasureLoop reports. main keeps the largest of each
    // across rounds.
    qint64 longestStallMs = 0;
    qint64 longestEventNs = 0;
    // Only RunEncoder counts reports, so this stays 0 for the plain ffmpeg runs.
    int progressReports = 0;
};

// The command a user would type, run to its end with the event loop sampled as in the
// encoder's run, so that the machine's own latency shows next to ours.
Timing RunPlainFfmpeg(const QString& source, const QString& options, const QString& output) {
    Timing timing;
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    // The "file:" prefix makes ffmpeg take the path as a plain file even if it contains a colon.
    // -nostdin, together with the null standard input, keeps ffmpeg from waiting on the terminal.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                          QStringLiteral("-y"), QStringLiteral("-i"),
                          QStringLiteral("file:") + source};
    // The option text is cut at blanks with no quoting, so no single word can contain a blank.
    // Runs of blanks are dropped rather than producing empty arguments.
    arguments += options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << QStringLiteral("file:") + output;
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // All output goes to the null device, so nothing piles up in this process while ffmpeg runs.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    // The wait ends at the first of three events: ffmpeg finishing, a process error such as a
    // failed start, or the timeout.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(JobTimeoutMs, &loop, &QEventLoop::quit);
    const Measured measured = MeasureLoop(loop, [&process] {
        process.start();
        return true;
    });
    const double seconds = measured.wallSeconds;
    timing.cpuSeconds = measured.cpuSeconds;
    timing.longestStallMs = measured.longestStallMs;
    timing.longestEventNs = measured.longestEventNs;
    // A run counts only if ffmpeg exited normally with code 0. After a timeout the process is
    // still running, so the state test fails and seconds stays -1. A crash gives CrashExit.
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        timing.seconds = seconds;
    return timing;
}

// The whole road of one file through the encoder layer, from AddTask to the report that
// the job has ended, with the event loop sampled throughout.
Timing RunEncoder(FFEncoder& encoder, const QString& source, const QString& options,
                  const QString& output) {
    Timing timing;
    QEventLoop loop;
    bool failed = false;
    // The handle is kept so the lambda can be disconnected once this run ends. The encoder lives
    // on across rounds, and a connection left behind would later touch this call's dead locals.
    const auto progress = QObject::connect(&encoder, &MediaEncoder::OnProgress,
                                           [&](const TProgressInfo&) { ++timing.progressReports; });
    const auto terminate =
        QObject::connect(&encoder, &MediaEncoder::OnTerminate, [&](const TTerminateInfo& info) {
            // Any report carrying an exception marks the whole run failed, whichever task it
            // concerns.
            if (info.Exception) {
                failed = true;
                Say(QStringLiteral("  encoder: %1").arg(info.ExceptionMsg));
            }
            // Only a report with a negative TaskIndex ends the wait. Reports for single tasks only
            // record errors.
            if (info.TaskIndex < 0)
                loop.quit();
        });
    // The timeout both ends the wait and marks the run failed, so a conversion cut short never
    // supplies a time.
    QTimer::singleShot(JobTimeoutMs, &loop, [&] {
        failed = true;
        loop.quit();
    });

    const Measured measured = MeasureLoop(loop, [&] {
        // Clearing first drops the previous round's task, so the list holds only this run's file.
        encoder.ClearTasks();
        TInputOptions input;
        input.FileName = source;
        const int task = encoder.AddTask(source, input);
        TOutputOptions outputOptions;
        outputOptions.Options = options;
        // A negative result from either AddTask or SetOutput is treated as refusal, and the
        // encoder's last error message is printed.
        if (task >= 0 && encoder.SetOutput(task, output, outputOptions) >= 0) {
            encoder.Start(1);
            return true;
        }
        Say(QStringLiteral("  encoder refused the task: %1").arg(encoder.LastErrMsg()));
        failed = true;
        return false;
    });
    const double seconds = measured.wallSeconds;
    timing.cpuSeconds = measured.cpuSeconds;
    timing.longestStallMs = measured.longestStallMs;
    timing.longestEventNs = measured.longestEventNs;
    QObject::disconnect(progress);
    QObject::disconnect(terminate);
    // The wall time is kept only when no exception, refusal or timeout occurred. Otherwise seconds
    // stays -1.
    if (!failed)
        timing.seconds = seconds;
    return timing;
}
} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts one 30 s 1280x720 x264 clip through FFEncoder and through plain ffmpeg."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(
        QStringLiteral("rounds"),
        QStringLiteral("Conversions of each kind, taken in turns (default 2)."),
        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption optionsOption(
        QStringLiteral("options"),
        QStringLiteral("The option text, words separated by blanks (default: %1).")
            .arg(QStringLiteral("-c:v libx264 -preset veryfast -c:a aac")),
        QStringLiteral("TEXT"), QStringLiteral("-c:v libx264 -preset veryfast -c:a aac"));
    parser.addOptions({roundsOption, optionsOption});
    parser.process(app);
    bool ok = false;
    // The round count must parse as a whole number of at least 1. For example, "--rounds 0" or
    // "--rounds two" ends the program with code 2.
    const int rounds = parser.value(roundsOption).toInt(&ok);
    if (!ok || rounds < 1) {
        Say(QStringLiteral("--rounds wants a whole number of at least 1"));
        // Exit code 2 means the setup failed, and 1 means a conversion failed. A missed goal is
        // only printed; the program still returns 0.
        return 2;
    }
    const QString options = parser.value(optionsOption);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        Say(QStringLiteral("cannot create a temporary folder"));
        return 2;
    }
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    Say(QStringLiteral("making the 30 s 1280x720 x264 clip..."));
    if (!MakeClip(source)) {
        Say(QStringLiteral("ffmpeg could not make the clip"));
        return 2;
    }
    // A single encoder, with its libraries loaded once here, serves every round.
    FFEncoder encoder;
    if (!encoder.LoadAVLib(QString())) {
        Say(encoder.LastErrMsg());
        return 2;
    }
    Say(QStringLiteral("options: %1").arg(options));
    Say(QStringLiteral("rounds: %1 (the fastest of each kind counts)").arg(rounds));
    Say(QString());

    // A value of -1 means no round has been recorded yet. The first round's value is taken as is,
    // and later rounds keep the minimum; stalls and event times instead keep the maximum. For
    // example, rounds of 21.40 s and 20.90 s leave bestPlain at 20.90.
    double bestPlain = -1;
    double bestEncoder = -1;
    double bestPlainCpu = -1;
    double bestEncoderCpu = -1;
    qint64 encoderStall = 0;
    qint64 plainStall = 0;
    qint64 encoderEventNs = 0;
    qint64 plainEventNs = 0;
    const QString plainOutput = dir.filePath(QStringLiteral("plain.mp4"));
    const QString encoderOutput = dir.filePath(QStringLiteral("encoder.mp4"));
    for (int round = 1; round <= rounds; ++round) {
        // Taking turns keeps a slow drift of the machine from favouring either side.
        const Timing plain = RunPlainFfmpeg(source, options, plainOutput);
        if (plain.seconds < 0) {
            Say(QStringLiteral("plain ffmpeg failed"));
            return 1;
        }
        const Timing ours = RunEncoder(encoder, source, options, encoderOutput);
        if (ours.seconds < 0) {
            Say(QStringLiteral("FFEncoder failed"));
            return 1;
        }
        Say(QStringLiteral("round %1: plain ffmpeg %2 s (processor %3 s, event loop stall %4 "
                           "ms), FFEncoder %5 s (processor %6 s, stall %7 ms, %8 progress "
                           "reports)")
                .arg(round)
                .arg(plain.seconds, 0, 'f', 2)
                .arg(plain.cpuSeconds, 0, 'f', 2)
                .arg(plain.longestStallMs)
                .arg(ours.seconds, 0, 'f', 2)
                .arg(ours.cpuSeconds, 0, 'f', 2)
                .arg(ours.longestStallMs)
                .arg(ours.progressReports));
        const auto keepBest = [](double& kept, double value) {
            kept = kept < 0 ? value : std::min(kept, value);
        };
        keepBest(bestPlainCpu, plain.cpuSeconds);
        keepBest(bestEncoderCpu, ours.cpuSeconds);
        bestPlain = bestPlain < 0 ? plain.seconds : std::min(bestPlain, plain.seconds);
        bestEncoder = bestEncoder < 0 ? ours.seconds : std::min(bestEncoder, ours.seconds);
        encoderStall = std::max(encoderStall, ours.longestStallMs);
        plainStall = std::max(plainStall, plain.longestStallMs);
        encoderEventNs = std::max(encoderEventNs, ours.longestEventNs);
        plainEventNs = std::max(plainEventNs, plain.longestEventNs);
    }
    // These sizes are those of the last round's outputs, since each round overwrites the previous
    // files.
    Say(QStringLiteral("output sizes: plain %1 bytes, FFEncoder %2 bytes")
            .arg(QFileInfo(plainOutput).size())
            .arg(QFileInfo(encoderOutput).size()));
    Say(QString());
    // Both best times come from successful rounds, because any failure has already returned. For
    // example, 20.60 / 20.00 = 1.030 still meets the goal, since the test is <=.
    const double ratio = bestEncoder / bestPlain;
    Say(QStringLiteral("plain ffmpeg: %1 s").arg(bestPlain, 0, 'f', 2));
    Say(QStringLiteral("FFEncoder:    %1 s").arg(bestEncoder, 0, 'f', 2));
    Say(QStringLiteral("FFEncoder / plain ffmpeg = %1 (goal <= %2: %3)")
            .arg(ratio, 0, 'f', 3)
            .arg(RatioGoal, 0, 'f', 2)
            .arg(GoalText(ratio <= RatioGoal)));
    // Processor times include this process and its children, so ffmpeg's own work counts on both
    // sides.
    const double cpuRatio = bestEncoderCpu / bestPlainCpu;
    Say(QStringLiteral("processor time (this process and its children): plain %1 s, FFEncoder "
                       "%2 s, ratio %3 (goal <= %4: %5)")
            .arg(bestPlainCpu, 0, 'f', 2)
            .arg(bestEncoderCpu, 0, 'f', 2)
            .arg(cpuRatio, 0, 'f', 3)
            .arg(RatioGoal, 0, 'f', 2)
            .arg(GoalText(cpuRatio <= RatioGoal)));
    Say(QStringLiteral("  (less swayed than the wall clock when other programs load the "
                       "machine)"));
    // The verdict uses only the FFEncoder rounds. The plain figure printed next is the machine's
    // own latency under the same sampling.
    Say(QStringLiteral("longest event-loop stall during FFEncoder runs: %1 ms (goal < %2: %3)")
            .arg(encoderStall)
            .arg(StallGoalMs)
            .arg(GoalText(encoderStall < StallGoalMs)));
    Say(QStringLiteral("  (the same sampling while plain ffmpeg runs, no encoder code at all: "
                       "%1 ms)")
            .arg(plainStall));
    // Nanoseconds are divided by 1e6 to give milliseconds. For example, 2 500 000 ns prints as
    // 2.50 ms.
    Say(QStringLiteral("longest single event handled during FFEncoder runs: %1 ms (plain ffmpeg "
                       "runs: %2 ms)")
            .arg(double(encoderEventNs) / 1e6, 0, 'f', 2)
            .arg(double(plainEventNs) / 1e6, 0, 'f', 2));
    return 0;
}
