// Several files at once: 16 clips of 60 s extracted to MP3 and converted to 640x360 H.264
// through the run machinery (RunMachine with one FFEncoder per file at once), beside the
// same ffmpeg commands run by `xargs -P N`, a bare process pool with no program around it.

#include "BenchSupport.h"
#include "jobs/RunMachine.h"
#include "jobs/UnwatchedRunView.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <set>

namespace {
using namespace bench;

// mp3 wall time at one file at once over two at once: 40 s against 20 s gives 2.0, met.
constexpr double SpeedUpGoal = 1.8; // MP3 extraction, 2 at once against 1
// Ours over xargs in wall time, which every job and setting must keep at or under 1.05 for the
// line to read met.
constexpr double PoolRatioGoal = 1.05;
// The longest stall of our runs must stay under this.
constexpr qint64 StallGoalMs = 50;
constexpr int NormalPriority = 2;
constexpr int MemoryProbeAtOnce = 8;
// One hour, the limit for making the clip, for each of our runs and for each xargs run.
constexpr int RunTimeoutMs = 60 * 60 * 1000;

// name is matched against --only; extension includes the dot and is appended to each output's base
// name.
struct Job {
    const char* name;
    RunKind kind;
    QString options;
    QString extension;
};

// A 320x180, 25 fps test picture with a stereo 440 Hz tone of the given length, encoded with the
// veryfast preset.
bool MakeClip(const QString& path, int seconds) {
    const QString length = QString::number(seconds);
    return bench::MakeTestClip(
        path, QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + length,
        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + length,
        {QStringLiteral("-ac"), QStringLiteral("2")}, QStringLiteral("veryfast"), RunTimeoutMs);
}

// A window that nobody looks at: the run decides, nothing is shown.
class QuietView : public UnwatchedRunView {
public:
    // Keeps the converted count for RunOurs to check, then quits the loop through onOver.
    void RunOver(const RunTally& tally) override {
        converted = tally.converted;
        if (onOver)
            onOver();
    }
    // Left empty, since the runs are set unattended.
    void EndUnattended() override {}

    int converted = 0;
    std::function<void()> onOver;
};

// Seconds() prints a negative wall as "failed".
struct Result {
    double wall = -1; // -1: not every file was converted
    double cpu = 0;
    qint64 stallMs = 0;
};

// Emptied between runs, so that no run finds the outputs of another.
bool FreshFolder(const QString& folder) {
    // Any leftover folder is removed first; the result is only whether it could be made again.
    QDir(folder).removeRecursively();
    return QDir().mkpath(folder);
}

Result RunOurs(const std::vector<RunFile>& files, const Job& job, int atOnce,
               const QString& folder) {
    Result result;
    if (!FreshFolder(folder))
        return result;
    // The encoders are owned here; RunMachine gets raw pointers, one slot per file at once.
    // Encoders, decoder and view are declared before run, so they outlive it.
    std::vector<std::unique_ptr<FFEncoder>> encoders;
    std::vector<MediaEncoder*> slots;
    for (int i = 0; i < atOnce; ++i) {
        encoders.push_back(std::make_unique<FFEncoder>());
        slots.push_back(encoders.back().get());
    }
    FFDecoder decoder;
    decoder.LoadAVLib(QString());
    QuietView view;
    RunSettings settings;
    settings.kind = job.kind;
    settings.options = job.options;
    settings.extension = job.extension;
    settings.outputPath = folder + QLatin1Char('/');
    settings.priorityPosition = NormalPriority;
    settings.unattended = true;
    RunMachine run(slots, decoder, view, files, settings);
    QEventLoop loop;
    // The loop ends when the run reports it is over, or after the hour-long single shot below.
    view.onOver = [&loop] { loop.quit(); };
    QTimer::singleShot(RunTimeoutMs, &loop, &QEventLoop::quit);

    // Begin is called inside MeasureLoop, so the processor time and the stall sampler start before
    // the run does.
    const Measured measured = MeasureLoop(loop, [&run] {
        run.Begin();
        return true;
    });
    result.cpu = measured.cpuSeconds;
    // Both measures are in milliseconds: a 12 ms late timer and a 30500000 ns event give 30.
    result.stallMs = std::max(measured.longestStallMs, measured.longestEventNs / 1000000);
    const double wall = measured.wallSeconds;
    // The wall time counts only if the run ended and converted every file; otherwise it stays -1.
    if (run.Ended() && view.converted == static_cast<int>(files.size()))
        result.wall = wall;
    else
        Say(QStringLiteral("  run: %1 of %2 converted").arg(view.converted).arg(files.size()));
    return result;
}

// The converter's arguments for every file, exactly as the encoder gives them.
QStringList PoolArguments(const std::vector<RunFile>& files, const Job& job, const QString& folder,
                          int& perJob) {
    // A throwaway encoder builds each file's ffmpeg arguments. perJob ends as the length of the
    // last file's list, and xargs -n uses it for all, so every file's list must be the same
    // length: 16 files of 20 arguments give 320.
    FFEncoder encoder;
    QStringList all;
    perJob = 0;
    for (const RunFile& file : files) {
        TInputOptions input;
        input.FileName = file.path;
        const int task = encoder.AddTask(file.path, input);
        TOutputOptions output;
        output.Options = job.options;
        // clip01.mp4 with ".mp3" becomes clip01.mp3.
        const QString name = QFileInfo(file.path).completeBaseName() + job.extension;
        encoder.SetOutput(task, folder + QLatin1Char('/') + name, output);
        const QStringList arguments = encoder.TaskArguments(task);
        perJob = static_cast<int>(arguments.size());
        all += arguments;
    }
    return all;
}

// xargs -0 reads NUL-separated arguments and starts ffmpeg with perJob of them at a time, up to
// atOnce at once. Standard output goes to the null device; errors come through.
Result RunPool(const std::vector<RunFile>& files, const Job& job, int atOnce,
               const QString& folder) {
    Result result;
    if (!FreshFolder(folder))
        return result;
    int perJob = 0;
    const QStringList arguments = PoolArguments(files, job, folder, perJob);
    QProcess xargs;
    xargs.setProgram(QStringLiteral("xargs"));
    xargs.setArguments({QStringLiteral("-0"), QStringLiteral("-P"), QString::number(atOnce),
                        QStringLiteral("-n"), QString::number(perJob), QStringLiteral("ffmpeg")});
    xargs.setStandardOutputFile(QProcess::nullDevice());
    xargs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // CpuSeconds includes ended children, so xargs and the ffmpeg processes it waited for are
    // counted once xargs has ended.
    const double cpuBefore = CpuSeconds();
    xargs.start();
    // The wall time stays -1 when xargs does not start.
    if (!xargs.waitForStarted())
        return result;
    for (const QString& argument : arguments) {
        xargs.write(argument.toUtf8());
        // Writes the terminating NUL byte that -0 splits on.
        xargs.write("", 1);
    }
    // End of input, so xargs runs its last batch and exits.
    xargs.closeWriteChannel();
    const bool ended = xargs.waitForFinished(RunTimeoutMs);
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    result.cpu = CpuSeconds() - cpuBefore;
    // xargs exits with 0 only when every ffmpeg it ran succeeded.
    if (ended && xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0)
        result.wall = wall;
    return result;
}

QString Seconds(double value) {
    return value < 0 ? QStringLiteral("failed") : QString::number(value, 'f', 1);
}
} // namespace

int main(int argc, char** argv) {
    // MeasureLoop reaches this object through a static_cast from QCoreApplication::instance(), so
    // the application must be a TimedApplication.
    TimedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts a batch of clips several at once, through the run machinery "
                       "and through xargs -P."));
    parser.addHelpOption();
    const QCommandLineOption clipsOption(QStringLiteral("clips"),
                                         QStringLiteral("Clips in the batch (default 16)."),
                                         QStringLiteral("N"), QStringLiteral("16"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of each clip (default 60)."),
                                           QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only this job: mp3 or h264."),
                                        QStringLiteral("JOB"));
    parser.addOptions({clipsOption, secondsOption, onlyOption});
    parser.process(app);
    // A value that is not a number reads as 0 and is raised to 1.
    const int clipCount = std::max(1, parser.value(clipsOption).toInt());
    const int clipSeconds = std::max(1, parser.value(secondsOption).toInt());

    QTemporaryDir dir;
    if (!dir.isValid()) {
        Say(QStringLiteral("cannot create a temporary folder"));
        return 2;
    }
    Say(QStringLiteral("making %1 clips of %2 s (320x180, stereo)...")
            .arg(clipCount)
            .arg(clipSeconds));
    // Only the first clip is encoded; the others are copies of it.
    const QString first = dir.filePath(QStringLiteral("clip01.mp4"));
    if (!MakeClip(first, clipSeconds)) {
        Say(QStringLiteral("ffmpeg could not make the clip"));
        return 2;
    }
    std::vector<RunFile> files;
    for (int i = 1; i <= clipCount; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("clip%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        // A failed copy exits with 2 without a message.
        if (i > 1 && !QFile::copy(first, path))
            return 2;
        files.push_back(
            {QFileInfo(path).fileName(), path, QString(), qint64(clipSeconds) * 1000000});
    }
    // Checks once that the libraries load, ending with their error message if not.
    FFEncoder loader;
    if (!loader.LoadAVLib(QString())) {
        Say(loader.LastErrMsg());
        return 2;
    }

    const Job jobs[] = {
        {"mp3", RunKind::Audio, QStringLiteral("-vn -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"),
         QStringLiteral(".mp3")},
        {"h264", RunKind::Video,
         QStringLiteral("-c:v libx264 -preset veryfast -pix_fmt yuv420p -s 640x360 -c:a aac "
                        "-b:a 128k"),
         QStringLiteral(".mp4")},
    };
    const int cores = std::max(1, QThread::idealThreadCount());
    // A set, so duplicates drop out: on a machine with two threads, the settings are 1 and 2.
    const std::set<int> settings{1, 2, cores};
    // Separate output folders, each emptied before its own run.
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString pool = dir.filePath(QStringLiteral("pool"));

    bool allMet = true;
    double mp3One = -1;
    double mp3Two = -1;
    qint64 longestStall = 0;
    Say(QStringLiteral("\njob   at once   ours wall  cpu    xargs wall  cpu    ours/xargs  stall"));
    for (const Job& job : jobs) {
        // With --only set to anything other than a job name, every job is skipped.
        if (parser.isSet(onlyOption) && parser.value(onlyOption) != QLatin1String(job.name))
            continue;
        for (const int atOnce : settings) {
            const Result mine = RunOurs(files, job, atOnce, ours);
            const Result theirs = RunPool(files, job, atOnce, pool);
            // -1 when either side failed, which also makes allMet false.
            const double ratio = mine.wall > 0 && theirs.wall > 0 ? mine.wall / theirs.wall : -1;
            allMet = allMet && ratio > 0 && ratio <= PoolRatioGoal;
            longestStall = std::max(longestStall, mine.stallMs);
            if (job.kind == RunKind::Audio && atOnce == 1)
                mp3One = mine.wall;
            if (job.kind == RunKind::Audio && atOnce == 2)
                mp3Two = mine.wall;
            // A negative field width left-aligns; the others right-align to fit the header.
            Say(QStringLiteral("%1  %2  %3 s  %4 s  %5 s  %6 s  %7  %8 ms")
                    .arg(QLatin1String(job.name), -4)
                    .arg(atOnce, 7)
                    .arg(Seconds(mine.wall), 9)
                    .arg(QString::number(mine.cpu, 'f', 1), 5)
                    .arg(Seconds(theirs.wall), 10)
                    .arg(QString::number(theirs.cpu, 'f', 1), 5)
                    .arg(ratio < 0 ? QStringLiteral("-") : QString::number(ratio, 'f', 3), 10)
                    .arg(mine.stallMs, 5));
        }
    }

    // Memory: this process with its encoders running eight files at once.
    Result eight;
    // Skipped under --only h264; eight then keeps -1 and prints "failed".
    if (!parser.isSet(onlyOption) || parser.value(onlyOption) == QLatin1String("mp3"))
        eight = RunOurs(files, jobs[0], MemoryProbeAtOnce, ours);
    // The peaks cover the whole process lifetime, not only the run at eight. On Linux, ru_maxrss
    // is in kilobytes, and for children it is the largest single child, not a sum.
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    Say(QStringLiteral("\n%1 at once (mp3): %2 s; peak RSS of the program %3 MiB, of the largest "
                       "converter %4 MiB")
            .arg(MemoryProbeAtOnce)
            .arg(Seconds(eight.wall))
            .arg(double(self.ru_maxrss) / 1024, 0, 'f', 1)
            .arg(double(children.ru_maxrss) / 1024, 0, 'f', 1));

    // The speed-up is printed only when both mp3 runs succeeded.
    if (mp3One > 0 && mp3Two > 0) {
        const double speedUp = mp3One / mp3Two;
        Say(QStringLiteral("mp3, 2 at once against 1: %1x (goal >= %2): %3")
                .arg(speedUp, 0, 'f', 2)
                .arg(SpeedUpGoal)
                .arg(GoalText(speedUp >= SpeedUpGoal)));
    }
    Say(QStringLiteral("every setting within %1x of xargs -P: %2")
            .arg(PoolRatioGoal)
            .arg(GoalText(allMet)));
    Say(QStringLiteral("longest event-loop stall %1 ms (goal < %2 ms): %3")
            .arg(longestStall)
            .arg(StallGoalMs)
            .arg(GoalText(longestStall < StallGoalMs)));
    // Always 0; the goals are only reported.
    return 0;
}
