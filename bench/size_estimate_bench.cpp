// How close the status line's output estimate comes to the real outputs. It makes 10 varied
// sources (10 to 40 s, several sizes, frame rates, pictures, sounds and rates), probes them
// as the file list does, and for four settings estimates each output as the window does,
// then converts it with ffmpeg and the same option text. Prints each estimate against the
// real size, the median absolute error in % (goal <= 10 %), and what a 10,000-row list
// costs the window each time the settings change.

#include "BenchSupport.h"
#include "common/OptionText.h"
#include "filelist/RowBuilder.h"
#include "platform/FFDecoder.h"
#include "profiles/Catalogue.h"
#include "profiles/ListEstimate.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace {
using namespace bench;

// The goal is on the median of absolute errors pooled over all settings and sources.
constexpr double MedianGoalPercent = 10.0;
// A limit for each single ffmpeg run.
constexpr int FfmpegTimeoutMs = 10 * 60 * 1000;
constexpr int LargeListRows = 10000;

// Every ffmpeg run in this file goes through here with the same limit.
bool RunFfmpeg(const QStringList& arguments) {
    return bench::RunFfmpeg(arguments, FfmpegTimeoutMs);
}

// One source: lavfi's picture and sound, and how they are encoded.
struct Source {
    // File name inside the work folder. Its extension decides the container ffmpeg writes.
    const char* name;
    const char* picture; // lavfi video source, endless
    const char* sound;   // lavfi audio source, endless
    // The lavfi sources never end, so this length, passed as -t, is what ends the file.
    int seconds;
    const char* videoCodec;
    const char* videoRate;
    const char* audioCodec;
    const char* audioRate;
    const char* more; // further output options ("" for none)
};

// Grain on some pictures, as a camera gives it: encoders then spend the rates they are told.
constexpr Source Sources[] = {
    {"grain.mp4", "testsrc2=size=320x240:rate=25,noise=alls=12:allf=t", "sine=f=440:r=48000", 12,
     "libx264", "600k", "aac", "128k", ""},
    {"fractal.mkv", "mandelbrot=size=320x240:rate=15", "anoisesrc=r=44100:a=0.1", 20, "libx264",
     "900k", "aac", "96k", ""},
    {"bars.avi", "testsrc2=size=480x270:rate=30", "sine=f=220:r=44100", 30, "mpeg4", "1200k",
     "libmp3lame", "128k", ""},
    {"smpte.mp4", "smptebars=size=256x144:rate=24,noise=alls=8:allf=t",
     "anoisesrc=r=48000:c=pink:a=0.2", 40, "libx264", "400k", "aac", "160k", ""},
    {"zoom.avi", "mandelbrot=size=240x180:rate=25", "sine=f=660:r=48000", 10, "mpeg4", "700k",
     "libmp3lame", "192k", ""},
    {"pink.mkv", "testsrc2=size=400x224:rate=24,noise=alls=16:allf=t",
     "anoisesrc=r=48000:c=pink:a=0.3", 25, "libx264", "1500k", "aac", "192k", ""},
    {"pattern.mkv", "testsrc=size=352x288:rate=30", "sine=f=330:r=48000", 35, "mpeg4", "1000k",
     "ac3", "192k", ""},
    {"mono.mp4", "mandelbrot=size=320x180:rate=30", "anoisesrc=r=22050:a=0.1", 15, "libx264",
     "500k", "aac", "64k", "-ac 1"},
    {"small.avi", "testsrc2=size=288x160:rate=20,noise=alls=10:allf=t", "sine=f=880:r=48000", 18,
     "mpeg4", "600k", "libmp3lame", "96k", ""},
    {"hdbars.mkv", "smptehdbars=size=320x180:rate=25,noise=alls=20:allf=t",
     "anoisesrc=r=48000:c=brown:a=0.2", 28, "libx264", "2000k", "aac", "128k", ""},
};

// Two lavfi inputs, picture and sound. The output options -t, codecs and rates apply to both
// streams.
bool MakeSource(const QString& path, const Source& source) {
    QStringList arguments{QStringLiteral("-f"),       QStringLiteral("lavfi"),
                          QStringLiteral("-i"),       QLatin1String(source.picture),
                          QStringLiteral("-f"),       QStringLiteral("lavfi"),
                          QStringLiteral("-i"),       QLatin1String(source.sound),
                          QStringLiteral("-t"),       QString::number(source.seconds),
                          QStringLiteral("-c:v"),     QLatin1String(source.videoCodec),
                          QStringLiteral("-b:v"),     QLatin1String(source.videoRate),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                          QStringLiteral("-c:a"),     QLatin1String(source.audioCodec),
                          QStringLiteral("-b:a"),     QLatin1String(source.audioRate)};
    // Testing the first character skips an empty extra option string.
    if (*source.more)
        arguments << SplitOptionText(QLatin1String(source.more));
    arguments << QStringLiteral("file:") + path;
    return RunFfmpeg(arguments);
}

// The entry's index in the list, or -1 when the list does not have it. main checks for -1 before
// anything is converted.
int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// One setting of the window, and the job it is for.
struct Setting {
    // Printed as the heading of the setting's results and in the large-list timing.
    QString name;
    // Tells whether the setting is a conversion or an audio extraction. This decides both the
    // estimate and the option text.
    EstimatedJob job;
    ConversionSnapshot snapshot;
};

// Turns entry names into box positions as a user picking them would. The encoder and audio encoder
// are looked up in the lists of the chosen container.
ConversionSnapshot Conversion(const char* container, const char* videoEncoder,
                              const char* audioEncoder, const char* videoRate,
                              const char* audioRate) {
    SettingPositions boxes;
    boxes.videoFormat = At(Catalogue::VideoFormats(), container);
    boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, videoEncoder);
    boxes.audioEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).audio, audioEncoder);
    boxes.videoBitrate = At(Catalogue::VideoBitrates(), videoRate);
    boxes.audioBitrate = At(Catalogue::AudioBitrates(), audioRate);
    return SnapshotFromPositions(boxes);
}

// Three conversions and one MP3 extraction. The extraction sets only format, channels and audio
// rate; the other positions keep SettingPositions' defaults.
std::vector<Setting> Settings() {
    SettingPositions mp3;
    mp3.audioFormat = At(Catalogue::AudioFormats(), "MP3");
    mp3.channel = At(Catalogue::AudioChannels(), "Stereo");
    mp3.audioBitrate = At(Catalogue::AudioBitrates(), "192");
    return {
        {QStringLiteral("MP4 H.264 1500k + AAC 128k"), EstimatedJob::Conversion,
         Conversion("MP4", "H.264", "AAC", "1500", "128")},
        {QStringLiteral("AVI MPEG4 768k + MP3 128k"), EstimatedJob::Conversion,
         Conversion("AVI", "MPEG4", "MP3", "768", "128")},
        {QStringLiteral("MP4 MPEG4 Original + AAC 128k"), EstimatedJob::Conversion,
         Conversion("MP4", "MPEG4", "AAC", "Original", "128")},
        {QStringLiteral("MP3 extraction 192k"), EstimatedJob::AudioExtraction,
         SnapshotFromPositions(mp3)},
    };
}

// The option text the window would give this source, so ffmpeg converts exactly what was
// estimated.
QString OptionsFor(const Setting& setting, const SourceFacts& source) {
    return BuildJobOptions(setting.snapshot, setting.job == EstimatedJob::AudioExtraction, source);
}

QString ExtensionFor(const Setting& setting, const SourceFacts& source) {
    return JobExtension(setting.snapshot, setting.job == EstimatedJob::AudioExtraction, source);
}

// Unlike preview_bench's Median, this one averages the two middle values for an even count: {2, 4,
// 6, 8} gives 5. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The window's work after each change of the settings: a list of LargeListRows rows made of
// the probed ones, each with a rate of its own so that no two sources are alike.
void TimeLargeList(const std::vector<FileRow>& probed, const std::vector<Setting>& settings) {
    // Row i is a copy of probed[i % probed.size()]; probed must not be empty. Adding i to both
    // rates makes each of the 10,000 rows differ from all others.
    std::vector<FileRow> rows;
    rows.reserve(LargeListRows);
    for (int i = 0; i < LargeListRows; ++i) {
        FileRow row = probed[static_cast<std::size_t>(i) % probed.size()];
        row.source.videoBitRate += i;
        row.source.containerBitRate += i;
        rows.push_back(row);
    }
    Say(QStringLiteral("\n%1 rows, every source different (the window's work per change):")
            .arg(LargeListRows));
    for (const Setting& setting : settings) {
        QElapsedTimer timer;
        timer.start();
        // Only EstimateList is timed, not the formatting or printing.
        const ListEstimate estimate = EstimateList(rows, setting.job, setting.snapshot);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        Say(QStringLiteral("  %1: %2 ms (%3)")
                .arg(setting.name, -32)
                .arg(ms, 0, 'f', 1)
                .arg(EstimateText(estimate)));
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Estimates the outputs of 10 generated sources for 4 settings, converts them with "
        "ffmpeg and prints how far each estimate is from the real size."));
    parser.addHelpOption();
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Make the sources in DIR and reuse them later."),
        QStringLiteral("DIR"));
    parser.addOption(keepOption);
    parser.process(app);

    QTemporaryDir temporary;
    // An empty folder ends the run with 2, before any source is made.
    const QString folder = WorkFolder(parser.value(keepOption), temporary);
    if (folder.isEmpty())
        return 2;
    FFDecoder decoder;
    // The library is loaded once, before any probing; a failure is reported with the decoder's
    // message.
    if (!decoder.LoadAVLib(QString())) {
        Say(decoder.LastErrMsg());
        return 2;
    }

    Say(QStringLiteral("making and probing %1 sources...").arg(std::size(Sources)));
    std::vector<FileRow> rows;
    QStringList paths;
    for (const Source& source : Sources) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(source.name);
        // A file already in a kept folder is reused without checking that it matches its Source
        // entry.
        if (!QFileInfo::exists(path) && !MakeSource(path, source)) {
            Say(QStringLiteral("ffmpeg could not make %1").arg(path));
            return 2;
        }
        if (!decoder.LoadFile(path)) {
            Say(QStringLiteral("cannot probe %1: %2").arg(path, decoder.LastErrMsg()));
            return 2;
        }
        // Probed with the real file size, as the file list does, so the estimates start from the
        // same facts the window has.
        rows.push_back(
            BuildFileRow(ReadProbedFile(decoder, path, QFileInfo(path).size()), QString()));
        // Closed before the next source is loaded into the same decoder.
        decoder.CloseFile();
        paths << path;
        const SourceFacts& facts = rows.back().source;
        Say(QStringLiteral("  %1 %2 s, %3x%4, video %5 kbit/s, audio %6 kbit/s, container %7 "
                           "kbit/s")
                .arg(QLatin1String(source.name), -12)
                .arg(double(rows.back().durationUs()) / 1e6, 0, 'f', 1)
                .arg(facts.width)
                .arg(facts.height)
                .arg(facts.videoBitRate / 1000)
                .arg(facts.audioBitRates / 1000)
                .arg(facts.containerBitRate / 1000));
    }

    const std::vector<Setting> settings = Settings();
    // Every setting is checked before any conversion. A name missing from the lists would
    // otherwise convert and score a setting other than the one named.
    for (const Setting& setting : settings) {
        const ConversionSnapshot& s = setting.snapshot;
        // An entry the lists do not have would leave its box empty: not the setting named.
        const bool chosen = setting.job == EstimatedJob::AudioExtraction
                                ? s.audioFormat.position >= 0 && s.audioBitrate.position >= 0
                                : s.videoFormat.position >= 0 && s.videoEncoder.position >= 0 &&
                                      s.audioEncoder.position >= 0 &&
                                      s.videoBitrate.position >= 0 && s.audioBitrate.position >= 0;
        if (!chosen) {
            Say(QStringLiteral("%1: an entry is not in the lists").arg(setting.name));
            return 2;
        }
    }
    // Outputs go in a subfolder of the work folder, so they stay next to kept sources.
    const QString outputs = folder + QStringLiteral("/outputs");
    QDir().mkpath(outputs);
    std::vector<double> allErrors;
    bool allConverted = true;
    for (const Setting& setting : settings) {
        Say(QStringLiteral("\n%1").arg(setting.name));
        std::vector<double> errors;
        qint64 estimatedTotal = 0;
        qint64 realTotal = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const FileRow& row = rows[i];
            // A one-row list gives the estimate for this source alone.
            const ListEstimate one = EstimateList({row}, setting.job, setting.snapshot);
            const std::optional<qint64> estimate = LeastOutputBytes(one);
            const QString output = outputs + QLatin1Char('/') +
                                   QFileInfo(paths.at(static_cast<int>(i))).completeBaseName() +
                                   ExtensionFor(setting, row.source);
            // Removing the old output keeps a failed run from leaving a previous file whose size
            // would be read as the real one.
            QFile::remove(output);
            const bool converted =
                RunFfmpeg(QStringList{QStringLiteral("-i"),
                                      QStringLiteral("file:") + paths.at(static_cast<int>(i))} +
                          SplitOptionText(OptionsFor(setting, row.source)) +
                          QStringList{QStringLiteral("file:") + output});
            // QFileInfo gives size 0 for a missing file, so a missing output counts as a failure.
            const qint64 real = QFileInfo(output).size();
            if (!converted || real <= 0) {
                Say(QStringLiteral("  %1 ffmpeg failed: %2")
                        .arg(QFileInfo(output).fileName(), OptionsFor(setting, row.source)));
                allConverted = false;
                continue;
            }
            // A converted output without an estimate is listed, but it is left out of the errors
            // and both totals.
            if (!estimate || one.unknownFiles > 0) {
                Say(QStringLiteral("  %1 no estimate, real %2 bytes")
                        .arg(QFileInfo(output).fileName(), -16)
                        .arg(real));
                continue;
            }
            // A signed error: an estimate of 1,100,000 bytes against a real 1,000,000 gives +10.0
            // %. Only its absolute value goes into the median.
            const double error = 100.0 * double(*estimate - real) / double(real);
            errors.push_back(std::abs(error));
            estimatedTotal += *estimate;
            realTotal += real;
            Say(QStringLiteral("  %1 estimate %2  real %3  error %4 %")
                    .arg(QFileInfo(output).fileName(), -16)
                    .arg(*estimate, 10)
                    .arg(real, 10)
                    .arg(error, 6, 'f', 1));
        }
        // Pooled over every setting for the overall median.
        allErrors.insert(allErrors.end(), errors.begin(), errors.end());
        // The total's error is signed, so overestimates and underestimates can cancel. This figure
        // can be smaller than the median of absolute errors.
        const double listError =
            realTotal > 0 ? 100.0 * double(estimatedTotal - realTotal) / double(realTotal) : 0;
        Say(QStringLiteral("  median |error| %1 %, the list's total %2 % off")
                .arg(Median(errors), 0, 'f', 1)
                .arg(listError, 0, 'f', 1));
    }

    const double median = Median(allErrors);
    Say(QStringLiteral("\nmedian absolute error over %1 outputs: %2 % (goal <= %3 %): %4")
            .arg(allErrors.size())
            .arg(median, 0, 'f', 1)
            .arg(MedianGoalPercent, 0, 'f', 0)
            .arg(GoalText(median <= MedianGoalPercent)));
    // Runs after all conversions, with the ten probed rows as its base.
    TimeLargeList(rows, settings);
    // Only failed conversions change the exit code; a missed median goal is printed but still ends
    // with 0.
    return allConverted ? 0 : 1;
}
