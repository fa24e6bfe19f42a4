// Extraction "as it is" against re-encoding: the same generated sources of several audio
// codecs, extracted through the run machinery (RunMachine and FFEncoder, one file at a time)
// once with the "Original (copy)" format and once to MP3. Prints both wall times, their ratio
// and whether every copied stream is bit-exact (its packets hash as the source's do).

#include "BenchSupport.h"
#include "filelist/RowBuilder.h"
#include "jobs/RunMachine.h"
#include "jobs/UnwatchedRunView.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "profiles/OptionBuilder.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
using namespace bench;

constexpr double SpeedUpGoal = 20.0;
constexpr int NormalPriority = 2;
constexpr int RunTimeoutMs = 60 * 60 * 1000;
constexpr int MakeTimeoutMs = 10 * 60 * 1000;

// One kind of source: its container and its sound.
struct Kind {
    const char* extension;
    const char* audioCodec;
};
constexpr Kind Kinds[] = {
    {".mp4", "aac"}, {".avi", "libmp3lame"}, {".mkv", "flac"}, {".mkv", "libopus"}, {".wav", ""},
};

bool RunFfmpeg(const QStringList& arguments, QByteArray* output = nullptr) {
    return bench::RunFfmpeg(arguments, MakeTimeoutMs, output);
}

// A small test picture (none in WAV) with a stereo tone of `seconds`: the sound is what the
// runs work on.
bool MakeSource(const QString& path, const Kind& kind, int seconds) {
    const QString length = QString::number(seconds);
    QStringList arguments;
    const bool wav = QLatin1String(kind.extension) == QLatin1String(".wav");
    if (!wav)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc2=size=160x90:rate=5:duration=") + length
                  << QStringLiteral("-c:v") << QStringLiteral("mpeg4");
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length
              << QStringLiteral("-ac") << QStringLiteral("2");
    if (!wav)
        arguments << QStringLiteral("-c:a") << QLatin1String(kind.audioCodec);
    arguments << QStringLiteral("file:") + path;
    return RunFfmpeg(arguments);
}

// The packets of the first audio stream, hashed; empty when ffmpeg cannot read them.
QByteArray AudioPacketHash(const QString& path) {
    QByteArray hash;
    if (!RunFfmpeg({QStringLiteral("-i"), QStringLiteral("file:") + path, QStringLiteral("-map"),
                    QStringLiteral("0:a:0"), QStringLiteral("-c"), QStringLiteral("copy"),
                    QStringLiteral("-f"), QStringLiteral("streamhash"), QStringLiteral("-")},
                   &hash))
        return {};
    return hash;
}

// A window that nobody looks at.
class QuietView : public UnwatchedRunView {
public:
    void RunOver(const RunTally& tally) override { converted = tally.converted; }
    void EndUnattended() override {}

    int converted = 0;
};

// The listed files as the launcher hands them to a run of these settings.
std::vector<RunFile> Listed(const QStringList& sources, const ConversionSnapshot& settings) {
    std::vector<RunFile> files;
    FFDecoder decoder;
    for (const QString& path : sources) {
        SourceFacts facts;
        if (decoder.LoadFile(path))
            facts = ReadProbedFile(decoder, path, QFileInfo(path).size()).source;
        decoder.CloseFile();
        RunFile file{QFileInfo(path).fileName(), path, BuildAudioOptions(settings, facts), 0};
        if (CopiesAudio(settings)) {
            file.extension = ExtractionExtension(settings, facts);
            file.copiesAudio = true;
        }
        files.push_back(file);
    }
    return files;
}

// What the whole run cost; a wall time of -1 when not every file was extracted. `outputs`
// gets the files it wrote, in list order.
Measured Extract(const QStringList& sources, int audioFormat, const QString& folder,
                 QStringList& outputs) {
    Measured failed;
    failed.wallSeconds = -1;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return failed;
    SettingPositions boxes;
    boxes.audioFormat = audioFormat;
    boxes.channel = 2;
    const ConversionSnapshot settings = SnapshotFromPositions(boxes);
    // Probed beforehand, as the file list does when files are added.
    std::vector<RunFile> files = Listed(sources, settings);
    FFEncoder encoder;
    FFDecoder decoder;
    QuietView view;
    RunSettings run;
    run.kind = RunKind::Audio;
    run.options = BuildAudioOptions(settings);
    run.extension = Catalogue::AudioFormatExtension(audioFormat);
    run.outputPath = folder + QLatin1Char('/');
    run.priorityPosition = NormalPriority;
    run.unattended = true;
    RunMachine machine({&encoder}, decoder, view, std::move(files), run);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&machine, &loop] {
        if (machine.Ended())
            loop.quit();
    });
    poll.start(SampleIntervalMs);
    QTimer::singleShot(RunTimeoutMs, &loop, &QEventLoop::quit);
    const Measured measured = MeasureLoop(loop, [&machine] {
        machine.Begin();
        return true;
    });
    outputs = machine.ConvertedOutputs();
    return machine.Ended() && outputs.size() == sources.size() ? measured : failed;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Extracts the same sources as they are and to MP3, through the run "
                       "machinery, and compares the times."));
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"),
                                         QStringLiteral("Sources in the batch (default 10)."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of each source (default 1200)."),
                                           QStringLiteral("S"), QStringLiteral("1200"));
    parser.addOptions({filesOption, secondsOption});
    parser.process(app);
    const int fileCount = std::max(1, parser.value(filesOption).toInt());
    const int seconds = std::max(1, parser.value(secondsOption).toInt());

    QTemporaryDir dir;
    if (!dir.isValid()) {
        Say(QStringLiteral("cannot create a temporary folder"));
        return 2;
    }
    FFEncoder loader;
    if (!loader.LoadAVLib(QString())) {
        Say(loader.LastErrMsg());
        return 2;
    }
    Say(QStringLiteral("making %1 sources of %2 s (AAC/MP4, MP3/AVI, FLAC/MKV, Opus/MKV, "
                       "PCM/WAV in turn)...")
            .arg(fileCount)
            .arg(seconds));
    QStringList sources;
    for (int i = 0; i < fileCount; ++i) {
        const Kind& kind = Kinds[static_cast<std::size_t>(i) % std::size(Kinds)];
        const QString path =
            dir.filePath(QStringLiteral("source%1").arg(i + 1, 2, 10, QLatin1Char('0')) +
                         QLatin1String(kind.extension));
        // Each kind is made once; its later sources are copies of the first.
        const std::size_t kindCount = std::size(Kinds);
        const bool made = static_cast<std::size_t>(i) < kindCount
                              ? MakeSource(path, kind, seconds)
                              : QFile::copy(sources.at(i - static_cast<int>(kindCount)), path);
        if (!made) {
            Say(QStringLiteral("ffmpeg could not make %1").arg(path));
            return 2;
        }
        sources << path;
    }

    QStringList copied;
    QStringList encoded;
    const Measured copyRun =
        Extract(sources, Catalogue::CopyAudioFormat, dir.filePath(QStringLiteral("copy")), copied);
    const Measured mp3Run = Extract(sources, 0, dir.filePath(QStringLiteral("mp3")), encoded);
    const double copy = copyRun.wallSeconds;
    const double mp3 = mp3Run.wallSeconds;
    if (copy < 0 || mp3 < 0) {
        Say(QStringLiteral("a run did not extract every file (copy %1 s, MP3 %2 s)")
                .arg(copy)
                .arg(mp3));
        return 1;
    }
    int exact = 0;
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray expected = AudioPacketHash(sources.at(i));
        const bool same = !expected.isEmpty() && AudioPacketHash(copied.at(i)) == expected;
        exact += same ? 1 : 0;
        Say(QStringLiteral("  %1 -> %2: %3")
                .arg(QFileInfo(sources.at(i)).fileName(), QFileInfo(copied.at(i)).fileName(),
                     same ? QStringLiteral("bit-exact") : QStringLiteral("DIFFERS")));
    }
    const double ratio = mp3 / std::max(copy, 1e-6);
    // Processor time does not grow with what else loads the machine; the wall time does.
    const double cpuRatio = mp3Run.cpuSeconds / std::max(copyRun.cpuSeconds, 1e-6);
    Say(QStringLiteral("\ncopy  %1 s wall, %2 s processor")
            .arg(copy, 0, 'f', 2)
            .arg(copyRun.cpuSeconds, 0, 'f', 2));
    Say(QStringLiteral("mp3   %1 s wall, %2 s processor")
            .arg(mp3, 0, 'f', 2)
            .arg(mp3Run.cpuSeconds, 0, 'f', 2));
    Say(QStringLiteral("mp3 / copy = %1 wall (goal >= %2): %3")
            .arg(ratio, 0, 'f', 1)
            .arg(SpeedUpGoal, 0, 'f', 0)
            .arg(GoalText(ratio >= SpeedUpGoal)));
    Say(QStringLiteral("mp3 / copy = %1 processor").arg(cpuRatio, 0, 'f', 1));
    Say(QStringLiteral("bit-exact: %1 of %2: %3")
            .arg(exact)
            .arg(sources.size())
            .arg(GoalText(exact == sources.size())));
    return exact == sources.size() ? 0 : 1;
}
