/*
 * Tests FFDecoder on small media files that the fixtures make with ffmpeg in a temporary folder.
 * Each test loads the library with LoadAVLib first, then opens a file with LoadFile and reads back
 * stream counts, per-stream details and video sizes; CloseFile or a second LoadFile replaces the
 * open file. The cases check five things: odd file names open as files, attached pictures are not
 * counted as video, an interrupt callback can make opening fail, rotation metadata swaps the
 * reported size, and every stream's details are listed.
 */
#include "platform/FFDecoder.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {
TEST(FFDecoder, NamesAreFilesNeverProtocolsOrOptions) {
    QTemporaryDir dir;
    FFDecoder decoder;
    // Must succeed before any file can be loaded.
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    // Each name looks like an option or a protocol prefix, or holds quotes, a percent sign, a line
    // break or non-ASCII letters; all must open as a clip with one video stream.
    const QStringList names = {
        QStringLiteral("-i x.mp4"),        QStringLiteral("a:b.mp4"),
        QStringLiteral("http:a.mp4"),      QStringLiteral("100% #1 \"q\".mp4"),
        QStringLiteral("line\nbreak.mp4"), QStringLiteral("Grüße.mp4")};
    for (const QString& name : names) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        ASSERT_TRUE(Fixtures::MakeClip(path, 0.2)) << name.toStdString();
        EXPECT_TRUE(decoder.LoadFile(path)) << name.toStdString();
        EXPECT_EQ(decoder.VideoStreamCount(), 1);
        decoder.CloseFile();
    }
    // A playlist naming another file is not followed.
    const QString playlist = dir.path() + QStringLiteral("/list.m3u8");
    // The playlist points at an existing clip through a file: URL, so only following it could make
    // the load succeed.
    Fixtures::WriteBytes(playlist, "#EXTM3U\n#EXTINF:1,\nfile:" +
                                       (dir.path() + QStringLiteral("/a:b.mp4")).toUtf8() + "\n");
    EXPECT_FALSE(decoder.LoadFile(playlist));
}

TEST(FFDecoder, CoverArtIsNotVideoAndPicturesOpenAsImage2) {
    QTemporaryDir dir;
    const QString cover = dir.path() + QStringLiteral("/cover.jpg");
    const QString song = dir.path() + QStringLiteral("/song.mp3");
    // The file: prefix keeps ffmpeg from reading a path as anything but a file.
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x64:duration=1", "-frames:v", "1", "file:" + cover}));
    // An MP3 with a one-second tone and the JPEG copied in as its attached picture, so stream 0 is
    // audio and stream 1 the picture.
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", "file:" + cover,
                                     "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v",
                                     "attached_pic", "file:" + song}));
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    ASSERT_TRUE(decoder.LoadFile(song));
    EXPECT_EQ(decoder.VideoStreamCount(), 0);
    // The cover, stream 1, is not a video stream for IsVideoStream either.
    EXPECT_FALSE(decoder.IsVideoStream(1));
    EXPECT_GT(decoder.FileStreamInfo().Duration, 0);
    // Listed as the still picture it is, without a frame rate.
    const QList<TStreamInfo> streams = decoder.FileStreamInfo().Streams;
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[1].Kind, TStreamKind::Video);
    EXPECT_TRUE(streams[1].CoverPicture);
    EXPECT_EQ(streams[1].Width, 64);
    // A zero denominator is how a missing frame rate shows.
    EXPECT_EQ(streams[1].FrameRate.den, 0);

    ASSERT_TRUE(decoder.LoadFile(cover));
    // Opened directly, the same JPEG is a one-picture video whose 64 pixel width can be read.
    EXPECT_EQ(decoder.FormatName(), QStringLiteral("image2"));
    TVideoStreamInfo info;
    ASSERT_TRUE(decoder.GetVideoStreamInfos(info, 0));
    EXPECT_EQ(info.Width, 64);
}
TEST(FFDecoder, AnInterruptGivesUpTheOpening) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.2));
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    bool interrupted = false;
    // The callback reads interrupted by reference, so setting it later makes the next opening give
    // up.
    decoder.SetInterruptTest([&] { return interrupted; });
    EXPECT_TRUE(decoder.LoadFile(clip));
    interrupted = true;
    EXPECT_FALSE(decoder.LoadFile(clip));
}

// The list shows a turned clip's size as it is displayed; a half turn keeps it.
TEST(FFDecoder, FrameSizeFollowsTheDisplayRotation) {
    QTemporaryDir dir;
    const QString coded = dir.path() + QStringLiteral("/coded.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(coded, 0.2));
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    // The fixture clip is coded 160x120, as the half turn shows. The streams are copied, so rotate
    // only changes metadata, and a quarter turn must swap the reported width and height to
    // 120x160.
    for (const auto& [rotate, width, height] :
         {std::tuple{"90", 120, 160}, std::tuple{"180", 160, 120}, std::tuple{"270", 120, 160}}) {
        const QString turned = dir.path() + QStringLiteral("/turned%1.mp4").arg(rotate);
        ASSERT_TRUE(Fixtures::RunFfmpeg({"-i", coded, "-c", "copy", "-metadata:s:v:0",
                                         QStringLiteral("rotate=") + rotate, turned}));
        ASSERT_TRUE(decoder.LoadFile(turned));
        TVideoStreamInfo info;
        ASSERT_TRUE(decoder.GetVideoStreamInfos(info, 0));
        EXPECT_EQ(info.Width, width) << rotate;
        EXPECT_EQ(info.Height, height) << rotate;
    }
}

// Every stream is reported, in the file's order, with its kind, codec, what its kind tells
// and its language and title tags.
TEST(FFDecoder, ReportsEveryStream) {
    QTemporaryDir dir;
    const QString subtitles = dir.filePath(QStringLiteral("lines.srt"));
    const QString film = dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(Fixtures::WriteBytes(subtitles, "1\n00:00:00,000 --> 00:00:00,200\nHello\n"));
    // Four inputs become one video, two audio and one subtitle stream, in that order, with
    // language and title tags on some of them.
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.2", "-f", "lavfi", "-i",
         "sine=duration=0.2:sample_rate=48000", "-f", "lavfi", "-i",
         "sine=duration=0.2:sample_rate=22050", "-i", "file:" + subtitles, "-map", "0:v", "-map",
         "1:a", "-map", "2:a", "-map", "3:s", "-c:v", "mpeg4", "-c:a:0", "aac", "-ac:a:0", "2",
         "-c:a:1", "flac", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:0",
         "title=Commentary", "-metadata:s:a:1", "language=fre", "-metadata:s:s:0",
         "language=ger", "file:" + film}));
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    ASSERT_TRUE(decoder.LoadFile(film));
    const QList<TStreamInfo> streams = decoder.FileStreamInfo().Streams;
    ASSERT_EQ(streams.size(), 4);

    EXPECT_EQ(streams[0].Kind, TStreamKind::Video);
    EXPECT_EQ(streams[0].Codec, QStringLiteral("mpeg4"));
    EXPECT_EQ(streams[0].Width, 160);
    EXPECT_EQ(streams[0].Height, 120);
    // The rate is a fraction, so 25/1 and 50/2 both pass.
    EXPECT_EQ(streams[0].FrameRate.num, 25 * streams[0].FrameRate.den);
    EXPECT_FALSE(streams[0].CoverPicture);
    EXPECT_TRUE(streams[0].ChannelLayout.isEmpty());
    EXPECT_TRUE(streams[0].Title.isEmpty());

    const struct {
        const char* codec;
        const char* layout;
        int sampleRate;
        const char* language;
        const char* title;
    } audio[] = {{"aac", "stereo", 48000, "eng", "Commentary"}, {"flac", "mono", 22050, "fre", ""}};
    for (int i = 0; i < 2; ++i) {
        const TStreamInfo& stream = streams[1 + i];
        EXPECT_EQ(stream.Kind, TStreamKind::Audio) << i;
        EXPECT_EQ(stream.Codec, QLatin1String(audio[i].codec)) << i;
        EXPECT_EQ(stream.ChannelLayout, QLatin1String(audio[i].layout)) << i;
        EXPECT_EQ(stream.SampleRate, audio[i].sampleRate) << i;
        EXPECT_EQ(stream.Language, QLatin1String(audio[i].language)) << i;
        EXPECT_EQ(stream.Title, QLatin1String(audio[i].title)) << i;
        // Audio streams report no width.
        EXPECT_EQ(stream.Width, 0) << i;
    }

    EXPECT_EQ(streams[3].Kind, TStreamKind::Subtitle);
    // ffmpeg names the SRT codec subrip.
    EXPECT_EQ(streams[3].Codec, QStringLiteral("subrip"));
    EXPECT_EQ(streams[3].Language, QStringLiteral("ger"));
    EXPECT_EQ(streams[3].SampleRate, 0);

    // Closed: nothing is left to report.
    decoder.CloseFile();
    EXPECT_TRUE(decoder.FileStreamInfo().Streams.isEmpty());
}
} // namespace
