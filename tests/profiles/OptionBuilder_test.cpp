#include "profiles/Catalogue.h"
#include "profiles/OptionBuilder.h"

#include <gtest/gtest.h>

namespace {
int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// Box choices by their entry texts, starting from the first start's positions (container
// "AVI", encoders "MPEG4" and "MP3", audio bit rate "32", everything else "Original").
class Settings {
public:
    Settings& Container(const char* name) {
        m_boxes.videoFormat = At(Catalogue::VideoFormats(), name);
        m_boxes.videoEncoder = 0; // the refill selects the first entries
        m_boxes.audioEncoder = 0;
        return *this;
    }
    Settings& VideoEncoder(const char* name) {
        m_boxes.videoEncoder = At(Catalogue::EncoderLists(m_boxes.videoFormat).video, name);
        return *this;
    }
    Settings& AudioEncoder(const char* name) {
        m_boxes.audioEncoder = At(Catalogue::EncoderLists(m_boxes.videoFormat).audio, name);
        return *this;
    }
    Settings& VideoEncoderPosition(int position) {
        m_boxes.videoEncoder = position;
        return *this;
    }
    Settings& AudioEncoderPosition(int position) {
        m_boxes.audioEncoder = position;
        return *this;
    }
    Settings& FrameSize(const char* size) {
        m_boxes.frameSize = At(Catalogue::VideoFrameSizes(), size);
        return *this;
    }
    Settings& CustomFrameSize(const char* size) {
        m_custom = QLatin1String(size);
        m_boxes.frameSize = Catalogue::CustomFrameSizePosition;
        return *this;
    }
    Settings& Aspect(const char* aspect) {
        m_boxes.aspect = At(Catalogue::VideoAspects(), aspect);
        return *this;
    }
    Settings& FrameRate(const char* rate) {
        m_boxes.frameRate = At(Catalogue::VideoFrameRates(), rate);
        return *this;
    }
    Settings& VideoBitrate(const char* rate) {
        m_boxes.videoBitrate = At(Catalogue::VideoBitrates(), rate);
        return *this;
    }
    Settings& SampleRate(const char* rate) {
        m_boxes.sampleRate = At(Catalogue::AudioSampleRates(), rate);
        return *this;
    }
    Settings& Channel(const char* channel) {
        m_boxes.channel = At(Catalogue::AudioChannels(), channel);
        return *this;
    }
    Settings& AudioBitrate(const char* rate) {
        m_boxes.audioBitrate = At(Catalogue::AudioBitrates(), rate);
        return *this;
    }
    Settings& AudioFormat(const char* format) {
        m_boxes.audioFormat = At(Catalogue::AudioFormats(), format);
        return *this;
    }
    Settings& Effects(const EffectSettings& effects) {
        m_effects = effects;
        return *this;
    }
    QString Video() const {
        return BuildVideoOptions(SnapshotFromPositions(m_boxes, m_effects, m_custom));
    }
    QString Audio() const {
        return BuildAudioOptions(SnapshotFromPositions(m_boxes, m_effects, m_custom));
    }

private:
    SettingPositions m_boxes;
    EffectSettings m_effects;
    QString m_custom = Catalogue::DefaultCustomFrameSize();
};

EffectSettings Rotation(int degrees) {
    EffectSettings effects;
    effects.rotate = true;
    effects.degrees = degrees;
    return effects;
}

Settings HdAvi() {
    return Settings()
        .Container("AVI")
        .VideoEncoder("H.264")
        .AudioEncoder("AC3")
        .VideoBitrate("10000")
        .AudioBitrate("192")
        .Channel("Stereo")
        .SampleRate("48000")
        .FrameSize("1920x1080");
}
} // namespace

TEST(VideoOptions, WorkedExamples) {
    EXPECT_EQ(Settings().Video(), "-b:a 32k -c:a libmp3lame -c:v mpeg4 -sn ");
    EXPECT_EQ(Settings().Container("WebM").AudioBitrate("128").Video(),
              "-b:a 128k -f webm  -c:a libvorbis -c:v libvpx -sn ");
    EXPECT_EQ(Settings().VideoEncoder("DivX").AudioBitrate("128").Video(),
              "-b:a 128k -c:a libmp3lame -c:v mpeg4 -tag:v DIVX -vstrict unofficial "
              "-r 15000/1001 -sn ");
    EXPECT_EQ(HdAvi().Video(), "-b:a 192k -b:v 10000k -ac 2 -ar 48000 -c:a ac3 -c:v libx264 "
                               "-threads 8 -pix_fmt yuv420p -vf \"scale=1920:1080\"  -sn ");
    // ffmpeg honours only the last -vf of a stream: the rotation leads the one chain.
    EffectSettings flipAndTurn = Rotation(0);
    flipAndTurn.vFlip = true;
    EXPECT_EQ(HdAvi().Effects(flipAndTurn).Video(),
              "-b:a 192k -b:v 10000k -ac 2 -ar 48000 -c:a ac3 -c:v libx264 -threads 8 "
              "-pix_fmt yuv420p -vf \"transpose=1,scale=1920:1080,vflip\"  -sn ");
}

TEST(VideoOptions, FragmentsOfEachBox) {
    EXPECT_TRUE(Settings().VideoBitrate("2000").AudioBitrate("128").Video().startsWith(
        "-b:a 128k -b:v 2000k "));
    const QString divx25 = Settings().VideoEncoder("DivX").FrameRate("25").Video();
    EXPECT_TRUE(divx25.contains(" -r 25 "));
    EXPECT_FALSE(divx25.contains("15000/1001"));
    EXPECT_TRUE(Settings().Aspect("37:20").Video().contains(" -aspect 37:20 "));
    EXPECT_EQ(Settings().Channel("Mono").SampleRate("8000").FrameRate("10").Video(),
              "-b:a 32k -ac 1 -ar 8000 -r 10 -c:a libmp3lame -c:v mpeg4 -sn ");
    // H.264 carries its own thread count whatever the CPU page says.
    EXPECT_TRUE(
        Settings().VideoEncoder("H.264").Video().contains(" -c:v libx264 -threads 8 -pix_fmt"));

    const Settings repeated = HdAvi().Effects(Rotation(1));
    EXPECT_EQ(repeated.Video(), repeated.Video());
}

TEST(VideoOptions, CodecFragmentForEveryContainerAndEncoder) {
    struct Case {
        const char* container;
        const char* encoder;
        const char* fragment; // what directly precedes " -sn "
    };
    const Case cases[] = {
        {"AVI", "MPEG4", " -c:v mpeg4"},
        {"AVI", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"AVI", "DivX", " -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001"},
        {"AVI", "xVid", " -c:v libxvid"},
        {"M4V", "MPEG4", " -c:v mpeg4"},
        {"M4V", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"MKV", "MPEG4", " -c:v mpeg4"},
        {"MKV", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"MKV", "H.265", " -c:v libx265"},
        {"MKV", "xVid", " -c:v libxvid"},
        {"MOV", "MPEG4", " -c:v mpeg4"},
        {"MOV", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"MOV", "H.265", " -c:v libx265"},
        {"MP4", "MPEG4", " -c:v mpeg4"},
        {"MP4", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"MP4", "H.265", " -c:v libx265"},
        {"MPG", "MPEG2", " -c:v mpeg2video"},
        {"TS", "H.264", " -c:v libx264 -threads 8 -pix_fmt yuv420p"},
        {"TS", "H.265", " -c:v libx265"},
        {"VOB", "MPEG2", " -c:v mpeg2video"},
        {"WebM", "VP8", " -c:v libvpx"},
        {"WMV", "WMV", " -c:v wmv2"},
    };
    int covered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.encoder);
        const QString text = Settings().Container(c.container).VideoEncoder(c.encoder).Video();
        EXPECT_TRUE(text.endsWith(QLatin1String(c.fragment) + " -sn ")) << qPrintable(text);
        EXPECT_EQ(text.count(" -c:v "), 1);
        ++covered;
    }
    int entries = 0;
    for (int container = 0; container < Catalogue::VideoFormats().size(); ++container)
        entries += Catalogue::EncoderLists(container).video.size();
    EXPECT_EQ(covered, entries);

    // A disc container's target leads the text, so the explicit choices after it win.
    EXPECT_EQ(Settings().Container("MPG").Video(),
              "-target ntsc-vcd -b:a 32k -c:a mp2 -c:v mpeg2video -sn ");
    EXPECT_EQ(Settings().Container("VOB").Video(),
              "-target ntsc-dvd -b:a 32k -c:a mp2 -c:v mpeg2video -sn ");
}

TEST(VideoOptions, EncoderBoxWithoutSelection) {
    struct Case {
        const char* container;
        const char* ending;
    };
    const Case cases[] = {
        {"MKV", " -c:a libmp3lame -c:v libx264 -sn "},
        {"WMV", " -c:a wmav2 -c:v wmv2 -sn "},
        {"WebM", " -c:a libvorbis -c:v libvpx -sn "},
        {"AVI", "-b:a 32k -c:a libmp3lame -sn "},
        {"MP4", "-b:a 32k -c:a aac -astrict experimental -sn "},
    };
    for (const Case& c : cases) {
        // A stored position that the refilled list lacks selects nothing.
        const QString text = Settings().Container(c.container).VideoEncoderPosition(7).Video();
        EXPECT_TRUE(text.endsWith(QLatin1String(c.ending))) << qPrintable(text);
    }
    EXPECT_EQ(Settings().Container("MPG").VideoEncoderPosition(-1).AudioEncoderPosition(4).Video(),
              "-target ntsc-vcd -b:a 32k -sn ");
}

TEST(VideoOptions, AudioCodecByEncoderText) {
    struct Case {
        const char* container;
        const char* encoder;
        const char* fragment;
    };
    const Case cases[] = {
        {"AVI", "MP3", " -c:a libmp3lame"},
        {"AVI", "AC3", " -c:a ac3"},
        {"MP4", "AAC", " -c:a aac -astrict experimental"},
        {"MPG", "MP2", " -c:a mp2"},
        {"WMV", "WMA", " -c:a wmav2"},
        {"WebM", "OGG", " -c:a libvorbis"}, // from the container, not from "OGG"
    };
    for (const Case& c : cases) {
        const QString text = Settings().Container(c.container).AudioEncoder(c.encoder).Video();
        EXPECT_TRUE(text.contains(QLatin1String(c.fragment) + " -c:v ")) << qPrintable(text);
        EXPECT_EQ(text.count(" -c:a "), 1) << qPrintable(text);
    }
}

TEST(VideoOptions, EffectChainOrderAndRotation) {
    EffectSettings flips;
    flips.vFlip = true;
    flips.negate = true;
    EXPECT_TRUE(Settings().Effects(flips).Video().endsWith(" -vf \"vflip,negate\"  -sn "));

    EffectSettings all;
    all.vFlip = all.hFlip = all.negate = all.deinterlace = true;
    EXPECT_TRUE(
        Settings().Effects(all).Video().endsWith(" -vf \"vflip,hflip,yadif,negate\"  -sn "));

    const char* rotations[] = {"transpose=1", "transpose=1,transpose=1", "transpose=0"};
    for (int degrees = 0; degrees < 3; ++degrees) {
        const QString filter = QLatin1String(rotations[degrees]);
        // Alone, the rotation is the one -vf option.
        const QString alone = Settings().Effects(Rotation(degrees)).Video();
        EXPECT_TRUE(alone.endsWith(" -vf \"" + filter + "\" -sn ")) << qPrintable(alone);
        // With a frame size or other effects it leads their chain.
        EffectSettings withSize = Rotation(degrees);
        withSize.hFlip = true;
        const QString chained = Settings().FrameSize("1280x720").Effects(withSize).Video();
        EXPECT_TRUE(chained.endsWith(" -vf \"" + filter + ",scale=1280:720,hflip\"  -sn "))
            << qPrintable(chained);
        EXPECT_EQ(chained.count("-vf"), 1);
    }

    // The angle is kept while rotation is off and then adds nothing.
    EffectSettings off = Rotation(2);
    off.rotate = false;
    EXPECT_EQ(Settings().Effects(off).Video(), Settings().Video());
}

TEST(VideoOptions, CustomFrameSizes) {
    EXPECT_TRUE(
        Settings().CustomFrameSize("1000x500").Video().endsWith(" -vf \"scale=1000:500\"  -sn "));
    // A size typed with an empty width reaches the filter as typed.
    EXPECT_TRUE(Settings().CustomFrameSize("x500").Video().endsWith(" -vf \"scale=:500\"  -sn "));
    EXPECT_TRUE(Settings().CustomFrameSize("1000X500").Video().contains("scale=1000:500"));
}

TEST(VideoOptions, DiscTargetsLetChosenSizeAndBitRateWin) {
    // Within the DVD's own limits the text is the plain one, the target first.
    EXPECT_EQ(Settings()
                  .Container("VOB")
                  .FrameSize("720x480")
                  .VideoBitrate("5000")
                  .FrameRate("30")
                  .SampleRate("44100")
                  .AudioBitrate("256")
                  .Channel("Stereo")
                  .Video(),
              "-target ntsc-dvd -b:a 256k -b:v 5000k -ac 2 -ar 44100 -r 30 -c:a mp2 "
              "-c:v mpeg2video -vf \"scale=720:480\"  -sn ");
    EXPECT_FALSE(Settings().Container("VOB").VideoBitrate("9000").Video().contains("maxrate"));

    // A size the standard does not have is restated after the target; a bit rate outside
    // its limits lifts them.
    EXPECT_EQ(Settings()
                  .Container("MPG")
                  .FrameSize("1920x1080")
                  .VideoBitrate("10000")
                  .SampleRate("44100")
                  .AudioBitrate("128")
                  .Channel("Stereo")
                  .Video(),
              "-target ntsc-vcd -b:a 128k -b:v 10000k -ac 2 -ar 44100 -c:a mp2 -s 1920x1080 "
              "-maxrate:v 0 -minrate:v 0 -bufsize:v 0 -muxrate 0 -c:v mpeg2video "
              "-vf \"scale=1920:1080\"  -sn ");
    EXPECT_TRUE(Settings().Container("MPG").VideoBitrate("256").Video().contains(
        " -maxrate:v 0 -minrate:v 0 -bufsize:v 0 -muxrate 0 -c:v mpeg2video"));
    EXPECT_TRUE(Settings().Container("VOB").VideoBitrate("10000").Video().contains(
        " -maxrate:v 0 -minrate:v 0 -bufsize:v 0 -muxrate 0 -c:v mpeg2video"));
    EXPECT_TRUE(Settings()
                    .Container("VOB")
                    .FrameSize("1280x720")
                    .Video()
                    .contains(" -c:a mp2 -s 1280x720 -c:v mpeg2video"));
    // Other containers get neither.
    const QString mp4 =
        Settings().Container("MP4").FrameSize("1280x720").VideoBitrate("50000").Video();
    EXPECT_FALSE(mp4.contains(" -s "));
    EXPECT_FALSE(mp4.contains("maxrate"));
}

TEST(AudioOptions, Examples) {
    EXPECT_EQ(Settings().Audio(), "-b:a 32k -c:a libmp3lame -vn");
    EXPECT_EQ(Settings()
                  .AudioFormat("FLAC")
                  .Channel("Stereo")
                  .SampleRate("48000")
                  .AudioBitrate("128")
                  .Audio(),
              "-b:a 128k -ac 2 -ar 48000 -c:a flac -vn");
    EXPECT_EQ(Settings().AudioFormat("WAV").Channel("Mono").AudioBitrate("64").Audio(),
              "-b:a 64k -ac 1 -vn");
    // Vorbis cannot encode stereo at 44.1 kHz and above below 48k: the rate is raised there.
    EXPECT_EQ(Settings().AudioFormat("OGG").Audio(), "-b:a 48k -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").Channel("Mono").Audio(),
              "-b:a 32k -ac 1 -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").SampleRate("22050").Audio(),
              "-b:a 32k -ar 22050 -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").AudioBitrate("64").Audio(),
              "-b:a 64k -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("WMA").Audio(), "-b:a 32k -c:a wmav2 -vn");
    // The video settings and the video's audio encoder play no part.
    EXPECT_EQ(HdAvi().Effects(Rotation(0)).AudioFormat("MP3").Audio(),
              "-b:a 192k -ac 2 -ar 48000 -c:a libmp3lame -vn");
}
