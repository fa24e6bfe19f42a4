#include "profiles/OptionBuilder.h"

#include "profiles/EncoderLimits.h"

#include <array>

namespace {

struct TextPair {
    const char* key;
    const char* value;
};

// The audio codec of a video conversion, by the audio encoder's shown text, and the
// encoder ffmpeg runs for it.
struct AudioCodec {
    const char* entry;
    const char* fragment;
    const char* encoder;
};
constexpr std::array<AudioCodec, 5> AudioCodecs{{
    {"MP3", " -c:a libmp3lame", "libmp3lame"},
    {"AC3", " -c:a ac3", "ac3"},
    {"AAC", " -c:a aac -astrict experimental", "aac"},
    {"MP2", " -c:a mp2", "mp2"},
    {"WMA", " -c:a wmav2", "wmav2"},
}};
constexpr const char* WebmAudioEncoder = "libvorbis";

// The video codec, by the video encoder's shown text.
constexpr std::array<TextPair, 5> VideoCodecNames{{
    {"MPEG4", "mpeg4"},
    {"WMV", "wmv2"},
    {"H.264", "libx264 -threads 8 -pix_fmt yuv420p"},
    {"H.265", "libx265"},
    {"MPEG2", "mpeg2video"},
}};

// The codec a container gets when its encoder box names none, by the output extension.
constexpr std::array<TextPair, 3> ContainerDefaultCodecs{{
    {".mkv", "libx264"},
    {".wmv", "wmv2"},
    {".webm", "libvpx"},
}};

// Containers that are written to a disc standard. The target sets its own codecs, frame
// rate, frame size, sample rate and rate limits, and ffmpeg lets whichever option comes
// later win, so the target leads the text and the explicit choices follow it. The
// standard's own frame size is applied after the filters, so a different chosen size
// must be restated; a chosen bit rate outside the standard's limits would make the
// encoder refuse to start, so those limits are lifted for it.
struct DiscTarget {
    const char* container;
    const char* option;
    const char* frameSize;
    int minVideoKbps;
    int maxVideoKbps;
    int sampleRate; // hertz
};
constexpr std::array<DiscTarget, 2> DiscTargets{{
    {"VOB", "-target ntsc-dvd", "720x480", 0, 9000, 48000},
    {"MPG", "-target ntsc-vcd", "352x240", 1150, 1150, 44100},
}};
constexpr const char* LiftedRateLimits = " -maxrate:v 0 -minrate:v 0 -bufsize:v 0 -muxrate 0";

// By the effects' degrees: clockwise by 90, 180 and 270 degrees (the last is 90 counter-clockwise).
constexpr std::array<const char*, 3> RotationFilters{"transpose=1", "transpose=1,transpose=1",
                                                     "transpose=2"};

// Rounds odd sides down to even ones for encoders that take only even sides.
constexpr const char* EvenSizeFilter = "scale=trunc(iw/2)*2:trunc(ih/2)*2";

// The codec of an extraction, by the position of the audio format list ("WAV" needs none).
constexpr std::array<const char*, 5> ExtractionEncoders{"libmp3lame", "", "libvorbis", "flac",
                                                        "wmav2"};

template <size_t N> const char* Lookup(const std::array<TextPair, N>& table, const QString& key) {
    for (const TextPair& pair : table)
        if (key == QLatin1String(pair.key))
            return pair.value;
    return nullptr;
}

const DiscTarget* DiscTargetFor(const QString& container) {
    for (const DiscTarget& target : DiscTargets)
        if (container == QLatin1String(target.container))
            return &target;
    return nullptr;
}

const char* RotationFilter(const EffectSettings& effects) {
    if (!effects.rotate || effects.degrees < 0 ||
        effects.degrees >= static_cast<int>(RotationFilters.size()))
        return nullptr;
    return RotationFilters[static_cast<size_t>(effects.degrees)];
}

// Bit rate, channels and sample rate as the encoder will take them, as fragments of the
// option text. A choice the encoder refuses moves to the nearest one it takes, and a
// source whose sound it cannot take as it is gets a fitting one.
struct AudioFragments {
    QString bitrate;    // "-b:a 128k"
    QString channels;   // " -ac 2" or empty
    QString sampleRate; // " -ar 48000" or empty
};

// The sound the source gives when its channels or rate are kept; 0 when unknown.
int SourceChannels(const SourceFacts& source) {
    return source.hasAudio ? source.audioChannels : 0;
}

// targetHz: the sample rate a disc standard sets; 0 for none.
AudioFragments FitAudio(const ConversionSnapshot& settings, const QString& encoder,
                        const SourceFacts& source, int targetHz = 0) {
    AudioFragments fragments;
    const int chosenChannels = settings.channel.position == 1   ? 1
                               : settings.channel.position == 2 ? 2
                                                                : 0;
    int channels = chosenChannels > 0 ? chosenChannels : SourceChannels(source);
    const int maxChannels = EncoderLimits::MaxChannels(encoder);
    if (chosenChannels > 0) {
        fragments.channels = QStringLiteral(" -ac %1").arg(chosenChannels);
    } else if (maxChannels > 0 && channels > maxChannels) {
        channels = maxChannels; // a downmix the encoder can take
        fragments.channels = QStringLiteral(" -ac %1").arg(maxChannels);
    }

    const int chosenHz = settings.sampleRate.position > 0 ? settings.sampleRate.text.toInt() : 0;
    const int keptHz = targetHz > 0 ? targetHz : source.audioSampleRate;
    const int wantedHz = chosenHz > 0 ? chosenHz : keptHz;
    const int hz = EncoderLimits::SupportedSampleRate(encoder, wantedHz);
    if (settings.sampleRate.position > 0 && chosenHz <= 0)
        fragments.sampleRate = QStringLiteral(" -ar ") + settings.sampleRate.text;
    else if (chosenHz > 0 || (hz > 0 && hz != keptHz))
        fragments.sampleRate = QStringLiteral(" -ar %1").arg(hz);

    // Unknown sound is taken as the commonest: stereo at 44.1 kHz.
    constexpr int AssumedChannels = 2;
    constexpr int AssumedHz = 44100;
    QString rate = settings.audioBitrate.text;
    bool numeric = false;
    const int kbps = rate.toInt(&numeric);
    if (numeric)
        rate = QString::number(EncoderLimits::AcceptedAudioKbps(
            encoder, channels > 0 ? channels : AssumedChannels, hz > 0 ? hz : AssumedHz, kbps));
    fragments.bitrate = QStringLiteral("-b:a ") + rate + QLatin1Char('k');
    return fragments;
}

BoxChoice ChoiceAt(const QStringList& entries, int position) {
    BoxChoice choice;
    if (position >= 0 && position < entries.size()) {
        choice.position = position;
        choice.text = entries.at(position);
    }
    return choice;
}

} // namespace

ConversionSnapshot SnapshotFromPositions(const SettingPositions& positions,
                                         const EffectSettings& effects,
                                         const QString& customFrameSize) {
    QStringList frameSizes = Catalogue::VideoFrameSizes();
    frameSizes.last() = customFrameSize;
    const Catalogue::ContainerEncoders encoders = Catalogue::EncoderLists(positions.videoFormat);

    ConversionSnapshot snapshot;
    snapshot.videoFormat = ChoiceAt(Catalogue::VideoFormats(), positions.videoFormat);
    snapshot.videoEncoder = ChoiceAt(encoders.video, positions.videoEncoder);
    snapshot.audioEncoder = ChoiceAt(encoders.audio, positions.audioEncoder);
    snapshot.frameSize = ChoiceAt(frameSizes, positions.frameSize);
    snapshot.aspect = ChoiceAt(Catalogue::VideoAspects(), positions.aspect);
    snapshot.frameRate = ChoiceAt(Catalogue::VideoFrameRates(), positions.frameRate);
    snapshot.videoBitrate = ChoiceAt(Catalogue::VideoBitrates(), positions.videoBitrate);
    snapshot.sampleRate = ChoiceAt(Catalogue::AudioSampleRates(), positions.sampleRate);
    snapshot.channel = ChoiceAt(Catalogue::AudioChannels(), positions.channel);
    snapshot.audioBitrate = ChoiceAt(Catalogue::AudioBitrates(), positions.audioBitrate);
    snapshot.audioFormat = ChoiceAt(Catalogue::AudioFormats(), positions.audioFormat);
    snapshot.effects = effects;
    return snapshot;
}

namespace {
const AudioCodec* AudioCodecFor(const QString& entry) {
    for (const AudioCodec& codec : AudioCodecs)
        if (entry == QLatin1String(codec.entry))
            return &codec;
    return nullptr;
}

// "1001x501" as "1000x500": the sides an even-only encoder takes.
QString EvenSize(const QString& size) {
    const QStringList sides = size.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    bool wide = false;
    bool high = false;
    const int width = sides.value(0).toInt(&wide);
    const int height = sides.value(1).toInt(&high);
    if (sides.size() != 2 || !wide || !high || width < 2 || height < 2)
        return size;
    return QStringLiteral("%1x%2").arg(width / 2 * 2).arg(height / 2 * 2);
}

bool IsOddSized(const SourceFacts& source) {
    return source.hasVideo && (source.width % 2 != 0 || source.height % 2 != 0);
}
} // namespace

QString BuildVideoOptions(const ConversionSnapshot& settings, const SourceFacts& source) {
    const QString& container = settings.videoFormat.text;
    const bool webm = container == QLatin1String("WebM");
    const DiscTarget* target = DiscTargetFor(container);
    const bool bitrateChosen = settings.videoBitrate.position > 0;
    const bool frameSizeChosen = settings.frameSize.position > 0;

    // The video codec: the container's default, the encoder entry, then what the entry
    // stands for.
    QString codecName;
    QString divxFragment;
    if (const char* fallback =
            Lookup(ContainerDefaultCodecs, QLatin1Char('.') + container.toLower()))
        codecName = QLatin1String(fallback);
    if (settings.videoEncoder.position > 0)
        codecName = settings.videoEncoder.text.toLower();
    if (const char* name = Lookup(VideoCodecNames, settings.videoEncoder.text)) {
        codecName = QLatin1String(name);
    } else if (codecName == QLatin1String("xvid")) {
        codecName = QStringLiteral("libxvid");
    } else if (codecName == QLatin1String("divx")) {
        codecName.clear();
        divxFragment = QStringLiteral(" -c:v mpeg4 -tag:v DIVX -vstrict unofficial");
    }
    const QString videoEncoder = divxFragment.isEmpty() ? codecName.section(QLatin1Char(' '), 0, 0)
                                                        : QStringLiteral("mpeg4");
    const bool evenOnly = EncoderLimits::NeedsEvenFrameSize(videoEncoder);

    const AudioCodec* audioCodec = AudioCodecFor(settings.audioEncoder.text);
    const QString audioEncoder = webm         ? QLatin1String(WebmAudioEncoder)
                                 : audioCodec ? QLatin1String(audioCodec->encoder)
                                              : QString();
    const AudioFragments audio =
        FitAudio(settings, audioEncoder, source, target ? target->sampleRate : 0);

    QString options;
    if (target)
        options = QLatin1String(target->option) + QLatin1Char(' ');
    options += audio.bitrate;
    if (bitrateChosen) {
        options += QStringLiteral(" -b:v ") + settings.videoBitrate.text + QLatin1Char('k');
    } else if (!target) {
        // Without a rate some encoders fall to a low one of their own and others may spend
        // more than the source does; the disc standards bring theirs.
        const QString keep = EncoderLimits::KeepSourceRateOption(videoEncoder, source);
        if (!keep.isEmpty())
            options += QLatin1Char(' ') + keep;
    }

    if (webm)
        options += QStringLiteral(" -f webm ");
    if (settings.aspect.position > 0)
        options += QStringLiteral(" -aspect ") + settings.aspect.text;
    options += audio.channels + audio.sampleRate;
    if (settings.frameRate.position > 0)
        options += QStringLiteral(" -r ") + settings.frameRate.text;

    if (audioCodec)
        options += QLatin1String(audioCodec->fragment);
    if (webm)
        options += QStringLiteral(" -c:a libvorbis");

    QString frameSize = settings.frameSize.text;
    if (frameSizeChosen && evenOnly)
        frameSize = EvenSize(frameSize);
    if (target) {
        if (frameSizeChosen && frameSize != QLatin1String(target->frameSize))
            options += QStringLiteral(" -s ") + frameSize.toLower();
        const int kbps = settings.videoBitrate.text.toInt();
        if (bitrateChosen && (kbps < target->minVideoKbps || kbps > target->maxVideoKbps))
            options += QLatin1String(LiftedRateLimits);
    }

    options += divxFragment;
    if (!codecName.isEmpty())
        options += QStringLiteral(" -c:v ") + codecName;

    // ffmpeg keeps only the last -vf of a stream, so the rotation leads the one chain.
    QStringList chain;
    if (frameSizeChosen) {
        QString size = frameSize;
        size.replace(QLatin1Char('x'), QLatin1Char(':'), Qt::CaseInsensitive);
        chain << QStringLiteral("scale=") + size;
    }
    const EffectSettings& effects = settings.effects;
    if (effects.vFlip)
        chain << QStringLiteral("vflip");
    if (effects.hFlip)
        chain << QStringLiteral("hflip");
    if (effects.deinterlace)
        chain << QStringLiteral("yadif");
    if (effects.negate)
        chain << QStringLiteral("negate");
    if (!frameSizeChosen && evenOnly && IsOddSized(source))
        chain << QLatin1String(EvenSizeFilter);
    const char* rotation = RotationFilter(effects);
    if (rotation && chain.isEmpty())
        options += QStringLiteral(" -vf \"") + QLatin1String(rotation) + QLatin1Char('"');
    else if (rotation)
        chain.prepend(QLatin1String(rotation));
    if (!chain.isEmpty())
        options += QStringLiteral(" -vf \"") + chain.join(QLatin1Char(',')) + QStringLiteral("\" ");

    if (!settings.keepTracks)
        options += QStringLiteral(" -sn ");
    return options;
}

QString BuildAudioOptions(const ConversionSnapshot& settings, const SourceFacts& source) {
    const int format = settings.audioFormat.position;
    // The first audio stream as it is: rate, channels and bit rate stay the source's.
    if (format == Catalogue::CopyAudioFormat)
        return QStringLiteral("-map 0:a:0 -c:a copy -vn -sn");
    const bool known = format >= 0 && format < static_cast<int>(ExtractionEncoders.size());
    const QString encoder =
        known ? QLatin1String(ExtractionEncoders[static_cast<size_t>(format)]) : QString();
    const AudioFragments audio = FitAudio(settings, encoder, source);
    QString options = audio.bitrate + audio.channels + audio.sampleRate;
    if (!encoder.isEmpty())
        options += QStringLiteral(" -c:a ") + encoder;
    options += QStringLiteral(" -vn");
    return options;
}

QString BuildJobOptions(const ConversionSnapshot& settings, bool extractAudio,
                        const SourceFacts& source) {
    return extractAudio ? BuildAudioOptions(settings, source) : BuildVideoOptions(settings, source);
}

QString JobExtension(const ConversionSnapshot& settings, bool extractAudio,
                     const SourceFacts& source) {
    return extractAudio ? ExtractionExtension(settings, source)
                        : Catalogue::ContainerExtension(settings.videoFormat.position);
}

QString ExtractionExtension(const ConversionSnapshot& settings, const SourceFacts& source) {
    if (CopiesAudio(settings))
        return Catalogue::CopiedAudioExtension(source.firstAudioCodec);
    return Catalogue::AudioFormatExtension(settings.audioFormat.position);
}
