#include "jobs/TrackPlan.h"

#include "common/OptionText.h"
#include "profiles/EncoderLimits.h"

#include <QLocale>

namespace {
QString Bare(const QString& extension) {
    QString name = extension.toLower();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name;
}

// "MP4", "WebM": as the container lists name them.
QString ContainerName(const QString& extension) {
    const QString name = Bare(extension);
    return name == QLatin1String("webm") ? QStringLiteral("WebM") : name.toUpper();
}

bool OneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (name == QLatin1String(candidate))
            return true;
    return false;
}

// A language tag as people read it: "ger" as "German"; the tag itself when it is no code.
QString LanguageName(const QString& tag) {
    const QLocale::Language language = QLocale::codeToLanguage(tag);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return tag;
    return QLocale::languageToString(language);
}

QString KindName(const TStreamInfo& stream) {
    if (stream.Attachment)
        return QStringLiteral("attachment");
    switch (stream.Kind) {
    case TStreamKind::Video:
        return stream.CoverPicture ? QStringLiteral("cover picture") : QStringLiteral("video");
    case TStreamKind::Audio:
        return QStringLiteral("audio");
    case TStreamKind::Subtitle:
        return QStringLiteral("subtitle");
    case TStreamKind::Other:
        break;
    }
    return QStringLiteral("stream");
}

// "audio 2 (German)", "subtitle 3 (hdmv_pgs_subtitle)": the number is the stream's in the
// source, as ffmpeg and ffprobe count.
QString StreamName(const TStreamInfo& stream, int index) {
    QString what;
    if (stream.Attachment && !stream.FileName.isEmpty())
        what = stream.FileName;
    else if (!stream.Language.isEmpty() && stream.Language != QLatin1String("und"))
        what = LanguageName(stream.Language);
    else if (!stream.Title.isEmpty())
        what = stream.Title;
    else
        what = stream.Codec;
    QString name = KindName(stream) + QLatin1Char(' ') + QString::number(index);
    if (!what.isEmpty())
        name += QStringLiteral(" (") + what + QLatin1Char(')');
    return name;
}

QString LeftOutLine(const QString& what, const QString& reason) {
    return QStringLiteral("Left out: ") + what + QStringLiteral(": ") + reason;
}

// ffmpeg's own choice prefers a stream marked as the default of its kind.
constexpr qint64 DefaultBonus = 5000000;

// The video stream ffmpeg takes by itself: the largest picture, a cover only when nothing
// else is there, the first of equals.
int ChosenVideo(const QList<TStreamInfo>& streams) {
    int chosen = -1;
    qint64 best = 0;
    for (int i = 0; i < streams.size(); ++i) {
        const TStreamInfo& stream = streams[i];
        if (stream.Kind != TStreamKind::Video)
            continue;
        const qint64 score = stream.CoverPicture ? 1
                                                 : qint64(stream.Width) * stream.Height +
                                                       (stream.DefaultTrack ? DefaultBonus : 0);
        if (score > best) {
            best = score;
            chosen = i;
        }
    }
    return chosen;
}

// The audio stream ffmpeg takes by itself: the default one, then the most channels, the first
// of equals.
int ChosenAudio(const QList<TStreamInfo>& streams) {
    int chosen = -1;
    qint64 best = 0;
    for (int i = 0; i < streams.size(); ++i) {
        if (streams[i].Kind != TStreamKind::Audio)
            continue;
        const qint64 score = streams[i].Channels + (streams[i].DefaultTrack ? DefaultBonus : 0);
        if (score > best) {
            best = score;
            chosen = i;
        }
    }
    return chosen;
}

// How a subtitle goes into the container: the encoder ("copy" keeps it as it is), or empty
// with the reason it cannot go in.
struct SubtitleWay {
    QString encoder;
    QString reason;
};

SubtitleWay SubtitleWayFor(const QString& extension, const TStreamInfo& stream) {
    const QString container = Bare(extension);
    const QString name = ContainerName(extension);
    const QString& codec = stream.Codec;
    if (container == QLatin1String("mkv")) {
        if (stream.TextSubtitle)
            return {OneOf(codec, {"subrip", "ass", "ssa", "webvtt"}) ? QStringLiteral("copy")
                                                                     : QStringLiteral("srt"),
                    {}};
        if (OneOf(codec, {"hdmv_pgs_subtitle", "dvd_subtitle", "dvb_subtitle"}))
            return {QStringLiteral("copy"), {}};
        return {{}, QStringLiteral("MKV cannot hold %1 subtitles").arg(codec)};
    }
    if (OneOf(container, {"mp4", "mov", "m4v"})) {
        if (stream.TextSubtitle)
            return {codec == QLatin1String("mov_text") ? QStringLiteral("copy")
                                                       : QStringLiteral("mov_text"),
                    {}};
        return {{}, name + QStringLiteral(" cannot hold picture subtitles")};
    }
    if (container == QLatin1String("webm")) {
        if (stream.TextSubtitle)
            return {codec == QLatin1String("webvtt") ? QStringLiteral("copy")
                                                     : QStringLiteral("webvtt"),
                    {}};
        return {{}, name + QStringLiteral(" cannot hold picture subtitles")};
    }
    return {{}, name + QStringLiteral(" cannot hold subtitles")};
}

bool NamesOption(const QStringList& arguments, const QString& option) {
    for (const QString& argument : arguments)
        if (argument == option || argument.startsWith(option + QLatin1Char(':')))
            return true;
    return false;
}

// What ffmpeg's muxers keep of a stream's "title" tag, as measured: MP4, MOV, TS, MPG, WMV
// and the audio-only formats but Ogg and Matroska write none.
bool HoldsStreamTitles(const QString& extension) {
    return OneOf(Bare(extension), {"mkv", "mka", "webm", "avi", "ogg", "opus"});
}

// Attached files (fonts for ASS subtitles): only Matroska writes them; WebM drops them unsaid.
bool HoldsAttachments(const QString& extension) {
    return OneOf(Bare(extension), {"mkv", "mka"});
}

// A rate for stereo given to surround sound: below this much per channel it is thin.
constexpr int SurroundKbpsPerChannel = 64;

// What the file's sound gets from the encoder that the option text does not say: a rate it
// cannot write, and a rate for two channels given to more.
QStringList AudioRateLines(const QStringList& options, const TStreamInfo& stream, int index) {
    bool numeric = false;
    const int kbps = static_cast<int>(QString(OptionValue(options, QStringLiteral("-b:a")))
                                          .remove(QLatin1Char('k'))
                                          .toInt(&numeric));
    if (!numeric || kbps <= 0)
        return {};
    const QString encoder = OptionValue(options, QStringLiteral("-c:a"));
    const int chosenHz = OptionValue(options, QStringLiteral("-ar")).toInt();
    const int hz = chosenHz > 0 ? chosenHz : stream.SampleRate;
    const int chosenChannels = OptionValue(options, QStringLiteral("-ac")).toInt();
    const int channels = chosenChannels > 0 ? chosenChannels : stream.Channels;
    QStringList lines;
    const int most = EncoderLimits::MaxAudioKbps(encoder, hz);
    if (most > 0 && kbps > most)
        lines << QStringLiteral("Capped: audio bit rate %1 kbit/s: %2 writes at most %3 kbit/s "
                                "at %4 Hz")
                     .arg(kbps)
                     .arg(encoder)
                     .arg(most)
                     .arg(hz);
    const int wanted = SurroundKbpsPerChannel * channels;
    if (channels > 2 && kbps < wanted) {
        const QString layout = stream.ChannelLayout.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" (%1)").arg(stream.ChannelLayout);
        lines << QStringLiteral("Hint: %1 has %2 channels%3, and %4 kbit/s is a rate for "
                                "stereo: such sound wants about %5 kbit/s, or choose 2 channels")
                     .arg(StreamName(stream, index))
                     .arg(channels)
                     .arg(layout)
                     .arg(kbps)
                     .arg(wanted);
    }
    return lines;
}

// The lines of what a container cannot hold of the streams that go into it, and of how
// their sound is encoded.
QStringList KeptStreamLines(const TrackRequest& request, const QList<int>& kept) {
    const QStringList options = SplitOptionText(request.options);
    const bool titles = HoldsStreamTitles(request.extension);
    QStringList titleLines;
    QStringList rateLines;
    for (int i : kept) {
        const TStreamInfo& stream = request.source.Streams[i];
        if (!titles && !stream.Title.isEmpty() && !stream.Attachment)
            titleLines << LeftOutLine(
                QStringLiteral("title \"%1\" of %2 %3").arg(stream.Title, KindName(stream)).arg(i),
                ContainerName(request.extension) + QStringLiteral(" cannot hold stream titles"));
        if (stream.Kind == TStreamKind::Audio)
            rateLines += AudioRateLines(options, stream, i);
    }
    return titleLines + rateLines;
}

const QString KeepingOff = QStringLiteral("keeping every track is off");
const QString OneVideo = QStringLiteral("a conversion keeps one video stream");
const QString OnlyMedia = QStringLiteral("only video, audio and subtitle streams are converted");
} // namespace

bool HoldsChapters(const QString& extension) {
    // What ffmpeg's muxers write, as measured: Matroska and WebM chapters, MP4 chapter
    // tracks (M4A too), ASF markers, ID3 chapter frames, Opus comments (Vorbis ones do not).
    return OneOf(Bare(extension),
                 {"mkv", "mka", "webm", "mp4", "mov", "m4v", "m4a", "wmv", "wma", "mp3", "opus"});
}

TrackPlan PlanTracks(const TrackRequest& request) {
    TrackPlan plan;
    const QStringList typedArguments =
        request.typed ? SplitOptionText(request.options) : QStringList();
    // The tags as the source has them: by itself ffmpeg drops the creation time.
    if (!NamesOption(typedArguments, QStringLiteral("-map_metadata")))
        plan.arguments << QStringLiteral("-map_metadata") << QStringLiteral("0");
    if (!NamesOption(typedArguments, QStringLiteral("-map_chapters"))) {
        const bool holds = HoldsChapters(request.extension);
        plan.arguments << QStringLiteral("-map_chapters")
                       << (holds ? QStringLiteral("0") : QStringLiteral("-1"));
        if (!holds && request.source.Chapters > 0)
            plan.leftOut << LeftOutLine(QStringLiteral("chapters"),
                                        ContainerName(request.extension) +
                                            QStringLiteral(" cannot hold chapters"));
    }
    // A typed text maps its streams itself (or lets ffmpeg choose): nothing to tell.
    if (request.typed)
        return plan;

    const QList<TStreamInfo>& streams = request.source.Streams;
    QStringList streamLines;
    if (request.audioRun) {
        const int audio = ChosenAudio(streams);
        for (int i = 0; i < streams.size(); ++i)
            if (streams[i].Kind == TStreamKind::Audio && i != audio)
                streamLines << LeftOutLine(StreamName(streams[i], i),
                                           QStringLiteral("an extraction keeps one track"));
        const QList<int> kept = audio >= 0 ? QList<int>{audio} : QList<int>();
        plan.leftOut = streamLines + plan.leftOut + KeptStreamLines(request, kept);
        return plan;
    }

    const int video = ChosenVideo(streams);
    const int audio = ChosenAudio(streams);
    QStringList maps;
    QStringList otherMaps; // all but the subtitles
    QStringList subtitleEncoders;
    QList<int> kept; // what goes in, with keeping every track and without
    for (int i = 0; i < streams.size(); ++i) {
        const TStreamInfo& stream = streams[i];
        const QString map = QStringLiteral("0:") + QString::number(i);
        if (stream.SetAside)
            continue; // the chapters, which go with the tags
        switch (stream.Kind) {
        case TStreamKind::Video:
            if (i == video) {
                maps << map;
                otherMaps << map;
                kept << i;
            } else
                streamLines << LeftOutLine(StreamName(stream, i), OneVideo);
            break;
        case TStreamKind::Audio:
            if (request.keepTracks) {
                maps << map;
                otherMaps << map;
                kept << i;
            } else if (i != audio)
                streamLines << LeftOutLine(StreamName(stream, i), KeepingOff);
            else
                kept << i;
            break;
        case TStreamKind::Subtitle: {
            if (!request.keepTracks) {
                streamLines << LeftOutLine(StreamName(stream, i), KeepingOff);
                break;
            }
            const SubtitleWay way = SubtitleWayFor(request.extension, stream);
            if (way.encoder.isEmpty()) {
                streamLines << LeftOutLine(StreamName(stream, i), way.reason);
                break;
            }
            maps << map;
            kept << i;
            subtitleEncoders << QStringLiteral("-c:s:%1").arg(subtitleEncoders.size() / 2)
                             << way.encoder;
            plan.subtitlesRefused << LeftOutLine(StreamName(stream, i),
                                                 QStringLiteral("the converter refused it"));
            break;
        }
        case TStreamKind::Other:
            if (!stream.Attachment)
                streamLines << LeftOutLine(StreamName(stream, i), OnlyMedia);
            else if (!request.keepTracks)
                streamLines << LeftOutLine(StreamName(stream, i), KeepingOff);
            else if (!HoldsAttachments(request.extension))
                streamLines << LeftOutLine(StreamName(stream, i),
                                           ContainerName(request.extension) +
                                               QStringLiteral(" cannot hold attachments"));
            else {
                // ffmpeg copies an attached file as it is, name and type with it.
                maps << map;
                otherMaps << map;
            }
            break;
        }
    }
    // Without the setting ffmpeg chooses as it always has; with it every stream is named.
    if (request.keepTracks) {
        const QStringList tagsAndChapters = plan.arguments;
        for (const QString& map : maps)
            plan.arguments << QStringLiteral("-map") << map;
        plan.arguments += subtitleEncoders;
        if (!plan.subtitlesRefused.isEmpty()) {
            plan.withoutSubtitles = tagsAndChapters;
            for (const QString& map : otherMaps)
                plan.withoutSubtitles << QStringLiteral("-map") << map;
        }
    }
    plan.leftOut = streamLines + plan.leftOut + KeptStreamLines(request, kept);
    return plan;
}
