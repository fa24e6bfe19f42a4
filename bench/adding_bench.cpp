// How fast the file list takes in a folder of many small clips, against the two
// yardsticks that bound it: one bare libavformat probe after another in this process, and
// one ffprobe process per file.

#include "BenchSupport.h"
#include "filelist/AddingJob.h"
#include "platform/FFDecoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace bench;

namespace {

// Used when --files is not given.
constexpr int DefaultFileCount = 1000;
// Only this many files go through ffprobe, and its time is scaled up to the whole set: with 1000
// files and 4 s for the sample of 100, ffprobe is reported as 40 s.
constexpr int FfprobeSampleSize = 100;
// Upper bound on ours divided by the bare loop in wall time: bare 2 s and ours 6 s gives 3.0, just
// met.
constexpr double OursOverBareGoal = 3.0;
// Lower bound on the extrapolated ffprobe time divided by ours: ffprobe 40 s over ours 0.8 s gives
// 50, met.
constexpr double FfprobeOverOursGoal = 40.0;

// One container in the rotation; ffmpeg picks the muxer from the extension of the output name.
struct Container {
    QString extension;
    QStringList codecArgs; // only where ffmpeg's default pick fails at 160x120
};

// The order here sets the rotation: with all nine kept, clip_00000 is mp4, clip_00001 mkv, and
// clip_00009 mp4 again.
std::vector<Container> Containers() {
    return {
        {QStringLiteral("mp4"), {}},
        {QStringLiteral("mkv"), {}},
        {QStringLiteral("avi"), {}},
        {QStringLiteral("mov"), {}},
        {QStringLiteral("ts"), {}},
        {QStringLiteral("mpg"), {}},
        {QStringLiteral("flv"), {}},
        {QStringLiteral("wmv"), {}},
        // The 3GP defaults (H.263, AMR) take neither this size nor an encoder that is
        // always built in.
        {QStringLiteral("3gp"),
         {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
          QStringLiteral("aac")}},
    };
}

// One second of a 160x120, 25 fps test picture and a 440 Hz tone; -shortest stops at the shorter
// input. codecArgs sit after the inputs, so they apply to the output. False on timeout, crash or a
// nonzero exit.
bool MakeClip(const QString& path, const QStringList& codecArgs) {
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-nostdin"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=1"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
                     QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"),
                     QStringLiteral("-shortest")};
    args += codecArgs;
    // The file: prefix makes ffmpeg take the path as a plain file even when it holds a colon.
    args << QStringLiteral("file:") + path;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"), args);
    // Two minutes for one clip.
    if (!process.waitForFinished(120000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The index is zero-padded to at least five digits: 42 and "mp4" give clip_00042.mp4.
QString ClipName(qsizetype index, const QString& extension) {
    return QStringLiteral("clip_%1.").arg(index, 5, 10, QLatin1Char('0')) + extension;
}

// Fills folder with `count` clips named clip_NNNNN.<ext>, the containers taking turns.
// One clip per container is made with ffmpeg and copied under the other names; files
// already there from an earlier run are kept, clip files of an earlier, larger run removed.
bool PrepareFiles(const QString& folder, int count, QStringList& files) {
    // A copy, because containers whose clip cannot be made are erased from it.
    std::vector<Container> containers = Containers();
    QTemporaryDir seedDir;
    if (!seedDir.isValid()) {
        Say(QStringLiteral("cannot create a temporary folder for the seed clips"));
        return false;
    }
    // The cache means ffmpeg runs at most once per extension; every later clip of that container
    // is a copy.
    QHash<QString, QString> seeds; // extension -> made clip, or empty when it failed
    auto seedFor = [&](const Container& container) -> QString {
        auto it = seeds.constFind(container.extension);
        if (it != seeds.constEnd())
            return *it;
        const QString path = seedDir.filePath(QStringLiteral("seed.") + container.extension);
        const bool made = MakeClip(path, container.codecArgs);
        if (!made)
            Say(QStringLiteral("warning: ffmpeg could not make a .%1 clip; left out")
                    .arg(container.extension));
        seeds.insert(container.extension, made ? path : QString());
        return made ? path : QString();
    };

    const QDir dir(folder);
    QSet<QString> expected;
    int made = 0;
    int reused = 0;
    // files.size() is both the count so far and the index of the next clip, so names start at
    // clip_00000 when files comes in empty.
    while (files.size() < count) {
        if (containers.empty()) {
            Say(QStringLiteral("ffmpeg made no clip at all"));
            return false;
        }
        // With nine containers, index 10 takes turn 1, mkv.
        const std::size_t turn = static_cast<std::size_t>(files.size()) % containers.size();
        const Container& container = containers[turn];
        const QString path = dir.filePath(ClipName(files.size(), container.extension));
        // A non-empty file already under this name is kept without checking its content; a missing
        // file has size 0 and is made.
        if (QFileInfo(path).size() > 0) {
            ++reused;
        } else {
            const QString seed = seedFor(container);
            if (seed.isEmpty()) {
                // The index is not advanced, so the same index is tried again against the shorter
                // list. With eight left, index 10 then takes turn 2. The loop ends with false only
                // when every container failed.
                containers.erase(containers.begin() + static_cast<std::ptrdiff_t>(turn));
                continue;
            }
            // QFile::copy does not overwrite, so an empty leftover under this name must go first.
            QFile::remove(path);
            if (!QFile::copy(seed, path)) {
                Say(QStringLiteral("cannot write %1").arg(path));
                return false;
            }
            ++made;
        }
        // Names of this run, so the sweep below can tell stale clip files from current ones.
        expected.insert(QFileInfo(path).fileName());
        files.append(path);
    }
    int removed = 0;
    // Any clip_* file not made or reused now is removed. After a 2000-file run, a run with 1000
    // removes clip_01000 onward, and also a clip whose index now maps to another extension.
    const QStringList present =
        dir.entryList({QStringLiteral("clip_*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : present) {
        if (!expected.contains(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    Say(QStringLiteral("files: %1 in %2 (%3 copied, %4 reused, %5 stale removed), %6 containers")
            .arg(count)
            .arg(folder)
            .arg(made)
            .arg(reused)
            .arg(removed)
            .arg(containers.size()));
    return true;
}

// Reads every file once, so whichever method runs first does not pay for the disk.
void WarmUp(const QStringList& files) {
    // The contents are thrown away; only the page cache is wanted. Files that fail to open are
    // skipped.
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
}

// 2.5 s over 1000 files gives 2.50 ms; zero files gives 0 rather than a division by zero.
double MsPerFile(double seconds, int files) {
    return files > 0 ? seconds * 1000.0 / files : 0.0;
}

// 1000 files in 2.5 s prints 400 files/s and 2.50 ms/file.
void PrintTiming(const QString& label, int files, double seconds) {
    Say(QStringLiteral("%1: %2 files in %3 s, %4 files/s, %5 ms/file")
            .arg(label)
            .arg(files)
            .arg(seconds, 0, 'f', 2)
            .arg(seconds > 0 ? files / seconds : 0.0, 0, 'f', 0)
            .arg(MsPerFile(seconds, files), 0, 'f', 2));
}

// The adding code path as the adding window drives it: the job on a worker thread, its
// reports queued to this one.
double RunOurs(const QString& folder, int threads, int& rows, QString& error) {
    // The job gets the folder, not the file list, and finds the files itself; rows is checked
    // against the count afterwards.
    AddingJob::Request request;
    request.pendingPaths = QStringList{folder};
    request.decoderFactory = &FFDecoder::Create;
    request.probeThreads = threads;
    // The job is declared before the thread, so the thread is destroyed first, after the wait
    // below.
    auto job = std::make_unique<AddingJob>(std::move(request));
    QThread thread;
    // Run is connected to started, so it executes on the worker thread once the thread starts.
    job->moveToThread(&thread);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::started, job.get(), &AddingJob::Run);
    // The job lives on the worker thread and these slots have the loop as context, so they are
    // queued and run here during loop.exec(). rows accumulates over batches.
    QObject::connect(job.get(), &AddingJob::RowsAdded, &loop,
                     [&rows](const QVector<FileRow>& batch) { rows += batch.size(); });
    QObject::connect(job.get(), &AddingJob::LoadFailed, &loop,
                     [&error](const QString& message) { error = message; });
    // exec returns only when Finished arrives; there is no timeout.
    QObject::connect(job.get(), &AddingJob::Finished, &loop, &QEventLoop::quit);

    // The time includes starting the thread.
    QElapsedTimer timer;
    timer.start();
    thread.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The worker's loop is stopped and joined before the QThread goes out of scope; destroying a
    // running QThread aborts.
    thread.quit();
    thread.wait();
    return seconds;
}

// True only when the file opens and its stream info is found; avformat_open_input frees the
// context itself when it fails.
bool BareProbe(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0)
        return false;
    const bool found = avformat_find_stream_info(context, nullptr) >= 0;
    avformat_close_input(&context);
    return found;
}

// probed is added to, not reset; the caller starts it at 0.
double RunBare(const QStringList& files, int& probed) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : files)
        probed += BareProbe(path) ? 1 : 0;
    return timer.nsecsElapsed() / 1e9;
}

// One ffprobe process per file, one after another. A file that times out is skipped uncounted, and
// the QProcess destructor kills it.
double RunFfprobe(const QStringList& sample, int& probed) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : sample) {
        QProcess process;
        process.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path});
        if (!process.waitForFinished(60000))
            continue;
        // Output is drained and discarded; only the exit status counts.
        process.readAllStandardOutput();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            ++probed;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("adding_bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the adding of many small media files against a bare "
                       "libavformat loop and one ffprobe run per file."));
    parser.addHelpOption();
    const QCommandLineOption filesOption(
        QStringLiteral("files"),
        QStringLiteral("How many files to probe (default %1).").arg(DefaultFileCount),
        QStringLiteral("N"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"),
        QStringLiteral("Make the files in DIR and leave them there; a later run reuses them."),
        QStringLiteral("DIR"));
    const QCommandLineOption threadsOption(
        QStringLiteral("threads"),
        QStringLiteral("Probe threads of the adding job (default: its own choice)."),
        QStringLiteral("N"));
    parser.addOptions({filesOption, keepOption, threadsOption});
    parser.process(app);

    int fileCount = DefaultFileCount;
    if (parser.isSet(filesOption)) {
        bool ok = false;
        fileCount = parser.value(filesOption).toInt(&ok);
        // toInt sets ok false on text that is not a number; 0 is refused as well.
        if (!ok || fileCount < 1) {
            Say(QStringLiteral("--files wants a whole number of at least 1"));
            return 2;
        }
    }
    // 0 stays the default and, per the option's help, leaves the thread count to the job.
    int threads = 0;
    if (parser.isSet(threadsOption)) {
        bool ok = false;
        threads = parser.value(threadsOption).toInt(&ok);
        if (!ok || threads < 0) {
            Say(QStringLiteral("--threads wants a whole number of at least 0"));
            return 2;
        }
    }

    // Held until main returns, when the temporary folder and its clips are deleted; a --keep
    // folder is left in place.
    std::unique_ptr<QTemporaryDir> tempDir;
    QString folder;
    if (parser.isSet(keepOption)) {
        // A relative DIR is taken against the current folder.
        folder = QDir(parser.value(keepOption)).absolutePath();
        if (!QDir().mkpath(folder)) {
            Say(QStringLiteral("cannot create %1").arg(folder));
            return 2;
        }
    } else {
        tempDir = std::make_unique<QTemporaryDir>();
        if (!tempDir->isValid()) {
            Say(QStringLiteral("cannot create a temporary folder"));
            return 2;
        }
        folder = tempDir->path();
    }

    QStringList files;
    if (!PrepareFiles(folder, fileCount, files))
        return 1;
    WarmUp(files);
    // The same quiet logging the decoder sets up, so neither side pays for messages.
    av_log_set_level(AV_LOG_FATAL);
    // Its result is ignored; only the warm-up of the libraries matters here.
    BareProbe(files.first()); // first-use costs of the libraries, outside every timing
    Say(QStringLiteral("processor threads: %1").arg(QThread::idealThreadCount()));
    Say(QString());

    // Any wrong count makes the exit code 1. The goals are only printed and do not change it.
    bool countsRight = true;

    int rows = 0;
    QString loadError;
    // Ours runs first, on files already warmed up, so no method pays for the disk.
    const double ours = RunOurs(folder, threads, rows, loadError);
    PrintTiming(QStringLiteral("ours"), fileCount, ours);
    if (!loadError.isEmpty()) {
        Say(QStringLiteral("  the media libraries failed to load: %1").arg(loadError));
        countsRight = false;
    }
    if (rows != fileCount) {
        Say(QStringLiteral("  WRONG: %1 rows added for %2 files").arg(rows).arg(fileCount));
        countsRight = false;
    }

    int bareProbed = 0;
    const double bare = RunBare(files, bareProbed);
    PrintTiming(QStringLiteral("(a) bare libavformat loop, one thread"), fileCount, bare);
    if (bareProbed != fileCount) {
        Say(QStringLiteral("  WRONG: %1 of %2 files probed").arg(bareProbed).arg(fileCount));
        countsRight = false;
    }

    QStringList sample;
    // The sample picks every (fileCount/sampleSize)-th file: 1000 files give 0, 10, 20 and so on.
    // The 64-bit product keeps i * fileCount from overflowing for large counts. With fewer than
    // 100 files, every file is taken.
    const int sampleSize = qMin(FfprobeSampleSize, fileCount);
    for (int i = 0; i < sampleSize; ++i) // spread over the set, so every container is in it
        sample.append(files[static_cast<int>(static_cast<qint64>(i) * fileCount / sampleSize)]);
    int ffprobed = 0;
    const double ffprobeSampleSeconds = RunFfprobe(sample, ffprobed);
    // Scaled to the full set: 4 s for 100 of 1000 files gives 40 s.
    const double ffprobe = ffprobeSampleSeconds * fileCount / sampleSize;
    PrintTiming(QStringLiteral("(b) ffprobe per file"), fileCount, ffprobe);
    Say(QStringLiteral("  (timed on a sample of %1 files, %2 s, and extrapolated to %3)")
            .arg(sampleSize)
            .arg(ffprobeSampleSeconds, 0, 'f', 2)
            .arg(fileCount));
    if (ffprobed != sampleSize) {
        Say(QStringLiteral("  WRONG: ffprobe read %1 of %2 files").arg(ffprobed).arg(sampleSize));
        countsRight = false;
    }

    Say(QString());
    // A zero divisor yields a ratio of 0 instead of a division by zero.
    const double oursOverBare = bare > 0 ? ours / bare : 0.0;
    const double ffprobeOverOurs = ours > 0 ? ffprobe / ours : 0.0;
    Say(QStringLiteral("ours / (a) = %1 (goal <= %2: %3)")
            .arg(oursOverBare, 0, 'f', 2)
            .arg(OursOverBareGoal, 0, 'f', 1)
            .arg(GoalText(oursOverBare <= OursOverBareGoal)));
    Say(QStringLiteral("(b) / ours = %1 (goal >= %2: %3)")
            .arg(ffprobeOverOurs, 0, 'f', 1)
            .arg(FfprobeOverOursGoal, 0, 'f', 0)
            .arg(GoalText(ffprobeOverOurs >= FfprobeOverOursGoal)));
    // Exit 1 if any count was wrong, else 0.
    return countsRight ? 0 : 1;
}
