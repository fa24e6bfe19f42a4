// How close to the source the outputs come with every setting at "Original": a 10 s
// 1280x720 source at 3 Mbit/s with moving detail, converted for every container's video
// encoders with the option text the program gives that source. Prints each output's video
// bit rate as a share of the source's, and its SSIM and PSNR against the source (ffmpeg's
// ssim and psnr filters).

#include "common/OptionText.h"
#include "filelist/RowBuilder.h"
#include "platform/FFDecoder.h"
#include "profiles/Catalogue.h"
#include "profiles/EncoderLimits.h"
#include "profiles/OptionBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double RateShareGoal = 0.75;
constexpr double SsimGoal = 0.95;
constexpr int SourceKbps = 3000;
constexpr int NoiseStrength = 6;
constexpr int JobTimeoutMs = 60 * 60 * 1000;

void Say(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// Runs a program; its standard error when it ends with 0, a null text otherwise.
QString Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(JobTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        Say(program + QStringLiteral(" failed: ") +
            QString::fromUtf8(process.readAllStandardError()).right(400));
        return {};
    }
    if (output)
        *output = process.readAllStandardOutput();
    return QString::fromUtf8(process.readAllStandardError()) + QLatin1Char(' ');
}

bool MakeSource(const QString& path, int seconds) {
    // Grain that changes every frame: detail no encoder can get for free. No sound: ffmpeg
    // may move the picture by a frame to keep it in step with the sound's start, and a
    // frame-by-frame comparison would then measure the shift, not the picture.
    const QString picture =
        QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1,noise=alls=%2:allf=t")
            .arg(seconds)
            .arg(NoiseStrength);
    const QString rate = QString::number(SourceKbps) + QLatin1Char('k');
    return !Run(QStringLiteral("ffmpeg"),
                {"-hide_banner", "-nostdin", "-loglevel", "error",       "-y",      "-f",
                 "lavfi",        "-i",       picture,     "-pix_fmt",    "yuv420p", "-c:v",
                 "libx264",      "-preset",  "fast",      "-b:v",        rate,      "-maxrate",
                 rate,           "-bufsize", rate,        "file:" + path})
                .isNull();
}

// The video stream's bit rate in kbit/s: its packets' bytes over its duration.
double VideoKbps(const QString& path) {
    QByteArray packets;
    if (Run(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size,duration_time",
             "-of", "compact=p=0", "file:" + path},
            &packets)
            .isNull())
        return 0;
    double bytes = 0;
    double seconds = 0;
    for (const QByteArray& line : packets.split('\n')) {
        for (const QByteArray& field : line.split('|')) {
            if (field.startsWith("size="))
                bytes += field.mid(5).toDouble();
            else if (field.startsWith("duration_time="))
                seconds += field.mid(14).toDouble();
        }
    }
    return seconds > 0 ? bytes * 8 / seconds / 1000 : 0;
}

// SSIM and PSNR of an output against the source, at the source's size and frame rate.
bool Compare(const QString& output, const QString& source, double& ssim, double& psnr) {
    // Scaling a picture that has the size already would blur it: only the disc standards'
    // sizes are brought back to the source's.
    QByteArray size;
    Run(QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
         "csv=p=0", "file:" + output},
        &size);
    const QString scale =
        size.trimmed() == "1280,720" ? QString() : QStringLiteral("scale=1280:720,");
    const QString graph = QStringLiteral("[0:v]") + scale +
                          QStringLiteral("setpts=PTS-STARTPTS,split[a1][a2];"
                                         "[1:v]setpts=PTS-STARTPTS,split[b1][b2];"
                                         "[a1][b1]ssim;[a2][b2]psnr");
    const QString log =
        Run(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostdin", "-i", "file:" + output, "-i",
                                       "file:" + source, "-lavfi", graph, "-f", "null", "-"});
    const QRegularExpressionMatch s =
        QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(log);
    const QRegularExpressionMatch p =
        QRegularExpression(QStringLiteral("average:([0-9.]+|inf)")).match(log);
    if (!s.hasMatch() || !p.hasMatch())
        return false;
    ssim = s.captured(1).toDouble();
    psnr = p.captured(1) == QLatin1String("inf") ? 99 : p.captured(1).toDouble();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Output quality with every setting at Original"));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of the source (default 10)."),
                                           QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"), QStringLiteral("Only containers or encoders whose name has TEXT."),
        QStringLiteral("TEXT"));
    parser.addOption(secondsOption);
    parser.addOption(onlyOption);
    parser.process(app);
    const int seconds = qMax(1, parser.value(secondsOption).toInt());
    const QString only = parser.value(onlyOption);

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    Say(QStringLiteral("Making a %1 s 1280x720 source at %2 kbit/s...")
            .arg(seconds)
            .arg(SourceKbps));
    if (!dir.isValid() || !MakeSource(source, seconds))
        return 1;

    FFDecoder decoder;
    if (!decoder.LoadAVLib(QString()) || !decoder.LoadFile(source)) {
        Say(decoder.LastErrMsg());
        return 1;
    }
    const SourceFacts facts = ReadProbedFile(decoder, source, 0).source;
    decoder.CloseFile();
    const double sourceKbps = VideoKbps(source);
    Say(QStringLiteral("Source video: %1 kbit/s measured, %2 kbit/s probed")
            .arg(sourceKbps, 0, 'f', 0)
            .arg(static_cast<double>(facts.videoBitRate) / 1000, 0, 'f', 0));
    Say(QString());
    Say(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
            .arg(QStringLiteral("container/encoder"), -20)
            .arg(QStringLiteral("kbit/s"), 7)
            .arg(QStringLiteral("share"), 6)
            .arg(QStringLiteral("SSIM"), 7)
            .arg(QStringLiteral("PSNR dB"), 8)
            .arg(QStringLiteral("time s"), 7)
            .arg(QStringLiteral("goals")));

    int missed = 0;
    int failed = 0;
    for (int container = 0; container < Catalogue::VideoFormats().size(); ++container) {
        const QStringList encoders = Catalogue::EncoderLists(container).video;
        for (int encoder = 0; encoder < encoders.size(); ++encoder) {
            const QString name =
                Catalogue::VideoFormats().at(container) + QLatin1Char('/') + encoders.at(encoder);
            if (!only.isEmpty() && !name.contains(only, Qt::CaseInsensitive))
                continue;
            SettingPositions boxes;
            boxes.videoFormat = container;
            boxes.videoEncoder = encoder;
            const QString options = BuildVideoOptions(SnapshotFromPositions(boxes), facts);
            const QString output = dir.filePath(QStringLiteral("out%1-%2%3")
                                                    .arg(container)
                                                    .arg(encoder)
                                                    .arg(Catalogue::ContainerExtension(container)));
            QElapsedTimer clock;
            clock.start();
            const bool converted =
                !Run(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostdin", "-loglevel",
                                                           "error", "-y", "-i", "file:" + source} +
                                                   SplitOptionText(options) +
                                                   QStringList{"file:" + output})
                     .isNull();
            const double elapsed = static_cast<double>(clock.elapsed()) / 1000;
            double ssim = 0;
            double psnr = 0;
            if (!converted || !Compare(output, source, ssim, psnr)) {
                Say(QStringLiteral("%1 FAILED: %2").arg(name, -20).arg(options));
                ++failed;
                continue;
            }
            const double kbps = VideoKbps(output);
            const double share = sourceKbps > 0 ? kbps / sourceKbps : 0;
            // The rate goal is for encoders that are told a rate; H.264, H.265 and the
            // disc standards choose their own.
            const QString codec = SplitOptionText(options).value(
                SplitOptionText(options).lastIndexOf(QStringLiteral("-c:v")) + 1);
            const bool rateDriven =
                EncoderLimits::NeedsVideoRate(codec) && !options.contains(QLatin1String("-target"));
            QStringList goals;
            if (rateDriven)
                goals << (share >= RateShareGoal ? QStringLiteral("rate met")
                                                 : QStringLiteral("rate MISSED"));
            goals << (ssim >= SsimGoal ? QStringLiteral("SSIM met")
                                       : QStringLiteral("SSIM MISSED"));
            if ((rateDriven && share < RateShareGoal) || ssim < SsimGoal)
                ++missed;
            Say(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
                    .arg(name, -20)
                    .arg(kbps, 7, 'f', 0)
                    .arg(share, 6, 'f', 2)
                    .arg(ssim, 7, 'f', 4)
                    .arg(psnr, 8, 'f', 2)
                    .arg(elapsed, 7, 'f', 1)
                    .arg(goals.join(QStringLiteral(", "))));
        }
    }
    Say(QString());
    Say(QStringLiteral("Goals: bit-rate-driven encoders >= %1 of the source's rate, SSIM >= %2 "
                       "for every encoder. %3 missed, %4 failed.")
            .arg(RateShareGoal)
            .arg(SsimGoal)
            .arg(missed)
            .arg(failed));
    return failed > 0 ? 1 : 0;
}
