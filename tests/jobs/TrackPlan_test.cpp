/*
 * Checks PlanTracks. From a TrackRequest it builds a TrackPlan: the target extension, whether the
 * run only extracts audio, whether every track is kept, whether the options were typed, and the
 * source's streams and chapters. The plan holds the ffmpeg arguments that choose streams, chapters
 * and tags, an argument list without subtitles, the refused subtitles, and lines for the log that
 * begin "Left out", "Capped" or "Hint". Expectations are exact strings in a fixed order, so any
 * change to a reason's wording or to the order of lines in PlanTracks shows up here.
 */
#include "jobs/TrackPlan.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {
// Language defaults to empty. Only video gets 320x240 and only audio gets 2 channels; every other
// field keeps its default.
TStreamInfo Stream(TStreamKind kind, const char* codec, const char* language = "") {
    TStreamInfo stream;
    stream.Kind = kind;
    stream.Codec = QLatin1String(codec);
    stream.Language = QString::fromUtf8(language);
    if (kind == TStreamKind::Video) {
        stream.Width = 320;
        stream.Height = 240;
    }
    if (kind == TStreamKind::Audio)
        stream.Channels = 2;
    return stream;
}

// A text subtitle differs from a picture one only by its flag, which decides the containers that
// can hold it.
TStreamInfo TextSubtitle(const char* codec, const char* language) {
    TStreamInfo stream = Stream(TStreamKind::Subtitle, codec, language);
    stream.TextSubtitle = true;
    return stream;
}

TStreamInfo PictureSubtitle(const char* codec) {
    TStreamInfo stream = Stream(TStreamKind::Subtitle, codec);
    stream.PictureSubtitle = true;
    return stream;
}

// A film: video, English and German sound, French text subtitles, picture subtitles and
// two chapters.
TFileStreamInfo Film() {
    TFileStreamInfo film;
    // Stream indexes: 0 video, 1 English aac, 2 German ac3, 3 French subrip, 4 picture subtitle,
    // as used in the -map expectations.
    film.Streams = {Stream(TStreamKind::Video, "h264"), Stream(TStreamKind::Audio, "aac", "eng"),
                    Stream(TStreamKind::Audio, "ac3", "ger"), TextSubtitle("subrip", "fre"),
                    PictureSubtitle("hdmv_pgs_subtitle")};
    film.Chapters = 2;
    return film;
}

struct Case {
    const char* name;
    const char* extension;
    bool audioRun;
    bool keepTracks;
    const char* typed; // nullptr: the text was built from the settings
    // Compared as one space-joined string; an empty QString means the plan has no arguments.
    QString arguments;
    // Expected lines in the order PlanTracks gives them.
    QStringList leftOut;
};

// The reason given for a stream dropped because keeping every track is off.
const QString KeepingOff = QStringLiteral("keeping every track is off");

TEST(TrackPlan, StreamsChaptersAndTagsOfEachContainer) {
    // -c:s:N counts among the subtitles, so stream 3 is subtitle 0 and stream 4 is subtitle 1.
    const QString allOfMkv = QStringLiteral("-map_metadata 0 -map_chapters 0 -map 0:0 -map 0:1 "
                                            "-map 0:2 -map 0:3 -map 0:4 -c:s:0 copy -c:s:1 copy");
    // Without keepTracks no -map is added and ffmpeg chooses, so the lines name the German audio
    // and both subtitles. MP4 and WebM keep the text subtitle in their own subtitle codec and drop
    // the picture one. AVI takes no subtitles and gets -map_chapters -1. An extraction keeps one
    // audio track. A typed text gets no -map at all, and the last case expects neither arguments
    // nor lines.
    const Case cases[] = {
        {"ffmpeg chooses",
         ".mkv",
         false,
         false,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters 0"),
         {QStringLiteral("Left out: audio 2 (German): ") + KeepingOff,
          QStringLiteral("Left out: subtitle 3 (French): ") + KeepingOff,
          QStringLiteral("Left out: subtitle 4 (hdmv_pgs_subtitle): ") + KeepingOff}},
        {"MKV keeps all", ".mkv", false, true, nullptr, allOfMkv, {}},
        {"MP4 text only",
         ".mp4",
         false,
         true,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters 0 -map 0:0 -map 0:1 -map 0:2 -map 0:3 "
                        "-c:s:0 mov_text"),
         {QStringLiteral("Left out: subtitle 4 (hdmv_pgs_subtitle): MP4 cannot hold picture "
                         "subtitles")}},
        {"WebM as WebVTT",
         ".webm",
         false,
         true,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters 0 -map 0:0 -map 0:1 -map 0:2 -map 0:3 "
                        "-c:s:0 webvtt"),
         {QStringLiteral("Left out: subtitle 4 (hdmv_pgs_subtitle): WebM cannot hold picture "
                         "subtitles")}},
        {"AVI holds neither",
         ".avi",
         false,
         true,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters -1 -map 0:0 -map 0:1 -map 0:2"),
         {QStringLiteral("Left out: subtitle 3 (French): AVI cannot hold subtitles"),
          QStringLiteral("Left out: subtitle 4 (hdmv_pgs_subtitle): AVI cannot hold subtitles"),
          QStringLiteral("Left out: chapters: AVI cannot hold chapters")}},
        {"MP3 extraction",
         ".mp3",
         true,
         true,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters 0"),
         {QStringLiteral("Left out: audio 2 (German): an extraction keeps one track")}},
        {"WAV extraction",
         ".wav",
         true,
         false,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters -1"),
         {QStringLiteral("Left out: audio 2 (German): an extraction keeps one track"),
          QStringLiteral("Left out: chapters: WAV cannot hold chapters")}},
        // ffmpeg writes chapters into M4A as into MP4.
        {"M4A extraction",
         ".m4a",
         true,
         false,
         nullptr,
         QStringLiteral("-map_metadata 0 -map_chapters 0"),
         {QStringLiteral("Left out: audio 2 (German): an extraction keeps one track")}},
        // A typed text chooses its streams; its own tag and chapter options stand.
        {"typed",
         ".avi",
         false,
         true,
         "-map 0 -c copy",
         QStringLiteral("-map_metadata 0 -map_chapters -1"),
         {QStringLiteral("Left out: chapters: AVI cannot hold chapters")}},
        {"typed with its own",
         ".avi",
         false,
         false,
         "-map_metadata:s:a 0:g -map_chapters 0",
         QString(),
         {}},
    };
    for (const Case& c : cases) {
        TrackRequest request;
        request.extension = QLatin1String(c.extension);
        request.audioRun = c.audioRun;
        request.keepTracks = c.keepTracks;
        request.typed = c.typed != nullptr;
        // Untyped cases pass fixed options that contain -sn, yet the MKV case still maps and
        // copies both subtitles.
        request.options = QLatin1String(c.typed ? c.typed : "-c:v libx264 -sn ");
        request.source = Film();
        const TrackPlan plan = PlanTracks(request);
        // Joining an empty list gives an empty string, which Qt compares equal to QString().
        EXPECT_EQ(plan.arguments.join(QLatin1Char(' ')), c.arguments) << c.name;
        EXPECT_EQ(plan.leftOut, c.leftOut) << c.name;
    }
}

// The streams ffmpeg takes by itself are the ones no line calls left out.
TEST(TrackPlan, LeftOutLinesNameTheStreamsFfmpegDoesNotTake) {
    TFileStreamInfo source;
    TStreamInfo cover = Stream(TStreamKind::Video, "mjpeg");
    cover.CoverPicture = true;
    TStreamInfo surround = Stream(TStreamKind::Audio, "ac3");
    surround.Channels = 6;
    surround.Title = QStringLiteral("Director");
    TStreamInfo small = Stream(TStreamKind::Video, "h264");
    small.Width = 160;
    // The lines name what ffmpeg leaves out. Of the three video streams the 320x240 hevc one
    // stays, not the cover picture or the 160-wide one. Of the audio, the six-channel track stays
    // over the stereo one, and the "ttf" stream gets its own reason. An "und" language is not
    // shown, so audio 2 is named by its codec.
    source.Streams = {cover,
                      small,
                      Stream(TStreamKind::Audio, "aac", "und"),
                      surround,
                      Stream(TStreamKind::Video, "hevc"),
                      Stream(TStreamKind::Other, "ttf")};
    TrackRequest request;
    request.extension = QStringLiteral("mkv");
    request.source = source;
    const QString oneVideo = QStringLiteral(": a conversion keeps one video stream");
    EXPECT_EQ(PlanTracks(request).leftOut,
              QStringList({QStringLiteral("Left out: cover picture 0 (mjpeg)") + oneVideo,
                           QStringLiteral("Left out: video 1 (h264)") + oneVideo,
                           QStringLiteral("Left out: audio 2 (aac): ") + KeepingOff,
                           QStringLiteral("Left out: stream 5 (ttf): only video, audio and "
                                          "subtitle streams are converted")}));

    // A track marked as the default goes before one with more channels.
    source.Streams[2].DefaultTrack = true;
    // The request holds its own copy of the source, so it must be set again after the source is
    // changed.
    request.source = source;
    EXPECT_EQ(PlanTracks(request).leftOut.filter(QStringLiteral("Left out: audio")),
              QStringList({QStringLiteral("Left out: audio 3 (Director): ") + KeepingOff}));

    // Every stream taken: no line at all. An MP4 file's chapter track is no stream of its own.
    TStreamInfo chapterTrack = Stream(TStreamKind::Other, "bin_data");
    // A stream marked SetAside gets no line. With one video, one audio and three chapters going
    // into MKV, nothing is left out.
    chapterTrack.SetAside = true;
    source.Streams = {Stream(TStreamKind::Video, "h264"), Stream(TStreamKind::Audio, "aac"),
                      chapterTrack};
    source.Chapters = 3;
    request.source = source;
    EXPECT_TRUE(PlanTracks(request).leftOut.isEmpty());
}
// What ffmpeg keeps, as measured: stream titles only in Matroska, WebM, AVI and Ogg; attached
// files (the fonts of ASS subtitles) only in Matroska.
TEST(TrackPlan, TitlesAndAttachmentsWhereTheContainerHoldsThem) {
    TFileStreamInfo source;
    TStreamInfo video = Stream(TStreamKind::Video, "h264");
    video.Title = QStringLiteral("Main");
    TStreamInfo audio = Stream(TStreamKind::Audio, "aac", "eng");
    audio.Title = QStringLiteral("Commentary");
    TStreamInfo font = Stream(TStreamKind::Other, "ttf");
    font.Attachment = true;
    font.FileName = QStringLiteral("font.ttf");
    source.Streams = {video, audio, TextSubtitle("ass", "eng"), font};
    const QString titles = QStringLiteral(" cannot hold stream titles");
    const QString video0 = QStringLiteral("Left out: title \"Main\" of video 0: ");
    const QString audio1 = QStringLiteral("Left out: title \"Commentary\" of audio 1: ");
    const QString font3 = QStringLiteral("Left out: attachment 3 (font.ttf): ");
    // The lines come in a fixed order: subtitle, then attachment, then titles in stream order. MKV
    // without keepTracks drops the subtitle and the font but keeps the titles. TS also refuses the
    // subtitle. An M4A extraction only loses the audio title, and MKA loses nothing.
    const struct {
        const char* extension;
        bool audioRun;
        bool keepTracks;
        QStringList leftOut;
    } cases[] = {
        {".mkv", false, true, {}},
        {".mkv",
         false,
         false,
         {QStringLiteral("Left out: subtitle 2 (English): ") + KeepingOff, font3 + KeepingOff}},
        {".mp4",
         false,
         true,
         {font3 + QStringLiteral("MP4 cannot hold attachments"), video0 + "MP4" + titles,
          audio1 + "MP4" + titles}},
        {".mov",
         false,
         false,
         {QStringLiteral("Left out: subtitle 2 (English): ") + KeepingOff, font3 + KeepingOff,
          video0 + "MOV" + titles, audio1 + "MOV" + titles}},
        {".ts",
         false,
         true,
         {QStringLiteral("Left out: subtitle 2 (English): TS cannot hold subtitles"),
          font3 + QStringLiteral("TS cannot hold attachments"), video0 + "TS" + titles,
          audio1 + "TS" + titles}},
        {".webm", false, true, {font3 + QStringLiteral("WebM cannot hold attachments")}},
        {".m4a", true, false, {audio1 + "M4A" + titles}},
        {".mka", true, false, {}},
    };
    for (const auto& c : cases) {
        TrackRequest request;
        request.extension = QLatin1String(c.extension);
        request.audioRun = c.audioRun;
        request.keepTracks = c.keepTracks;
        request.options = QStringLiteral("-c:v libx264");
        request.source = source;
        const TrackPlan plan = PlanTracks(request);
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(plan.leftOut, c.leftOut);
        // Kept, the attachment goes with the streams, also when the subtitles are refused.
        const bool keepsFont = c.leftOut.filter(font3).isEmpty() && c.keepTracks;
        EXPECT_EQ(plan.arguments.contains(QStringLiteral("0:3")), keepsFont);
        // The subtitle-free argument list must carry the attachment whenever the full list does.
        EXPECT_EQ(plan.withoutSubtitles.contains(QStringLiteral("0:3")), keepsFont);
    }
}

// A rate the encoder cannot write is said, with the rate it writes; a surround track given a
// rate for stereo gets a hint. A typed text's rates are its own.
TEST(TrackPlan, AudioRateLines) {
    TStreamInfo stereo = Stream(TStreamKind::Audio, "aac", "eng");
    stereo.SampleRate = 48000;
    // A copy of the stereo track with 6 channels and a 5.1 layout; both are at 48000 Hz.
    TStreamInfo surround = stereo;
    surround.Channels = 6;
    surround.ChannelLayout = QStringLiteral("5.1(side)");
    const QString capped384 = QStringLiteral(
        "Capped: audio bit rate 384 kbit/s: libmp3lame writes at most 320 kbit/s at 48000 Hz");
    const QString hint = QStringLiteral(
        "Hint: audio 1 (English) has 6 channels (5.1(side)), and 128 kbit/s is a rate for "
        "stereo: such sound wants about 384 kbit/s, or choose 2 channels");
    // 384k with libmp3lame is capped in both run kinds, even with -ac 2. At -ar 22050 the cap line
    // names 160. 320k and aac give no cap line, and a typed text gives none. A surround track at
    // 128k gets the hint unless -ac 2 is given or the rate is 384k.
    const struct {
        const char* options;
        bool audioRun;
        bool typed;
        TStreamInfo sound;
        QStringList lines;
    } cases[] = {
        {"-b:a 384k -ac 2 -c:a libmp3lame -vn", true, false, stereo, {capped384}},
        {"-b:a 384k -c:a libmp3lame", false, false, stereo, {capped384}},
        {"-b:a 192k -ar 22050 -c:a libmp3lame -vn",
         true,
         false,
         stereo,
         {QStringLiteral("Capped: audio bit rate 192 kbit/s: libmp3lame writes at most 160 "
                         "kbit/s at 22050 Hz")}},
        {"-b:a 320k -c:a libmp3lame -vn", true, false, stereo, {}},
        {"-b:a 384k -c:a aac", false, false, stereo, {}},
        {"-b:a 384k -c:a libmp3lame -vn", true, true, stereo, {}},
        {"-b:a 128k -c:a aac", false, false, surround, {hint}},
        {"-b:a 128k -c:a aac -vn", true, false, surround, {hint}},
        {"-b:a 128k -ac 2 -c:a aac", false, false, surround, {}},
        {"-b:a 384k -c:a ac3", false, false, surround, {}},
    };
    for (const auto& c : cases) {
        TrackRequest request;
        request.extension = QStringLiteral(".mkv");
        request.audioRun = c.audioRun;
        request.typed = c.typed;
        request.options = QLatin1String(c.options);
        // Video comes first, so the sound is stream 1, as the hint names it.
        request.source.Streams = {Stream(TStreamKind::Video, "h264"), c.sound};
        SCOPED_TRACE(c.options);
        EXPECT_EQ(PlanTracks(request).leftOut, c.lines);
    }
}

// Eight sound tracks and twenty subtitles: every one is named in order, and each subtitle
// gets its own encoder by its place among the subtitles.
TEST(TrackPlan, ManyTracksKeepTheirOrderAndTheirOwnEncoders) {
    TFileStreamInfo source;
    source.Streams = {Stream(TStreamKind::Video, "h264")};
    for (int i = 0; i < 8; ++i)
        source.Streams << Stream(TStreamKind::Audio, "aac");
    // Stream 9 is text and stream 10 picture, alternating up to stream 28, so 10 of each.
    for (int i = 0; i < 20; ++i)
        source.Streams << (i % 2 ? PictureSubtitle("dvd_subtitle") : TextSubtitle("subrip", "eng"));
    TrackRequest request;
    request.extension = QStringLiteral(".mp4");
    request.keepTracks = true;
    request.source = source;
    const TrackPlan plan = PlanTracks(request);
    QStringList maps;
    // Collects the operand of each -map; stopping one short keeps i + 1 inside the list.
    for (int i = 0; i + 1 < plan.arguments.size(); ++i)
        if (plan.arguments[i] == QLatin1String("-map"))
            maps << plan.arguments[i + 1];
    QStringList expected;
    // Video and all eight audio tracks (0:0 to 0:8), then only the text subtitles at the odd
    // indexes 9 to 27.
    for (int i = 0; i <= 8; ++i)
        expected << QStringLiteral("0:%1").arg(i);
    for (int i = 9; i < 29; i += 2)
        expected << QStringLiteral("0:%1").arg(i); // the text ones
    EXPECT_EQ(maps, expected);
    // The ten kept subtitles are numbered 0 to 9 among the kept ones, so the last is -c:s:9 and
    // there is no -c:s:10, though the source has twenty.
    EXPECT_EQ(plan.arguments.mid(plan.arguments.indexOf(QStringLiteral("-c:s:9")), 2),
              QStringList({QStringLiteral("-c:s:9"), QStringLiteral("mov_text")}));
    EXPECT_FALSE(plan.arguments.contains(QStringLiteral("-c:s:10")));
    // Each of the 10 picture subtitles gets a line with its reason and an entry among the refused.
    EXPECT_EQ(plan.leftOut.size(), 10); // the picture subtitles, each with its reason
    EXPECT_EQ(plan.subtitlesRefused.size(), 10);
}
} // namespace
