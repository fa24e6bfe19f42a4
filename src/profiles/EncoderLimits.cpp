#include "profiles/EncoderLimits.h"

#include "profiles/Catalogue.h"

#include <QStringList>
#include <array>
#include <cstdlib>

namespace EncoderLimits {

namespace {
// Which entries of the audio bit rate list an encoder accepts at one channel count and
// sample rate: bit i stands for entry i. Measured with this FFmpeg series by encoding
// loud noise at every entry; a combination missing here is one the encoder refuses at
// any rate (its sample rate is not among the encoder's, or it takes fewer channels).
// AC3's bit allocation for 5.1 also depends on the sound: its rows keep one entry of
// margin above the highest rate seen to fail.
struct AudioCombination {
    const char* codec;
    int channels; // 1, 2 or 6: what the encoders distinguish
    int hz;
    unsigned acceptedKbps;
};

// clang-format off
constexpr AudioCombination AudioCombinations[] = {
    {"libmp3lame", 1, 8000, 0x3fff},
    {"libmp3lame", 1, 11025, 0x3fff},
    {"libmp3lame", 1, 16000, 0x3fff},
    {"libmp3lame", 1, 22050, 0x3fff},
    {"libmp3lame", 1, 32000, 0x3fff},
    {"libmp3lame", 1, 44100, 0x3fff},
    {"libmp3lame", 1, 48000, 0x3fff},
    {"libmp3lame", 2, 8000, 0x3fff},
    {"libmp3lame", 2, 11025, 0x3fff},
    {"libmp3lame", 2, 16000, 0x3fff},
    {"libmp3lame", 2, 22050, 0x3fff},
    {"libmp3lame", 2, 32000, 0x3fff},
    {"libmp3lame", 2, 44100, 0x3fff},
    {"libmp3lame", 2, 48000, 0x3fff},
    {"ac3", 1, 32000, 0x3fff},
    {"ac3", 1, 44100, 0x3fff},
    {"ac3", 1, 48000, 0x3fff},
    {"ac3", 2, 32000, 0x3fff},
    {"ac3", 2, 44100, 0x3fff},
    {"ac3", 2, 48000, 0x3fff},
    {"ac3", 6, 32000, 0x3ffc},
    {"ac3", 6, 44100, 0x3ff8},
    {"ac3", 6, 48000, 0x3ff8},
    {"aac", 1, 8000, 0x3fff},
    {"aac", 1, 11025, 0x3fff},
    {"aac", 1, 16000, 0x3fff},
    {"aac", 1, 22050, 0x3fff},
    {"aac", 1, 32000, 0x3fff},
    {"aac", 1, 44100, 0x3fff},
    {"aac", 1, 48000, 0x3fff},
    {"aac", 2, 8000, 0x3fff},
    {"aac", 2, 11025, 0x3fff},
    {"aac", 2, 16000, 0x3fff},
    {"aac", 2, 22050, 0x3fff},
    {"aac", 2, 32000, 0x3fff},
    {"aac", 2, 44100, 0x3fff},
    {"aac", 2, 48000, 0x3fff},
    {"aac", 6, 8000, 0x3fff},
    {"aac", 6, 11025, 0x3fff},
    {"aac", 6, 16000, 0x3fff},
    {"aac", 6, 22050, 0x3fff},
    {"aac", 6, 32000, 0x3fff},
    {"aac", 6, 44100, 0x3fff},
    {"aac", 6, 48000, 0x3fff},
    {"mp2", 1, 16000, 0x01ff},
    {"mp2", 1, 22050, 0x01ff},
    {"mp2", 1, 32000, 0x3ffd},
    {"mp2", 1, 44100, 0x3ffd},
    {"mp2", 1, 48000, 0x3ffd},
    {"mp2", 2, 16000, 0x01ff},
    {"mp2", 2, 22050, 0x01ff},
    {"mp2", 2, 32000, 0x3ffd},
    {"mp2", 2, 44100, 0x3ffd},
    {"mp2", 2, 48000, 0x3ffd},
    {"wmav2", 1, 8000, 0x3fff},
    {"wmav2", 1, 11025, 0x3fff},
    {"wmav2", 1, 16000, 0x3fff},
    {"wmav2", 1, 22050, 0x3fff},
    {"wmav2", 1, 32000, 0x3fff},
    {"wmav2", 1, 44100, 0x3fff},
    {"wmav2", 1, 48000, 0x3fff},
    {"wmav2", 2, 8000, 0x3fff},
    {"wmav2", 2, 11025, 0x3fff},
    {"wmav2", 2, 16000, 0x3fff},
    {"wmav2", 2, 22050, 0x3fff},
    {"wmav2", 2, 32000, 0x3fff},
    {"wmav2", 2, 44100, 0x3fff},
    {"wmav2", 2, 48000, 0x3fff},
    {"libvorbis", 1, 8000, 0x0003},
    {"libvorbis", 1, 11025, 0x0007},
    {"libvorbis", 1, 16000, 0x007f},
    {"libvorbis", 1, 22050, 0x003f},
    {"libvorbis", 1, 32000, 0x01ff},
    {"libvorbis", 1, 44100, 0x07ff},
    {"libvorbis", 1, 48000, 0x07ff},
    {"libvorbis", 2, 8000, 0x003f},
    {"libvorbis", 2, 11025, 0x007f},
    {"libvorbis", 2, 16000, 0x03ff},
    {"libvorbis", 2, 22050, 0x01ff},
    {"libvorbis", 2, 32000, 0x1ffe},
    {"libvorbis", 2, 44100, 0x3ffc},
    {"libvorbis", 2, 48000, 0x3ffc},
    {"libvorbis", 6, 8000, 0x07fc},
    {"libvorbis", 6, 11025, 0x0fe0},
    {"libvorbis", 6, 16000, 0x3fc0},
    {"libvorbis", 6, 22050, 0x3fc0},
    {"libvorbis", 6, 32000, 0x3e00},
    {"libvorbis", 6, 44100, 0x3fc0},
    {"libvorbis", 6, 48000, 0x3fc0},
};
// clang-format on

// The rates an MPEG audio layer III frame can say: MPEG-1 from 32 kHz, MPEG-2 from 16 kHz,
// MPEG-2.5 below. libmp3lame writes the highest of its layer for any higher rate.
struct RateCeiling {
    const char* codec;
    int fromHz;
    int kbps;
};
constexpr std::array<RateCeiling, 3> RateCeilings{{
    {"libmp3lame", 32000, 320},
    {"libmp3lame", 16000, 160},
    {"libmp3lame", 0, 64},
}};

struct ChannelLimit {
    const char* codec;
    int channels;
};
constexpr std::array<ChannelLimit, 3> ChannelLimits{{
    {"libmp3lame", 2},
    {"mp2", 2},
    {"wmav2", 2},
}};

// The channel count of the measured row that stands for `channels`.
int MeasuredChannels(int channels) {
    return channels <= 2 ? qMax(1, channels) : 6;
}

bool IsMeasured(const QString& codec) {
    for (const AudioCombination& row : AudioCombinations)
        if (codec == QLatin1String(row.codec))
            return true;
    return false;
}

const AudioCombination* Find(const QString& codec, int channels, int hz) {
    for (const AudioCombination& row : AudioCombinations)
        if (codec == QLatin1String(row.codec) && row.channels == channels && row.hz == hz)
            return &row;
    return nullptr;
}

// Sample rates of the measured rows, ascending, where the encoder accepts some bit rate.
QList<int> MeasuredRates(const QString& codec) {
    QList<int> rates;
    for (const AudioCombination& row : AudioCombinations)
        if (codec == QLatin1String(row.codec) && row.acceptedKbps != 0 && !rates.contains(row.hz))
            rates.append(row.hz);
    std::sort(rates.begin(), rates.end());
    return rates;
}

// The video encoders that need even sides or a rate of their own.
constexpr std::array<const char*, 4> EvenSizeCodecs{"libx264", "libx265", "wmv2", "libxvid"};
constexpr std::array<const char*, 4> RateDrivenCodecs{"mpeg4", "libxvid", "wmv2", "libvpx"};
// Encoders whose own default is a quality setting: left alone they may spend more on a
// detailed source than the source itself does.
constexpr std::array<const char*, 2> QualityDrivenCodecs{"libx264", "libx265"};

// Quality settings for a source of unknown rate, comparable to a well-made original.
struct QualitySetting {
    const char* codec;
    const char* option;
};
constexpr std::array<QualitySetting, 4> QualitySettings{{
    {"mpeg4", "-q:v 3"},
    {"libxvid", "-q:v 3"},
    {"wmv2", "-q:v 3"},
    // libvpx has no pure quality mode for VP8: the rate is only a ceiling here.
    {"libvpx", "-crf 10 -b:v 20000k"},
}};

template <size_t N> bool Contains(const std::array<const char*, N>& names, const QString& name) {
    for (const char* entry : names)
        if (name == QLatin1String(entry))
            return true;
    return false;
}
} // namespace

int MaxChannels(const QString& audioCodec) {
    for (const ChannelLimit& limit : ChannelLimits)
        if (audioCodec == QLatin1String(limit.codec))
            return limit.channels;
    return 0;
}

int MaxAudioKbps(const QString& audioCodec, int hz) {
    for (const RateCeiling& ceiling : RateCeilings)
        if (audioCodec == QLatin1String(ceiling.codec) && hz >= ceiling.fromHz)
            return ceiling.kbps;
    return 0;
}

int SupportedSampleRate(const QString& audioCodec, int hz) {
    const QList<int> rates = MeasuredRates(audioCodec);
    if (rates.isEmpty() || hz <= 0)
        return hz;
    // Rates between the measured ones (24000 between 22050 and 32000, say) are not known
    // to work: the next measured one is.
    for (int rate : rates)
        if (rate >= hz)
            return rate;
    return rates.last();
}

int AcceptedAudioKbps(const QString& audioCodec, int channels, int hz, int kbps) {
    if (!IsMeasured(audioCodec))
        return kbps;
    const AudioCombination* row =
        Find(audioCodec, MeasuredChannels(channels), SupportedSampleRate(audioCodec, hz));
    const QStringList& list = Catalogue::AudioBitrates();
    if (!row || row->acceptedKbps == 0)
        return kbps;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < list.size(); ++i) {
        if ((row->acceptedKbps & (1u << i)) == 0)
            continue;
        const int distance = std::abs(list.at(i).toInt() - kbps);
        if (best < 0 || distance <= bestDistance) { // ascending list: a tie goes up
            best = i;
            bestDistance = distance;
        }
    }
    return list.at(best).toInt();
}

bool NeedsEvenFrameSize(const QString& videoCodec) {
    return Contains(EvenSizeCodecs, videoCodec);
}

bool NeedsVideoRate(const QString& videoCodec) {
    return Contains(RateDrivenCodecs, videoCodec);
}

QString KeepSourceRateOption(const QString& videoCodec, const SourceFacts& source) {
    const qint64 rate = SourceVideoBitRate(source);
    const qint64 kbps = qMax<qint64>(1, (rate + 500) / 1000);
    if (Contains(QualityDrivenCodecs, videoCodec)) {
        // The quality stays the encoder's; the source's rate becomes the video's ceiling. The
        // encoder starts with its buffer nearly full and may spend all of it at once, which
        // on a clip of a few seconds is much of the output: half a second of the rate keeps
        // a 4 s clip within a few percent of its source (two seconds made it 20 % larger).
        if (rate <= 0)
            return {};
        return QStringLiteral("-maxrate:v %1k -bufsize:v %2k")
            .arg(kbps)
            .arg(qMax<qint64>(1, kbps / 2));
    }
    if (!NeedsVideoRate(videoCodec))
        return {};
    if (rate > 0)
        return QStringLiteral("-b:v %1k").arg(kbps);
    for (const QualitySetting& setting : QualitySettings)
        if (videoCodec == QLatin1String(setting.codec))
            return QLatin1String(setting.option);
    return {};
}

} // namespace EncoderLimits
