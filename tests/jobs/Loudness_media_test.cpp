#include "filelist/RowBuilder.h"
#include "jobs/LoudnessStep.h"
#include "jobs/RunMachine.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "profiles/OptionBuilder.h"
#include "support/Fixtures.h"
#include "support/RecordingView.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr double Broadcast = -23.0;
constexpr int BroadcastPosition = 1;

struct Level {
    double integrated = 0; // LUFS
    double truePeak = 0;   // dBTP
};

// ffmpeg's own EBU R 128 meter, independent of the loudnorm filter the run uses.
std::optional<Level> Measure(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                  QStringLiteral("file:") + path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                  QStringLiteral("-af"), QStringLiteral("ebur128=peak=true"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    const QString summary = text.mid(text.lastIndexOf(QStringLiteral("Summary:")));
    const QRegularExpressionMatch i =
        QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).match(summary);
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("Peak:\\s+(-?[0-9.]+) dBFS")).match(summary);
    if (!i.hasMatch() || !peak.hasMatch())
        return std::nullopt;
    return Level{i.captured(1).toDouble(), peak.captured(1).toDouble()};
}

// A tone with pink noise under it that stops at 16 kHz (as recordings do: lossy encoders cut
// what lies above, which full-band noise would be loud in), at the gain given, with a small
// picture when video.
QStringList Recording(double gainDb, bool video, double seconds = 20) {
    const QString length = QString::number(seconds);
    QStringList arguments{
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=997:duration=%1:sample_rate=48000").arg(length),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("anoisesrc=duration=%1:color=pink:amplitude=0.05:sample_rate=48000:seed=7")
            .arg(length)};
    if (video)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(length)
                  << QStringLiteral("-map") << QStringLiteral("2:v") << QStringLiteral("-c:v")
                  << QStringLiteral("mpeg4");
    arguments << QStringLiteral("-filter_complex")
              << QStringLiteral(
                     "[1:a]lowpass=f=16000[n];[0:a][n]amix=inputs=2:normalize=0,volume=%1dB,"
                     "aformat=channel_layouts=stereo[a]")
                     .arg(gainDb, 0, 'f', 2)
              << QStringLiteral("-map") << QStringLiteral("[a]") << QStringLiteral("-c:a")
              << QStringLiteral("pcm_s16le");
    return arguments;
}

// Makes a recording at the loudness given (the mix is measured once at unity gain).
bool MakeAt(const QString& path, double lufs, bool video, double seconds = 20) {
    static std::optional<double> unity;
    if (!unity) {
        const QString probe = QDir::temp().filePath(
            QStringLiteral("reelsmith-unity-%1.wav").arg(QCoreApplication::applicationPid()));
        if (!Fixtures::RunFfmpeg(Recording(0, false) +
                                 QStringList{QStringLiteral("file:") + probe}))
            return false;
        const std::optional<Level> level = Measure(probe);
        QFile::remove(probe);
        if (!level)
            return false;
        unity = level->integrated;
    }
    return Fixtures::RunFfmpeg(Recording(lufs - *unity, video, seconds) +
                               QStringList{QStringLiteral("file:") + path});
}

RunFile Listed(const QString& path, const ConversionSnapshot& settings, bool audioRun) {
    FFDecoder decoder;
    SourceFacts facts;
    if (decoder.LoadFile(path))
        facts = ReadProbedFile(decoder, path, QFileInfo(path).size()).source;
    return {QFileInfo(path).fileName(), path,
            audioRun ? BuildAudioOptions(settings, facts) : BuildVideoOptions(settings, facts), 0};
}

struct LoudRun {
    LoudnessStep encoder;
    FFDecoder decoder;
    RecordingView view;
    std::unique_ptr<RunMachine> machine;

    LoudRun(std::vector<RunFile> files, const ConversionSnapshot& settings, bool audioRun,
            const QString& out)
        : encoder(std::make_unique<FFEncoder>(), Broadcast, audioRun) {
        RunSettings run;
        run.kind = audioRun ? RunKind::Audio : RunKind::Video;
        run.options = audioRun ? BuildAudioOptions(settings) : BuildVideoOptions(settings);
        run.extension = audioRun ? Catalogue::AudioFormatExtension(settings.audioFormat.position)
                                 : QLatin1Char('.') + settings.videoFormat.text.toLower();
        run.outputPath = out + QLatin1Char('/');
        run.loudness = BroadcastPosition;
        machine = std::make_unique<RunMachine>(std::vector<MediaEncoder*>{&encoder}, decoder, view,
                                               std::move(files), run);
    }
    std::string Log() const { return view.log.join(QLatin1Char('\n')).toStdString(); }
};

// Conversions and extractions alike: a quiet, a loud and an on-target recording all come
// out at the target, under the peak ceiling; the one on target is left as it is unless the
// encoder moves it (MP3 in the conversion's AVI takes 0.5 LU), and a video without sound
// converts with a line saying why its loudness was left.
TEST(LoudnessRun, EveryFileComesOutAtTheTargetUnderTheCeiling) {
    struct Case {
        const char* name;
        bool audioRun;
        int audioFormat; // extractions: FLAC
        int leftAsItIs;  // of the three
    };
    for (const Case& c : {Case{"conversion", false, 0, 0}, Case{"FLAC extraction", true, 3, 1}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SettingPositions boxes;
        boxes.audioFormat = c.audioFormat;
        const ConversionSnapshot settings = SnapshotFromPositions(boxes);
        std::vector<RunFile> files;
        for (const double lufs : {-35.0, -23.0, -10.0}) {
            const QString source = dir.filePath(QStringLiteral("at %1.mkv").arg(lufs));
            ASSERT_TRUE(MakeAt(source, lufs, true));
            files.push_back(Listed(source, settings, c.audioRun));
        }
        if (!c.audioRun) {
            const QString silent = dir.filePath(QStringLiteral("picture only.mkv"));
            ASSERT_TRUE(Fixtures::MakeClip(silent, 2, {QStringLiteral("-an")}));
            files.push_back(Listed(silent, settings, false));
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        LoudRun run(files, settings, c.audioRun, out);
        run.machine->Begin();
        ASSERT_TRUE(Fixtures::WaitFor([&] { return run.machine->Ended(); }, 180000)) << run.Log();
        EXPECT_EQ(run.machine->Tally().converted, static_cast<int>(files.size())) << run.Log();

        const QStringList outputs = run.machine->ConvertedOutputs();
        for (const QString& output : outputs) {
            if (output.contains(QStringLiteral("picture only")))
                continue;
            SCOPED_TRACE(output.toStdString());
            const std::optional<Level> level = Measure(output);
            ASSERT_TRUE(level);
            EXPECT_NEAR(level->integrated, Broadcast, 0.5);
            EXPECT_LE(level->truePeak, -1.0);
        }
        const QStringList corrected = run.view.log.filter(QRegularExpression(QStringLiteral(
            "^Loudness -?[0-9.]+ LUFS → -2[23]\\.[0-9] LUFS, true peak -[0-9.]+ dBTP$")));
        EXPECT_EQ(corrected.size(), 3 - c.leftAsItIs) << run.Log();
        EXPECT_EQ(run.view.log.filter(QStringLiteral("within 0.5 LU of -23.0 LUFS: left as it is"))
                      .size(),
                  c.leftAsItIs)
            << run.Log();
        EXPECT_EQ(
            run.view.log.count(QStringLiteral("Loudness left as it is: the file has no audio")),
            c.audioRun ? 0 : 1)
            << run.Log();
    }
}

// Four seconds of the sound aevalsrc makes of the expression, with a small picture when video.
bool MakeSound(const QString& path, const QString& expression, bool video) {
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=%1:s=48000:d=4").arg(expression)};
    if (video)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=160x120:rate=10:duration=4")
                  << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-map")
                  << QStringLiteral("1:v") << QStringLiteral("-c:v") << QStringLiteral("mpeg4");
    return Fixtures::RunFfmpeg(arguments + QStringList{QStringLiteral("-c:a"),
                                                       QStringLiteral("pcm_s16le"),
                                                       QStringLiteral("file:") + path});
}

// The lines of the file's block in the run's log: the one that names its output.
QStringList BlockOf(const QStringList& log, const QString& output) {
    qsizetype begin = 0;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log.at(i).startsWith(QStringLiteral("File #")))
            begin = i;
        if (log.at(i) != output)
            continue;
        qsizetype end = i + 1;
        while (end < log.size() && !log.at(end).startsWith(QStringLiteral("File #")))
            ++end;
        return log.mid(begin, end - begin);
    }
    return {};
}

// A first file that cannot reach the target (a large DC offset, whose peaks the limiter
// holds down while the meter does not weigh it; clicks over a quiet tone) teaches the run
// nothing about its encoder: the normal file after it still comes out at the target under
// the ceiling, and every output either does or its block says it could not, with what the
// output measures.
TEST(LoudnessRun, AFileThatCannotReachTheTargetSaysSoAndMisleadsNoOther) {
    struct Kind {
        const char* name;
        bool audioRun;
        int audioFormat; // extractions: MP3
    };
    const struct {
        const char* name;
        const char* expression;
    } bad[] = {
        {"dc offset", "0.6+0.01*sin(2*PI*997*t)"},
        {"clicks", "0.005*sin(2*PI*997*t)+0.95*lt(mod(t\\,0.5)\\,0.0005)"},
    };
    for (const Kind& kind : {Kind{"conversion", false, 0}, Kind{"MP3 extraction", true, 0}}) {
        for (const auto& first : bad) {
            SCOPED_TRACE(std::string(kind.name) + ", first " + first.name);
            QTemporaryDir dir;
            SettingPositions boxes;
            boxes.audioFormat = kind.audioFormat;
            const ConversionSnapshot settings = SnapshotFromPositions(boxes);
            const QString badSource = dir.filePath(QStringLiteral("1 bad.mkv"));
            const QString normalSource = dir.filePath(QStringLiteral("2 normal.mkv"));
            ASSERT_TRUE(MakeSound(badSource, QLatin1String(first.expression), !kind.audioRun));
            ASSERT_TRUE(MakeAt(normalSource, -30, !kind.audioRun, 4));
            const QString out = dir.filePath(QStringLiteral("out"));
            LoudRun run({Listed(badSource, settings, kind.audioRun),
                         Listed(normalSource, settings, kind.audioRun)},
                        settings, kind.audioRun, out);
            run.machine->Begin();
            ASSERT_TRUE(Fixtures::WaitFor([&] { return run.machine->Ended(); }, 180000))
                << run.Log();
            const QStringList outputs = run.machine->ConvertedOutputs();
            ASSERT_EQ(outputs.size(), 2) << run.Log();
            for (const QString& output : outputs) {
                SCOPED_TRACE(output.toStdString());
                const std::optional<Level> level = Measure(output);
                ASSERT_TRUE(level);
                const QStringList block = BlockOf(run.view.log, output);
                const QStringList couldNot = block.filter(QStringLiteral("could not reach"));
                if (output.contains(QStringLiteral("normal"))) {
                    EXPECT_NEAR(level->integrated, Broadcast, 0.5) << run.Log();
                    EXPECT_LE(level->truePeak, -1.0) << run.Log();
                }
                if (std::abs(level->integrated - Broadcast) <= 0.5 && level->truePeak <= -1.0)
                    continue;
                // The figures are the output's, as the meter reads them.
                EXPECT_EQ(couldNot.size(), 1) << run.Log();
                EXPECT_TRUE(
                    couldNot.value(0).contains(QStringLiteral("→ %1 LUFS, true peak %2 dBTP")
                                                   .arg(level->integrated, 0, 'f', 1)
                                                   .arg(level->truePeak, 0, 'f', 1)))
                    << run.Log();
            }
        }
    }
}

// The measuring pass is part of the file: stopped there, the file has no output at all,
// hidden or not.
TEST(LoudnessRun, StopDuringTheMeasuringPassLeavesNoOutput) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("long.mka"));
    ASSERT_TRUE(MakeAt(source, -30, false, 300));
    SettingPositions boxes;
    boxes.audioFormat = 0; // MP3
    const ConversionSnapshot settings = SnapshotFromPositions(boxes);
    const QString out = dir.filePath(QStringLiteral("out"));
    LoudRun run({Listed(source, settings, true)}, settings, true, out);
    bool stopped = false;
    QObject::connect(&run.encoder, &MediaEncoder::OnProgress, [&](const TProgressInfo& info) {
        // Measuring: nothing of the output written yet.
        if (!stopped && info.CurrentDuration > 0 && info.CurrentSize == 0) {
            stopped = true;
            run.machine->Stop();
        }
    });
    run.machine->Begin();
    ASSERT_TRUE(Fixtures::WaitFor([&] { return run.machine->Ended(); }, 120000)) << run.Log();
    EXPECT_TRUE(stopped) << run.Log();
    EXPECT_EQ(run.machine->Tally().converted, 0) << run.Log();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
        << run.Log();
    EXPECT_TRUE(run.view.log.filter(QStringLiteral("Loudness")).isEmpty()) << run.Log();
}

} // namespace
