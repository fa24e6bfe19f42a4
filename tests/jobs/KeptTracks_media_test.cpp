/*
 * Media tests of what a conversion carries over beyond its main streams: file tags, chapters,
 * extra audio and subtitle tracks, stream titles, attachments and the file's modification time. A
 * Matroska film is built with ffmpeg and converted by RunMachine with the real encoder and decoder
 * into several containers. Each output is checked three ways: through the decoder's stream info,
 * through ffprobe's tags, and against the exact "Left out: " lines the run logged for what the
 * container cannot hold. The last test points the encoder at a shell wrapper that refuses
 * subtitles, to check that the retry drops only that stream.
 */
#include "common/FileDates.h"
#include "jobs/RunMachine.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/RecordingView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The title has a non-ASCII letter and a line break, so a match shows the tag kept its encoding
// and both lines. In the metadata file the break is written as backslash-newline, the FFMETADATA
// escape for a newline inside a value.
const QString Title = QStringLiteral("Tëst\nline two");

// One second of Matroska: video, English and German sound, French SubRip text, two
// chapters, and file tags with a title of two lines.
bool MakeFilm(const QDir& dir, const QString& path) {
    const QString metadata = dir.filePath(QStringLiteral("metadata.txt"));
    const QString subtitles = dir.filePath(QStringLiteral("subtitles.srt"));
    // The && chain stops at the first write or run that fails and returns false.
    return Fixtures::WriteBytes(metadata,
                                QStringLiteral(";FFMETADATA1\ntitle=Tëst\\\nline two\n"
                                               "artist=Someone\n"
                                               "creation_time=2020-01-02T03:04:05.000000Z\n"
                                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\n"
                                               "title=One\n[CHAPTER]\nTIMEBASE=1/1000\n"
                                               "START=500\nEND=1000\ntitle=Two\n")
                                    .toUtf8()) &&
           Fixtures::WriteBytes(subtitles, "1\n00:00:00,000 --> 00:00:00,500\nHello\n") &&
           Fixtures::RunFfmpeg({"-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=64x48:rate=10:d=1",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=f=440:d=1",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=f=660:d=1",
                                "-i",
                                subtitles,
                                "-i",
                                metadata,
                                "-map",
                                "0",
                                "-map",
                                "1",
                                "-map",
                                "2",
                                "-map",
                                "3",
                                "-map_metadata",
                                "4",
                                "-map_chapters",
                                "4",
                                "-c:v",
                                "mpeg4",
                                "-c:a",
                                "aac",
                                "-c:s",
                                "srt",
                                "-metadata:s:a:0",
                                "language=eng",
                                "-metadata:s:a:1",
                                "language=ger",
                                "-metadata:s:s:0",
                                "language=fre",
                                path});
}

// The file's tags, their names in lower case.
QJsonObject FileTags(const QString& path) {
    // If ffprobe does not finish within 30 s, the result is an empty object, so every tag lookup
    // gives an empty string and the comparisons fail.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("json"),
                 path});
    if (!probe.waitForFinished(30000))
        return {};
    // A missing key gives an empty object at each step, so unreadable output also ends in no tags.
    const QJsonObject tags = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                 .object()[QStringLiteral("format")]
                                 .toObject()[QStringLiteral("tags")]
                                 .toObject();
    QJsonObject lower;
    // Names are lower-cased so lookups match whatever case a container stores them in.
    for (auto tag = tags.begin(); tag != tags.end(); ++tag)
        lower[tag.key().toLower()] = tag.value();
    return lower;
}

// "audio eng": each stream's kind and language, in the file's order.
QStringList Streams(const TFileStreamInfo& info) {
    QStringList streams;
    for (const TStreamInfo& stream : info.Streams) {
        if (stream.SetAside)
            continue; // an MP4 file's chapter track
        const char* kind = stream.Kind == TStreamKind::Video      ? "video"
                           : stream.Kind == TStreamKind::Audio    ? "audio"
                           : stream.Kind == TStreamKind::Subtitle ? "subtitle"
                                                                  : "other";
        // Video has no language here; some containers call it "und".
        QString text = QString::fromLatin1(kind);
        // Video's language is never added, so a container that writes "und" for video cannot
        // change the expected list.
        if (stream.Kind != TStreamKind::Video && !stream.Language.isEmpty())
            text += QLatin1Char(' ') + stream.Language;
        streams << text;
    }
    return streams;
}

// One container case. "typed" marks options taken as typed text. keepTracks and keepDates are the
// run's switches. The rest is what the output must hold: its streams in order, its chapter count,
// whether creation_time is checked, and the exact "Left out" lines.
struct Case {
    const char* extension;
    const char* options;
    bool typed;
    bool keepTracks;
    bool keepDates;
    QStringList streams;
    int chapters;
    bool creationTime;
    QStringList leftOut;
};

TEST(KeptTracks, EachContainerKeepsTheTagsChaptersAndTracksItCanHold) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(MakeFilm(QDir(dir.path()), source));
    // Nanoseconds are set so that a kept date must match at full precision.
    const timespec sourceDate{981169200, 123456789}; // 2001-02-03
    // SetModificationTime is asserted false here on success.
    ASSERT_FALSE(SetModificationTime(source, sourceDate));

    const QStringList all = {"video", "audio eng", "audio ger", "subtitle fre"};
    // MKV, MP4 and WebM keep all four streams and both chapters. The typed case drops chapters by
    // its own "-map_chapters -1" with no line logged, since a typed choice stands. AVI, with both
    // switches off, keeps one video and one audio stream without languages and logs a line for
    // each thing left out.
    const Case cases[] = {
        {".mkv", "-c:v mpeg4 -c:a aac", false, true, true, all, 2, true, {}},
        {".mp4", "-c:v mpeg4 -c:a aac", false, true, true, all, 2, true, {}},
        {".webm", "-f webm -c:v libvpx -c:a libvorbis", false, true, true, all, 2, true, {}},
        // A typed text's own choices stand; the tags still come along.
        {".mkv", "-map 0 -c copy -map_chapters -1", true, false, true, all, 0, true, {}},
        {".avi",
         "-c:v mpeg4 -c:a libmp3lame -sn",
         false,
         false,
         false,
         {"video", "audio"}, // AVI has no place for languages
         0,
         false,
         {"Left out: audio 2 (German): keeping every track is off",
          "Left out: subtitle 3 (French): keeping every track is off",
          "Left out: chapters: AVI cannot hold chapters"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        FFEncoder encoder;
        FFDecoder decoder;
        RecordingView view;
        // The typed case writes film.mkv again over the first case's output, so the view answers
        // yes to the overwrite question.
        view.answerYes = true; // the typed run writes over the first run's output
        RunSettings settings;
        settings.options = QLatin1String(c.options);
        settings.extension = QLatin1String(c.extension);
        settings.outputPath = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        settings.keepTracks = c.keepTracks;
        settings.typedOptions = c.typed;
        settings.keepDates = c.keepDates;
        RunMachine run({&encoder}, decoder, view, {{QStringLiteral("film.mkv"), source, {}, 0}},
                       settings);
        run.Begin();
        const auto log = [&view] { return view.log.join(QLatin1Char('\n')).toStdString(); };
        ASSERT_TRUE(Fixtures::WaitFor([&] { return run.Ended(); }, 120000)) << log();
        ASSERT_EQ(SummaryText(run.Tally()), QStringLiteral("1 converted, 0 failed, 0 skipped"))
            << log();
        // The whole list is compared, so wording and order count, and an empty list means no such
        // line was logged.
        EXPECT_EQ(view.log.filter(QStringLiteral("Left out: ")), c.leftOut);

        // The output name is the folder, then the source's base name, then the case's extension.
        const QString output = settings.outputPath + QStringLiteral("film") + c.extension;
        ASSERT_TRUE(decoder.LoadFile(output)) << decoder.LastErrMsg().toStdString();
        const TFileStreamInfo info = decoder.FileStreamInfo();
        // The decoder is closed before the next case writes over the same path.
        decoder.CloseFile();
        EXPECT_EQ(Streams(info), c.streams);
        EXPECT_EQ(info.Chapters, c.chapters);

        const QJsonObject tags = FileTags(output);
        EXPECT_EQ(tags[QStringLiteral("title")].toString(), Title);
        EXPECT_EQ(tags[QStringLiteral("artist")].toString(), QStringLiteral("Someone"));
        if (c.creationTime) {
            EXPECT_TRUE(tags[QStringLiteral("creation_time")].toString().startsWith(
                QStringLiteral("2020-01-02T03:04:05")));
        }

        const std::optional<timespec> date = ModificationTime(output);
        ASSERT_TRUE(date);
        // The check runs both ways: with dates kept the time must match exactly, and without them
        // it must differ, because the output was just written.
        EXPECT_EQ(date->tv_sec == sourceDate.tv_sec && date->tv_nsec == sourceDate.tv_nsec,
                  c.keepDates);
    }
}

// One run of the film into a folder of its own; the lines the file's block got.
QStringList RunOnce(const QString& source, const QString& folder, RunKind kind, const char* options,
                    const char* extension) {
    FFEncoder encoder;
    FFDecoder decoder;
    RecordingView view;
    RunSettings settings;
    settings.kind = kind;
    settings.options = QLatin1String(options);
    settings.extension = QLatin1String(extension);
    settings.outputPath = folder + QLatin1Char('/');
    settings.keepTracks = true;
    RunMachine run({&encoder}, decoder, view, {{QStringLiteral("film.mkv"), source, {}, 0}},
                   settings);
    run.Begin();
    const auto log = [&view] { return view.log.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_TRUE(Fixtures::WaitFor([&] { return run.Ended(); }, 120000)) << log();
    EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("1 converted, 0 failed, 0 skipped"))
        << log();
    return view.log.filter(QStringLiteral("Left out: "));
}

// The lines against what ffmpeg really writes: M4A holds chapters, MP4 loses the titles of
// streams, Matroska keeps the fonts an ASS subtitle needs and MP4 cannot hold them.
TEST(KeptTracks, LinesSayWhatTheOutputReallyLacks) {
    QTemporaryDir dir;
    const QString film = dir.filePath(QStringLiteral("plain.mkv"));
    ASSERT_TRUE(MakeFilm(QDir(dir.path()), film));
    const QString font = dir.filePath(QStringLiteral("font.ttf"));
    ASSERT_TRUE(Fixtures::WriteBytes(font, QByteArray(512, 'f')));
    const QString source = dir.filePath(QStringLiteral("film.mkv"));
    // The source gets an attachment with a font mimetype and a title on its second audio stream.
    // The attachment's bytes are filler; only its name and mimetype are checked.
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-i", film, "-map", "0", "-c", "copy", "-attach", font,
                                     "-metadata:s:t", "mimetype=font/ttf", "-metadata:s:a:1",
                                     "title=Director", source}));
    // Splits the probe output into lines, dropping empty ones, so counts and contains checks see
    // one entry per line.
    const auto entries = [](const QString& path, const char* what) {
        return Fixtures::ProbeEntries(path, QLatin1String(what))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    const QString m4a = dir.filePath(QStringLiteral("m4a"));
    // An extraction keeps only the first audio stream, so the German one gets a line. The chapter
    // count of 2 shows the M4A output really holds chapters.
    EXPECT_EQ(RunOnce(source, m4a, RunKind::Audio, "-b:a 128k -c:a aac -vn", ".m4a"),
              QStringList({"Left out: audio 2 (German): an extraction keeps one track"}));
    EXPECT_EQ(entries(m4a + QStringLiteral("/film.m4a"), "chapter=id").size(), 2);

    const QString mkv = dir.filePath(QStringLiteral("mkv"));
    // Matroska logs nothing, and the probe confirms that the attachment's file name and the stream
    // title both arrived.
    EXPECT_EQ(RunOnce(source, mkv, RunKind::Video, "-c:v mpeg4 -c:a aac", ".mkv"), QStringList());
    EXPECT_TRUE(entries(mkv + QStringLiteral("/film.mkv"), "stream_tags=filename")
                    .contains(QStringLiteral("font.ttf")));
    EXPECT_TRUE(entries(mkv + QStringLiteral("/film.mkv"), "stream_tags=title")
                    .contains(QStringLiteral("Director")));

    const QString mp4 = dir.filePath(QStringLiteral("mp4"));
    // Streams are numbered in source order: 0 video, 1 and 2 audio, 3 subtitle, 4 attachment. MP4
    // gets a line for the attachment and one for the title, and the probe confirms the title is
    // absent.
    EXPECT_EQ(RunOnce(source, mp4, RunKind::Video, "-c:v mpeg4 -c:a aac", ".mp4"),
              QStringList({"Left out: attachment 4 (font.ttf): MP4 cannot hold attachments",
                           "Left out: title \"Director\" of audio 2: MP4 cannot hold stream "
                           "titles"}));
    EXPECT_FALSE(entries(mp4 + QStringLiteral("/film.mp4"), "stream_tags=title")
                     .contains(QStringLiteral("Director")));
}

// The real encoder takes the second try within the job it is running: a converter that
// refuses the subtitles (here a wrapper around ffmpeg that says so) still converts the file.
TEST(KeptTracks, ARefusedSubtitleIsLeftOutAndTheFileConverts) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(MakeFilm(QDir(dir.path()), source));
    const QString folder = dir.filePath(QStringLiteral("refusing"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString wrapper = folder + QStringLiteral("/ffmpeg");
    // The script fails with a subtitle-codec error whenever an argument contains "-c:s:0".
    // Otherwise it hands every argument on to ffmpeg.
    ASSERT_TRUE(Fixtures::WriteBytes(
        wrapper, "#!/bin/sh\n"
                 "case \"$*\" in *-c:s:0*) echo 'Could not find tag for codec subrip in stream "
                 "#3, codec not currently supported in container' >&2; exit 1;; esac\n"
                 "exec ffmpeg \"$@\"\n"));
    // The owner-only read and execute bits make the script runnable.
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner));

    // Encoders that load nothing themselves run the process's first converter: the real one,
    // never this wrapper, which goes with the test's folder.
    ASSERT_TRUE(FFEncoder().LoadAVLib(QString()));
    FFEncoder encoder;
    FFDecoder decoder;
    RecordingView view;
    RunSettings settings;
    settings.options = QStringLiteral("-c:v mpeg4 -c:a aac");
    settings.extension = QStringLiteral(".mkv");
    settings.outputPath = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
    // The program folder and LoadAVLib(folder) point this run's encoder at the wrapper.
    settings.programFolder = folder;
    settings.keepTracks = true;
    ASSERT_TRUE(encoder.LoadAVLib(folder)) << encoder.LastErrMsg().toStdString();
    RunMachine run({&encoder}, decoder, view, {{QStringLiteral("film.mkv"), source, {}, 0}},
                   settings);
    run.Begin();
    const auto log = [&view] { return view.log.join(QLatin1Char('\n')).toStdString(); };
    ASSERT_TRUE(Fixtures::WaitFor([&] { return run.Ended(); }, 120000)) << log();
    EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("1 converted, 0 failed, 0 skipped"))
        << log();
    // Exactly one line, for the subtitle, and the output still holds the video and both audio
    // tracks. Only the refused stream was dropped on the second try.
    EXPECT_EQ(view.log.filter(QStringLiteral("Left out: ")),
              QStringList({"Left out: subtitle 3 (French): the converter refused it"}));
    ASSERT_TRUE(decoder.LoadFile(settings.outputPath + QStringLiteral("film.mkv")));
    EXPECT_EQ(Streams(decoder.FileStreamInfo()), QStringList({"video", "audio eng", "audio ger"}));
    decoder.CloseFile();
}
} // namespace
