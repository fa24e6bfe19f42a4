/*
 * Judges whether a finished output is whole. FactsOfOpenFile reads stream kinds and durations from
 * a decoder with a file open. ExpectedOutput derives, from the source's facts and the option text,
 * which streams and what length the output should have. OutputShortcoming compares an output's
 * facts against that expectation. Durations are microseconds, and zero, negative or NoTimeValue
 * all count as unknown.
 */
#include "jobs/OutputCheck.h"

#include "common/OptionText.h"
#include "jobs/RunTexts.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {
// Keeps the larger known duration. When a is unknown, b is returned as it is, even if b is unknown
// too.
qint64 Longer(qint64 a, qint64 b) {
    if (a == NoTimeValue || a <= 0)
        return b;
    if (b == NoTimeValue || b <= 0)
        return a;
    return std::max(a, b);
}

qint64 Known(qint64 time) {
    return time == NoTimeValue || time <= 0 ? NoTimeValue : time;
}

// ffmpeg's time syntax: "[-][HH:]MM:SS[.m...]" or "S[.m...][s|ms|us]"; NoTimeValue when the
// text is neither.
qint64 ParseTime(const QString& text) {
    // Optional hours, then minutes and seconds: "1:02:03.5" is 3600 + 120 + 3.5 = 3723.5 s,
    // returned as 3723500000 µs.
    static const QRegularExpression clock(
        QStringLiteral("^(?:(\\d+):)?(\\d+):(\\d+(?:\\.\\d*)?)$"));
    static const QRegularExpression seconds(QStringLiteral("^(\\d+(?:\\.\\d*)?)(s|ms|us)?$"));
    const QRegularExpressionMatch c = clock.match(text);
    if (c.hasMatch()) {
        const double total = c.captured(1).toDouble() * 3600 + c.captured(2).toDouble() * 60 +
                             c.captured(3).toDouble();
        return static_cast<qint64>(total * 1e6);
    }
    const QRegularExpressionMatch s = seconds.match(text);
    if (!s.hasMatch())
        return NoTimeValue;
    double value = s.captured(1).toDouble();
    // A bare number is seconds, while "250ms" becomes 0.25 s and then 250000 µs.
    if (s.captured(2) == QLatin1String("ms"))
        value /= 1e3;
    else if (s.captured(2) == QLatin1String("us"))
        value /= 1e6;
    return static_cast<qint64>(value * 1e6);
}

// Options that make an output's length differ from its source's in ways not worth modelling:
// its length is then not judged (its streams still are).
bool ChangesLength(const QStringList& arguments) {
    static const QRegularExpression timeFilters(
        QStringLiteral("(^|[,;=\\[\\]\\s])(a?setpts|atempo|a?trim|a?select|tpad|apad|a?loop|"
                       "a?reverse|concat)\\b"));
    static const QStringList timeOptions{
        QStringLiteral("-frames"), QStringLiteral("-vframes"),    QStringLiteral("-aframes"),
        QStringLiteral("-fs"),     QStringLiteral("-shortest"),   QStringLiteral("-itsscale"),
        QStringLiteral("-sseof"),  QStringLiteral("-stream_loop")};
    for (const QString& argument : arguments) {
        // Only the part before a colon is compared, so a stream-qualified "-frames:v" counts as
        // "-frames".
        const QString option = argument.section(QLatin1Char(':'), 0, 0);
        if (timeOptions.contains(option))
            return true;
        // Only arguments that are not options, such as filter graph texts, are searched. A filter
        // name must follow the start or a separator, so it is not matched inside a longer word.
        if (!argument.startsWith(QLatin1Char('-')) && timeFilters.match(argument).hasMatch())
            return true;
    }
    return false;
}

// "-map" or the stream specifiers of its kind choose streams by themselves.
bool ChoosesStreams(const QStringList& arguments) {
    // Only a literal "-map" argument counts here.
    return arguments.contains(QStringLiteral("-map"));
}
} // namespace

MediaFacts FactsOfOpenFile(const MediaDecoder& decoder) {
    MediaFacts facts;
    const TFileStreamInfo file = decoder.FileStreamInfo();
    facts.duration = Known(file.Duration);
    for (int i = 0; i < decoder.StreamCount(); ++i) {
        TAudioStreamInfo audio;
        // Every video stream sets hasVideo, even when its info cannot be read and its duration
        // stays unknown.
        if (decoder.IsVideoStream(i)) {
            facts.hasVideo = true;
            TVideoStreamInfo video;
            if (decoder.GetVideoStreamInfos(video, i))
                facts.videoDuration = Longer(facts.videoDuration, Known(video.Duration));
        } else if (decoder.GetAudioStreamInfos(audio, i)) {
            // firstAudioDuration comes from the first stream whose audio info could be read,
            // before hasAudio is set.
            if (!facts.hasAudio)
                facts.firstAudioDuration = Known(audio.Duration);
            facts.hasAudio = true;
            facts.audioDuration = Longer(facts.audioDuration, Known(audio.Duration));
        }
    }
    for (const TStreamInfo& stream : file.Streams)
        facts.otherStreams = facts.otherStreams || stream.Kind == TStreamKind::Subtitle ||
                             stream.Kind == TStreamKind::Other;
    return facts;
}

OutputExpectation ExpectedOutput(const MediaFacts& source, bool audioOnly, const QString& options) {
    const QStringList arguments = SplitOptionText(options);
    OutputExpectation expected;
    // With "-map", video and audio stay false, so no stream is demanded, though a length may still
    // be set below.
    if (!ChoosesStreams(arguments)) {
        expected.video =
            !audioOnly && source.hasVideo && !arguments.contains(QStringLiteral("-vn"));
        expected.audio = source.hasAudio && !arguments.contains(QStringLiteral("-an"));
    }
    // The length stays NoTimeValue here, so only the streams are judged.
    if (ChangesLength(arguments))
        return expected;

    // The length of what is kept: the source's container may be longer than its audio.
    qint64 length = NoTimeValue;
    if (expected.video)
        length = Longer(length, source.videoDuration);
    // A copied first track is as long as that track, whatever the others are.
    const bool firstAudioOnly = audioOnly &&
                                arguments.indexOf(QStringLiteral("0:a:0")) ==
                                    arguments.indexOf(QStringLiteral("-map")) + 1 &&
                                arguments.count(QStringLiteral("-map")) == 1;
    if (firstAudioOnly && source.firstAudioDuration != NoTimeValue)
        length = source.firstAudioDuration;
    else if (expected.audio || audioOnly)
        length = Longer(length, source.audioDuration);
    // The container's own duration runs to the end of its last stream: a subtitle's end is
    // no length of the converted sound and picture.
    if (length == NoTimeValue && !source.otherStreams)
        length = source.duration;
    if (length == NoTimeValue)
        return expected;

    qint64 start = 0;
    qint64 limit = NoTimeValue;
    qint64 end = NoTimeValue;
    // Each of -ss, -t and -to takes the value after its last occurrence. An unparsable value
    // leaves the earlier one standing.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const qint64 value = ParseTime(arguments[i + 1]);
        if (name == QLatin1String("-ss") && value != NoTimeValue)
            start = value;
        else if (name == QLatin1String("-t") && value != NoTimeValue)
            limit = value;
        else if (name == QLatin1String("-to") && value != NoTimeValue)
            end = value;
    }
    // Example: a length of 60 s with -ss 10, -to 40 and -t 20 leaves 50 s, which -to caps at 30 s
    // and -t at 20 s.
    qint64 converted = std::max<qint64>(0, length - start);
    if (end != NoTimeValue)
        converted = std::min(converted, std::max<qint64>(0, end - start));
    if (limit != NoTimeValue)
        converted = std::min(converted, limit);
    expected.length = converted;
    return expected;
}

std::optional<QString> OutputShortcoming(const OutputExpectation& expected,
                                         const MediaFacts& output) {
    if (expected.video && !output.hasVideo)
        return QStringLiteral("The output is incomplete: it has no video stream");
    if (expected.audio && !output.hasAudio)
        return QStringLiteral("The output is incomplete: it has no audio stream");
    // With no known length, only the presence of streams is judged.
    if (expected.length == NoTimeValue || expected.length <= 0)
        return std::nullopt;
    qint64 length = NoTimeValue;
    if (expected.video)
        length = Longer(length, output.videoDuration);
    // When neither stream is demanded, as with "-map", the audio length is still compared.
    if (expected.audio || !expected.video)
        length = Longer(length, output.audioDuration);
    length = Longer(length, output.duration);
    // Example: 10 s expected gives 0.2 s at 2 %, below the 0.5 s minimum, so an output of 9.5 s
    // still passes; 100 s expected allows 2 s.
    const qint64 tolerance = std::max<qint64>(
        LengthToleranceMinimum,
        static_cast<qint64>(static_cast<double>(expected.length) * LengthToleranceShare));
    // An output with no known length at all counts as having reached 0 s.
    const qint64 reached = length == NoTimeValue ? 0 : length;
    if (reached + tolerance >= expected.length)
        return std::nullopt;
    return QStringLiteral("The output is incomplete: %1 of %2")
        .arg(SecondsText(reached), SecondsText(expected.length));
}
