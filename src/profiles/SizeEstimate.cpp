/*
 * Estimates an output's size in bytes from the option text that will convert it, the file
 * extension and what is known of the source. RateOf turns option values such as "-b:v 1500k" into
 * bits per second. OutputBytes picks a video rate and an audio rate, each from the options first,
 * then from the "-target" disc rates, then from the source. It then turns their sum over the
 * duration into bytes and adds the container share.
 */
#include "profiles/SizeEstimate.h"

#include "common/OptionText.h"
#include "profiles/EncoderLimits.h"

#include <QStringList>

namespace SizeEstimate {
namespace {
// What containers and packet headers add to the streams, near enough for an estimate.
constexpr double ContainerShare = 1.015;
// Lossless compression of music and speech: roughly this share of the samples' size.
constexpr double FlacShare = 0.6;
// The rates "-target" gives the disc formats it knows.
constexpr qint64 VcdVideoRate = 1150000, VcdAudioRate = 224000;
// Used only when the rate option is absent or reads as 0 and "-target" names a disc format.
constexpr qint64 DvdVideoRate = 6000000, DvdAudioRate = 448000;
// An encoder left to its own rate, for a source whose rate nobody knows.
constexpr qint64 UsualAudioRate = 128000;
} // namespace

qint64 RateOf(const QString& value) {
    QString number = value.trimmed();
    double scale = 1;
    if (number.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) {
        scale = 1000;
        number.chop(1);
    } else if (number.endsWith(QLatin1Char('M'))) {
        scale = 1000000;
        number.chop(1);
    }
    bool ok = false;
    const double rate = number.toDouble(&ok);
    return ok && rate > 0 ? static_cast<qint64>(rate * scale) : 0;
}

// Gives none for a non-positive duration, or when video is kept but no rate can be found for it.
// Audio never causes none, because it always falls back to a fixed rate.
std::optional<qint64> OutputBytes(const QString& options, const QString& extension,
                                  const SourceFacts& source, qint64 durationUs) {
    if (durationUs <= 0)
        return std::nullopt;
    const QStringList arguments = SplitOptionText(options);
    const QString target = OptionValue(arguments, QStringLiteral("-target"));
    // Only the ending is compared, so a target with a standard prefix before "vcd" or "dvd" still
    // picks the disc rates.
    const bool vcd = target.endsWith(QLatin1String("vcd"));
    const bool dvd = target.endsWith(QLatin1String("dvd"));

    qint64 videoRate = 0;
    // "-vn" or a source without video leaves the video rate at 0, so only audio counts.
    if (source.hasVideo && !arguments.contains(QStringLiteral("-vn"))) {
        videoRate = RateOf(OptionValue(arguments, QStringLiteral("-b:v")));
        if (videoRate == 0)
            videoRate = vcd ? VcdVideoRate : dvd ? DvdVideoRate : SourceVideoBitRate(source);
        if (videoRate == 0)
            return std::nullopt;
    }

    qint64 audioRate = 0;
    if (source.hasAudio && !arguments.contains(QStringLiteral("-an"))) {
        const QString codec = OptionValue(arguments, QStringLiteral("-c:a"));
        const int channels = OptionValue(arguments, QStringLiteral("-ac")).toInt() > 0
                                 ? OptionValue(arguments, QStringLiteral("-ac")).toInt()
                                 : source.audioChannels;
        const int sampleRate = OptionValue(arguments, QStringLiteral("-ar")).toInt() > 0
                                   ? OptionValue(arguments, QStringLiteral("-ar")).toInt()
                                   : source.audioSampleRate;
        // Uncompressed 16-bit samples: 2 channels at 48000 Hz give 1536000 bits per second, and
        // FLAC's share of that is 921600.
        const qint64 samples = qint64(channels) * sampleRate * 16;
        if (codec == QLatin1String("copy"))
            audioRate = source.audioBitRates;
        else if (extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0 ||
                 codec.startsWith(QLatin1String("pcm_")))
            audioRate = samples;
        else if (codec == QLatin1String("flac"))
            audioRate = static_cast<qint64>(samples * FlacShare);
        else
            audioRate = RateOf(OptionValue(arguments, QStringLiteral("-b:a")));
        // An encoder that writes less than asked writes its own most.
        if (const int most = EncoderLimits::MaxAudioKbps(codec, sampleRate); most > 0)
            audioRate = qMin<qint64>(audioRate, qint64(most) * 1000);
        // An unset "-b:a" or a copy of a source with unknown rate ends here.
        if (audioRate == 0)
            audioRate = vcd   ? VcdAudioRate
                        : dvd ? DvdAudioRate
                              : (source.audioBitRates > 0 ? source.audioBitRates : UsualAudioRate);
    }
    const double seconds = double(durationUs) / 1e6;
    // Example: 1000000 + 128000 bits per second for 10 s is 141000 bytes per second, times 10,
    // times 1.015, giving 1431150 bytes.
    return static_cast<qint64>(double(videoRate + audioRate) / 8 * seconds * ContainerShare);
}

} // namespace SizeEstimate
