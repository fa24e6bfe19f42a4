#include "profiles/OptionBuilder.h"

#include <array>

namespace {

struct TextPair {
    const char* key;
    const char* value;
};

// The audio codec of a video conversion, by the audio encoder's shown text.
constexpr std::array<TextPair, 5> AudioCodecFragments{{
    {"MP3", " -c:a libmp3lame"},
    {"AC3", " -c:a ac3"},
    {"AAC", " -c:a aac -astrict experimental"},
    {"MP2", " -c:a mp2"},
    {"WMA", " -c:a wmav2"},
}};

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
};
constexpr std::array<DiscTarget, 2> DiscTargets{{
    {"VOB", "-target ntsc-dvd", "720x480", 0, 9000},
    {"MPG", "-target ntsc-vcd", "352x240", 1150, 1150},
}};
constexpr const char* LiftedRateLimits = " -maxrate:v 0 -minrate:v 0 -bufsize:v 0 -muxrate 0";

// By ef_Degrees.
constexpr std::array<const char*, 3> RotationFilters{"transpose=1", "transpose=1,transpose=1",
                                                     "transpose=0"};

// The codec of an extraction, by the position of the audio format list ("WAV" needs none).
constexpr std::array<const char*, 5> ExtractionCodecFragments{
    " -c:a libmp3lame", "", " -c:a libvorbis", " -c:a flac", " -c:a wmav2"};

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

// Bit rate, channel and sample rate: the fragments both builders share.
// libvorbis refuses to set up below 48 kbit/s for more than one channel at 44.1 kHz and
// above; the list starts at 32, so the first choice would fail on every stereo source.
constexpr int VorbisStereoFloorKbps = 48;
constexpr int VorbisFloorFromHz = 44100;

// "-b:a <rate>k", raised to the floor where Vorbis would refuse the chosen rate.
QString AudioBitrateOption(const ConversionSnapshot& settings, bool vorbis) {
    QString rate = settings.audioBitrate.text;
    const bool mono = settings.channel.position == 1;
    const bool lowSampleRate =
        settings.sampleRate.position > 0 && settings.sampleRate.text.toInt() < VorbisFloorFromHz;
    if (vorbis && !mono && !lowSampleRate && rate.toInt() < VorbisStereoFloorKbps)
        rate = QString::number(VorbisStereoFloorKbps);
    return QStringLiteral("-b:a ") + rate + QLatin1Char('k');
}

void AppendAudioBasics(QString& options, const ConversionSnapshot& settings) {
    if (settings.channel.position == 1)
        options += QStringLiteral(" -ac 1");
    else if (settings.channel.position == 2)
        options += QStringLiteral(" -ac 2");
    if (settings.sampleRate.position > 0)
        options += QStringLiteral(" -ar ") + settings.sampleRate.text;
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

QString BuildVideoOptions(const ConversionSnapshot& settings) {
    const QString& container = settings.videoFormat.text;
    const DiscTarget* target = DiscTargetFor(container);
    const bool bitrateChosen = settings.videoBitrate.position > 0;
    const bool frameSizeChosen = settings.frameSize.position > 0;

    QString options;
    if (target)
        options = QLatin1String(target->option) + QLatin1Char(' ');
    options += AudioBitrateOption(settings, container == QLatin1String("WebM"));
    if (bitrateChosen)
        options += QStringLiteral(" -b:v ") + settings.videoBitrate.text + QLatin1Char('k');

    if (container == QLatin1String("WebM"))
        options += QStringLiteral(" -f webm ");
    if (settings.aspect.position > 0)
        options += QStringLiteral(" -aspect ") + settings.aspect.text;
    AppendAudioBasics(options, settings);
    if (settings.frameRate.position > 0)
        options += QStringLiteral(" -r ") + settings.frameRate.text;

    if (const char* fragment = Lookup(AudioCodecFragments, settings.audioEncoder.text))
        options += QLatin1String(fragment);
    if (container == QLatin1String("WebM"))
        options += QStringLiteral(" -c:a libvorbis");

    QString codecName;
    if (const char* fallback =
            Lookup(ContainerDefaultCodecs, QLatin1Char('.') + container.toLower()))
        codecName = QLatin1String(fallback);
    if (settings.videoEncoder.position > 0)
        codecName = settings.videoEncoder.text.toLower();

    if (target) {
        if (frameSizeChosen && settings.frameSize.text != QLatin1String(target->frameSize))
            options += QStringLiteral(" -s ") + settings.frameSize.text.toLower();
        const int kbps = settings.videoBitrate.text.toInt();
        if (bitrateChosen && (kbps < target->minVideoKbps || kbps > target->maxVideoKbps))
            options += QLatin1String(LiftedRateLimits);
    }

    if (const char* name = Lookup(VideoCodecNames, settings.videoEncoder.text)) {
        codecName = QLatin1String(name);
    } else if (codecName == QLatin1String("xvid")) {
        codecName = QStringLiteral("libxvid");
    } else if (codecName == QLatin1String("divx")) {
        codecName.clear();
        options += QStringLiteral(" -c:v mpeg4 -tag:v DIVX -vstrict unofficial");
        if (settings.frameRate.position == 0)
            options += QStringLiteral(" -r 15000/1001");
    }
    if (!codecName.isEmpty())
        options += QStringLiteral(" -c:v ") + codecName;

    // ffmpeg keeps only the last -vf of a stream, so the rotation leads the one chain.
    QStringList chain;
    if (frameSizeChosen) {
        QString size = settings.frameSize.text;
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
    const char* rotation = RotationFilter(effects);
    if (rotation && chain.isEmpty())
        options += QStringLiteral(" -vf \"") + QLatin1String(rotation) + QLatin1Char('"');
    else if (rotation)
        chain.prepend(QLatin1String(rotation));
    if (!chain.isEmpty())
        options += QStringLiteral(" -vf \"") + chain.join(QLatin1Char(',')) + QStringLiteral("\" ");

    options += QStringLiteral(" -sn ");
    return options;
}

QString BuildAudioOptions(const ConversionSnapshot& settings) {
    const int format = settings.audioFormat.position;
    QString options =
        AudioBitrateOption(settings, settings.audioFormat.text == QLatin1String("OGG"));
    AppendAudioBasics(options, settings);
    if (format >= 0 && format < static_cast<int>(ExtractionCodecFragments.size()))
        options += QLatin1String(ExtractionCodecFragments[static_cast<size_t>(format)]);
    options += QStringLiteral(" -vn");
    return options;
}
