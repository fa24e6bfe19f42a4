#include "platform/FFDecoder.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {
TEST(FFDecoder, NamesAreFilesNeverProtocolsOrOptions) {
    QTemporaryDir dir;
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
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
    Fixtures::WriteBytes(playlist, "#EXTM3U\n#EXTINF:1,\nfile:" +
                                       (dir.path() + QStringLiteral("/a:b.mp4")).toUtf8() + "\n");
    EXPECT_FALSE(decoder.LoadFile(playlist));
}

TEST(FFDecoder, CoverArtIsNotVideoAndPicturesOpenAsImage2) {
    QTemporaryDir dir;
    const QString cover = dir.path() + QStringLiteral("/cover.jpg");
    const QString song = dir.path() + QStringLiteral("/song.mp3");
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x64:duration=1", "-frames:v", "1", "file:" + cover}));
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", "file:" + cover,
                                     "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v",
                                     "attached_pic", "file:" + song}));
    FFDecoder decoder;
    ASSERT_TRUE(decoder.LoadAVLib(QString()));
    ASSERT_TRUE(decoder.LoadFile(song));
    EXPECT_EQ(decoder.VideoStreamCount(), 0);
    EXPECT_FALSE(decoder.IsVideoStream(1));
    EXPECT_GT(decoder.FileStreamInfo().Duration, 0);

    ASSERT_TRUE(decoder.LoadFile(cover));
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
} // namespace
