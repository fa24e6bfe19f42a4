#include "profiles/Catalogue.h"
#include "profiles/OptionBuilder.h"

#include <gtest/gtest.h>

namespace {
int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// Box choices by their entry texts, starting from the first start's positions (container
// "AVI", encoders "MPEG4" and "MP3", audio bit rate "128", everything else "Original").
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
    QString Video(const SourceFacts& source = {}) const {
        return BuildVideoOptions(SnapshotFromPositions(m_boxes, m_effects, m_custom), source);
    }
    const SettingPositions& Positions() const { return m_boxes; }
    QString Audio(const SourceFacts& source = {}) const {
        return BuildAudioOptions(SnapshotFromPositions(m_boxes, m_effects, m_custom), source);
    }

private:
    SettingPositions m_boxes;
    EffectSettings m_effects;
    QString m_custom = Catalogue::DefaultCustomFrameSize();
};

// A probed source: 720p at 25 fps with a video rate and sound of the given kind.
SourceFacts Source(qint64 videoBitRate, int channels = 2, int hz = 48000, int width = 1280,
                   int height = 720) {
    SourceFacts source;
    source.known = true;
    source.hasVideo = true;
    source.videoBitRate = videoBitRate;
    source.frameRateNum = 25;
    source.frameRateDen = 1;
    source.width = width;
    source.height = height;
    source.hasAudio = channels > 0;
    source.audioChannels = channels;
    source.audioSampleRate = hz;
    source.audioBitRates = 128000;
    source.containerBitRate = videoBitRate + source.audioBitRates;
    return source;
}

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
    // Of a source nothing is known about, "Original" keeps the look with a quality setting
    // where the encoder's own rate would be low.
    EXPECT_EQ(Settings().Video(), "-b:a 128k -q:v 3 -c:a libmp3lame -c:v mpeg4 -sn ");
    EXPECT_EQ(Settings().Container("WebM").Video(),
              "-b:a 128k -crf 10 -b:v 20000k -f webm  -c:a libvorbis -c:v libvpx -sn ");
    // DivX keeps the source's frame rate.
    EXPECT_EQ(Settings().VideoEncoder("DivX").Video(),
              "-b:a 128k -q:v 3 -c:a libmp3lame -c:v mpeg4 -tag:v DIVX -vstrict unofficial -sn ");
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
              "-b:a 128k -q:v 3 -ac 1 -ar 8000 -r 10 -c:a libmp3lame -c:v mpeg4 -sn ");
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
        {"AVI", "DivX", " -c:v mpeg4 -tag:v DIVX -vstrict unofficial"},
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
              "-target ntsc-vcd -b:a 128k -c:a mp2 -c:v mpeg2video -sn ");
    EXPECT_EQ(Settings().Container("VOB").Video(),
              "-target ntsc-dvd -b:a 128k -c:a mp2 -c:v mpeg2video -sn ");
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
        {"AVI", "-b:a 128k -c:a libmp3lame -sn "},
        {"MP4", "-b:a 128k -c:a aac -astrict experimental -sn "},
    };
    for (const Case& c : cases) {
        // A stored position that the refilled list lacks selects nothing.
        const QString text = Settings().Container(c.container).VideoEncoderPosition(7).Video();
        EXPECT_TRUE(text.endsWith(QLatin1String(c.ending))) << qPrintable(text);
    }
    EXPECT_EQ(Settings().Container("MPG").VideoEncoderPosition(-1).AudioEncoderPosition(4).Video(),
              "-target ntsc-vcd -b:a 128k -sn ");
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

    // Clockwise by 90, 180 and 270 degrees.
    const char* rotations[] = {"transpose=1", "transpose=1,transpose=1", "transpose=2"};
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
    EXPECT_EQ(Settings().Audio(), "-b:a 128k -c:a libmp3lame -vn");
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
    EXPECT_EQ(Settings().AudioFormat("OGG").AudioBitrate("32").Audio(),
              "-b:a 48k -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").Channel("Mono").AudioBitrate("32").Audio(),
              "-b:a 32k -ac 1 -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").SampleRate("22050").AudioBitrate("32").Audio(),
              "-b:a 32k -ar 22050 -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("OGG").AudioBitrate("64").Audio(),
              "-b:a 64k -c:a libvorbis -vn");
    EXPECT_EQ(Settings().AudioFormat("WMA").AudioBitrate("32").Audio(), "-b:a 32k -c:a wmav2 -vn");
    // The video settings and the video's audio encoder play no part.
    EXPECT_EQ(HdAvi().Effects(Rotation(0)).AudioFormat("MP3").Audio(),
              "-b:a 192k -ac 2 -ar 48000 -c:a libmp3lame -vn");
}

// A copy keeps the first audio stream as it is, whatever the sound boxes say, and names its
// file after the stream's codec.
TEST(AudioOptions, OriginalCopiesTheFirstStream) {
    SourceFacts surround = Source(2000000, 6, 22050);
    surround.firstAudioCodec = QStringLiteral("ac3");
    const Settings copy = Settings()
                              .AudioFormat("Original (copy)")
                              .Channel("Mono")
                              .SampleRate("8000")
                              .AudioBitrate("32");
    for (const SourceFacts& source : {SourceFacts(), surround})
        EXPECT_EQ(copy.Audio(source), "-map 0:a:0 -c:a copy -vn -sn");
    SettingPositions copied;
    copied.audioFormat = Catalogue::CopyAudioFormat;
    const ConversionSnapshot snapshot = SnapshotFromPositions(copied);
    EXPECT_TRUE(CopiesAudio(snapshot));
    EXPECT_EQ(ExtractionExtension(snapshot, surround), ".ac3");
    EXPECT_EQ(ExtractionExtension(snapshot, {}), ".mka"); // a source nobody probed

    // The encoding formats keep one extension for every source.
    for (int format = 0; format < Catalogue::CopyAudioFormat; ++format) {
        SettingPositions boxes;
        boxes.audioFormat = format;
        const ConversionSnapshot encoded = SnapshotFromPositions(boxes);
        EXPECT_FALSE(CopiesAudio(encoded));
        EXPECT_EQ(ExtractionExtension(encoded, surround), Catalogue::AudioFormatExtension(format));
        EXPECT_FALSE(BuildAudioOptions(encoded, surround).contains("copy"));
    }
}

// "Original" video bit rate keeps the source's rate where the encoder's own default would
// be low; H.264, H.265 and the disc standards keep their own (the first two under a ceiling,
// see below).
TEST(SourceFittedOptions, OriginalVideoBitRate) {
    SourceFacts streamless = Source(0);
    streamless.containerBitRate = 2000000; // the container's rate less the sound's
    struct Case {
        const char* container;
        const char* encoder;
        SourceFacts source;
        const char* rate; // the video rate option, empty: none
    };
    const Case cases[] = {
        {"AVI", "MPEG4", Source(1880000), "-b:v 1880k"},
        {"AVI", "DivX", Source(1880000), "-b:v 1880k"},
        {"AVI", "xVid", Source(3000400), "-b:v 3000k"},
        {"WebM", "VP8", Source(6600000), "-b:v 6600k"},
        {"WMV", "WMV", Source(999), "-b:v 1k"},
        {"MKV", "MPEG4", streamless, "-b:v 1872k"},
        {"MP4", "MPEG4", Source(0, 0), "-q:v 3"},
        {"AVI", "H.264", Source(1880000), ""},
        {"MKV", "H.265", Source(1880000), ""},
        {"VOB", "MPEG2", Source(1880000), ""},
        {"MPG", "MPEG2", Source(1880000), ""},
    };
    for (const Case& c : cases) {
        const QString text =
            Settings().Container(c.container).VideoEncoder(c.encoder).Video(c.source);
        SCOPED_TRACE(std::string(c.container) + " " + c.encoder + ": " + qPrintable(text));
        EXPECT_EQ(text.count("-b:v"), QByteArray(c.rate).startsWith("-b:v") ? 1 : 0);
        EXPECT_EQ(text.contains(" -q:v "), QByteArray(c.rate).startsWith("-q:v"));
        if (*c.rate) {
            EXPECT_TRUE(text.contains(QLatin1Char(' ') + QLatin1String(c.rate) + QLatin1Char(' ')));
        }
    }
    // A chosen rate wins over the source's.
    EXPECT_TRUE(Settings()
                    .VideoBitrate("2000")
                    .Video(Source(1880000))
                    .startsWith("-b:a 128k -b:v 2000k -c:a"));
}

// x264 and x265 keep their quality default under "Original", but never spend more than the
// source's video rate: a detailed 1 Mbit/s source would otherwise come out near 1.4 Mbit/s.
// The cap is the video's alone, and its buffer half a second of it, so that a file of a few
// seconds, which the buffer's first fill makes up much of, stays near the rate as well.
TEST(SourceFittedOptions, OriginalCapsH264AndH265AtTheSourceRate) {
    SourceFacts streamless = Source(0);
    streamless.containerBitRate = 1128000; // the container's rate less the sound's
    struct Case {
        const char* container;
        const char* encoder; // nullptr: the container's own codec
        const char* bitrate; // the video bit rate box
        SourceFacts source;
        const char* cap; // the text that precedes " -c:a", empty: no ceiling at all
    };
    const Case cases[] = {
        {"MP4", "H.264", "Original", Source(1000000), "-b:a 128k -maxrate:v 1000k -bufsize:v 500k"},
        {"AVI", "H.264", "Original", Source(1880400), "-b:a 128k -maxrate:v 1880k -bufsize:v 940k"},
        {"MKV", "H.265", "Original", Source(2500000),
         "-b:a 128k -maxrate:v 2500k -bufsize:v 1250k"},
        {"TS", "H.265", "Original", Source(999), "-b:a 128k -maxrate:v 1k -bufsize:v 1k"},
        {"MKV", nullptr, "Original", Source(1000000), "-b:a 128k -maxrate:v 1000k -bufsize:v 500k"},
        {"MOV", "H.264", "Original", streamless, "-b:a 128k -maxrate:v 1000k -bufsize:v 500k"},
        // Nothing known of the source's rate: the quality default alone.
        {"MP4", "H.264", "Original", Source(0), ""},
        {"MKV", "H.265", "Original", SourceFacts(), ""},
        // A chosen rate is the rate; other encoders take the source's rate itself.
        {"MP4", "H.264", "2000", Source(1000000), ""},
        {"AVI", "MPEG4", "Original", Source(1000000), ""},
    };
    for (const Case& c : cases) {
        Settings settings = Settings().Container(c.container).VideoBitrate(c.bitrate);
        if (c.encoder)
            settings.VideoEncoder(c.encoder);
        else
            settings.VideoEncoderPosition(7); // a position the list lacks selects nothing
        const QString text = settings.Video(c.source);
        SCOPED_TRACE(std::string(c.container) + " " + (c.encoder ? c.encoder : "-") + ": " +
                     qPrintable(text));
        if (*c.cap) {
            EXPECT_TRUE(text.startsWith(QLatin1String(c.cap) + " -c:a"));
            EXPECT_EQ(text.count(" -maxrate"), 1);
            EXPECT_EQ(text.count(" -bufsize"), 1);
        } else {
            EXPECT_FALSE(text.contains("-maxrate"));
            EXPECT_FALSE(text.contains("-bufsize"));
        }
    }
}

// The sound as the encoder can take it: a downmix where it takes fewer channels, the
// nearest sample rate and bit rate it accepts, and the values used in the text.
TEST(SourceFittedOptions, SoundTheEncoderCanTake) {
    struct Case {
        const char* container; // empty: an extraction to `format`
        const char* audio;
        const char* format;
        int channels;
        int hz;
        const char* channel;
        const char* sampleRate;
        const char* bitrate;
        const char* expected; // the audio fragments, in order
    };
    const Case cases[] = {
        // 5.1 sources with "Original" channels.
        {"WMV", "WMA", "", 6, 48000, "Original", "Original", "128", "-b:a 128k -ac 2"},
        {"AVI", "MP3", "", 6, 48000, "Original", "Original", "320", "-b:a 320k -ac 2"},
        {"MPG", "MP2", "", 6, 48000, "Original", "Original", "32", "-b:a 32k -ac 2"},
        {"WebM", "OGG", "", 6, 48000, "Original", "Original", "32", "-b:a 96k"},
        {"VOB", "AC3", "", 6, 48000, "Original", "Original", "32", "-b:a 56k"},
        {"MP4", "AAC", "", 6, 48000, "Original", "Original", "32", "-b:a 32k"},
        {"", "", "WMA", 6, 48000, "Original", "Original", "32", "-b:a 32k -ac 2"},
        {"", "", "OGG", 6, 48000, "Original", "Original", "32", "-b:a 96k"},
        {"", "", "FLAC", 6, 48000, "Original", "Original", "32", "-b:a 32k"},
        // A chosen channel count is what the encoder gets.
        {"WebM", "OGG", "", 6, 48000, "Stereo", "Original", "32", "-b:a 48k -ac 2"},
        {"", "", "OGG", 1, 44100, "Original", "Original", "32", "-b:a 32k"},
        {"", "", "OGG", 2, 22050, "Mono", "Original", "384", "-b:a 80k -ac 1"},
        // Sample rates the encoder does not take are raised to the nearest it does.
        {"AVI", "AC3", "", 2, 48000, "Original", "8000", "128", "-b:a 128k -ar 32000"},
        {"AVI", "AC3", "", 2, 48000, "Original", "22050", "128", "-b:a 128k -ar 32000"},
        {"AVI", "AC3", "", 2, 22050, "Original", "Original", "128", "-b:a 128k -ar 32000"},
        {"MPG", "MP2", "", 2, 48000, "Original", "11025", "384", "-b:a 160k -ar 16000"},
        {"MPG", "MP2", "", 2, 48000, "Original", "44100", "40", "-b:a 48k -ar 44100"},
        {"", "", "MP3", 2, 8000, "Original", "Original", "384", "-b:a 384k"},
        {"", "", "WAV", 8, 96000, "Original", "Original", "384", "-b:a 384k"},
    };
    for (const Case& c : cases) {
        SourceFacts source = Source(1000000, c.channels, c.hz);
        Settings settings;
        if (*c.container)
            settings.Container(c.container).AudioEncoder(c.audio);
        else
            settings.AudioFormat(c.format);
        settings.Channel(c.channel).SampleRate(c.sampleRate).AudioBitrate(c.bitrate);
        const QString text = *c.container ? settings.Video(source) : settings.Audio(source);
        SCOPED_TRACE(std::string(c.container) + c.audio + c.format + " " +
                     std::to_string(c.channels) + "ch " + std::to_string(c.hz) + ": " +
                     qPrintable(text));
        // Everything of the sound before the codec, without the video's fragments.
        QStringList sound;
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i + 1 < words.size(); ++i)
            if (words[i] == "-b:a" || words[i] == "-ac" || words[i] == "-ar")
                sound << words[i] << words[i + 1];
        EXPECT_EQ(sound.join(QLatin1Char(' ')), QLatin1String(c.expected));
    }
}

// Encoders that take only even sides get them, from an odd source or an odd custom size.
TEST(SourceFittedOptions, OddSizesForEvenOnlyEncoders) {
    const SourceFacts odd = Source(1000000, 2, 48000, 161, 121);
    const QString even = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    struct Case {
        const char* container;
        const char* encoder;
        bool evenOnly;
    };
    const Case cases[] = {
        {"MP4", "H.264", true}, {"MKV", "H.265", true},  {"WMV", "WMV", true},
        {"AVI", "xVid", true},  {"AVI", "MPEG4", false}, {"AVI", "DivX", false},
        {"WebM", "VP8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.encoder);
        Settings settings = Settings().Container(c.container).VideoEncoder(c.encoder);
        EXPECT_EQ(settings.Video(odd).contains(even), c.evenOnly);
        EXPECT_FALSE(settings.Video(Source(1000000)).contains(even));
        // After the effects, so the rounding sees the picture as it is then.
        EXPECT_EQ(settings.Effects(Rotation(0)).Video(odd).contains("transpose=1," + even),
                  c.evenOnly);
        EXPECT_TRUE(settings.CustomFrameSize("1001x501")
                        .Video(odd)
                        .contains(c.evenOnly ? "scale=1000:500\"" : "scale=1001:501\""));
    }
}

// Keeping every track leaves the subtitles on; the rest of the text stays as it was.
TEST(VideoOptions, KeepingEveryTrackLeavesTheSubtitlesOn) {
    for (const char* container : {"AVI", "MKV", "WebM"}) {
        ConversionSnapshot snapshot =
            SnapshotFromPositions(Settings().Container(container).Positions());
        const QString usual = BuildVideoOptions(snapshot);
        snapshot.keepTracks = true;
        const QString keeping = BuildVideoOptions(snapshot);
        EXPECT_TRUE(usual.endsWith(QStringLiteral(" -sn "))) << container;
        EXPECT_EQ(keeping + QStringLiteral(" -sn "), usual) << container;
    }
}
