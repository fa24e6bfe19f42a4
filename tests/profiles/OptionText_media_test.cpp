// Every option text the builders give for the catalogue and the profiles, converted with the
// installed ffmpeg and read back with ffprobe: the output must open and carry what was chosen.

#include "common/OptionText.h"
#include "filelist/RowBuilder.h"
#include "platform/FFDecoder.h"
#include "profiles/Catalogue.h"
#include "profiles/EncoderLimits.h"
#include "profiles/OptionBuilder.h"
#include "profiles/Profiles.h"
#include "support/Fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <list>
#include <memory>

namespace {
// Length in seconds of every generated clip: it goes to Fixtures::MakeClip for the suite's shared
// source and sets the duration of both lavfi inputs in MakeSource.
constexpr double ClipSeconds = 0.2;
// Budget for a whole batch in RunAll, ten minutes counted from RunAll's start. Once it is passed,
// the test fails and the processes still running are dropped.
constexpr int RunTimeoutMs = 600000;
// How long RunAll blocks on the oldest running process each round before it sweeps the whole list
// for ended ones.
constexpr int PollMs = 20;

// What ffprobe reports for the codec each entry stands for.
const char* VideoCodecOf(const QString& encoder) {
    // Maps catalogue entry texts to ffprobe's codec_name. DivX and xVid report "mpeg4" like MPEG4,
    // so Check cannot tell these three apart, only that an MPEG-4 Part 2 stream came out.
    static const std::pair<const char*, const char*> table[] = {
        {"MPEG4", "mpeg4"}, {"H.264", "h264"},       {"H.265", "hevc"}, {"DivX", "mpeg4"},
        {"xVid", "mpeg4"},  {"MPEG2", "mpeg2video"}, {"VP8", "vp8"},    {"WMV", "wmv2"}};
    for (const auto& [entry, codec] : table)
        if (encoder == QLatin1String(entry))
            return codec;
    // An entry missing from the table gives nullptr. QLatin1String turns that into an empty
    // string, which Expected reads as "no video stream", so such a job would fail in Check.
    return nullptr;
}

// "OGG" is checked as "vorbis", the codec inside the file. Unknown entries give nullptr and an
// empty expected codec, which only matches an output without an audio stream.
const char* AudioCodecOf(const QString& encoder) {
    static const std::pair<const char*, const char*> table[] = {
        {"MP3", "mp3"}, {"AC3", "ac3"},    {"AAC", "aac"},
        {"MP2", "mp2"}, {"OGG", "vorbis"}, {"WMA", "wmav2"}};
    for (const auto& [entry, codec] : table)
        if (encoder == QLatin1String(entry))
            return codec;
    return nullptr;
}

// By the position of the extraction format list.
const char* const ExtractedCodecs[] = {"mp3", "pcm_s16le", "vorbis", "flac", "wmav2"};

// Everything Check compares an output against. A zero or empty field skips that comparison, except
// the two codecs, which are always compared.
struct Expected {
    QString videoCodec; // empty: no video stream at all
    QString audioCodec;
    int width = 0; // 0: not chosen
    int height = 0;
    // Compared with ffprobe's r_frame_rate within 0.01, so 30000/1001 would not pass for 30.
    double frameRate = 0; // 0: not chosen
    int sampleRate = 0;
    int channels = 0;
    // Lower bound in kbit/s on the measured video rate. Of these tests, only
    // OriginalKeepsTheSourceRate sets it.
    double minVideoKbps = 0; // 0: not checked
    // Upper bound on the output's channel count, set from EncoderLimits in EncoderCorners where
    // the encoder may downmix.
    int maxChannels = 0;     // 0: not checked
};

// One ffmpeg run. name, source, options, extension and expected are filled by the tests; output
// and log are set by ConvertAndCheck before RunAll starts the process.
struct Job {
    QString name;
    QString source; // empty: the suite's clip
    QString options;
    QString extension;
    Expected expected;
    QString output;
    QString log;
};

double Rate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() == 2 && parts.at(1).toDouble() != 0)
        return parts.at(0).toDouble() / parts.at(1).toDouble();
    return text.toDouble();
}

// What a video conversion with these settings must give, derived from the entries chosen.
Expected ExpectedFor(const ConversionSnapshot& s) {
    Expected e;
    e.videoCodec = QLatin1String(VideoCodecOf(s.videoEncoder.text));
    e.audioCodec = QLatin1String(AudioCodecOf(s.audioEncoder.text));
    // Position 0 of a box leaves its value unchecked; any other entry is read from its text. For
    // example "1280x720" splits at 'x' into width 1280 and height 720.
    if (s.frameSize.position > 0) {
        const QStringList sides = s.frameSize.text.split(QLatin1Char('x'));
        e.width = sides.value(0).toInt();
        e.height = sides.value(1).toInt();
    }
    if (s.frameRate.position > 0)
        e.frameRate = s.frameRate.text.toDouble();
    if (s.sampleRate.position > 0)
        e.sampleRate = s.sampleRate.text.toInt();
    if (s.channel.position > 0)
        e.channels = s.channel.position; // "Mono" 1, "Stereo" 2
    return e;
}

// What the program's probe finds out about a file.
SourceFacts ProbeSource(const QString& path) {
    // The decoder loads the av library first if it is not loaded yet.
    FFDecoder decoder;
    if (!decoder.AVLibLoaded())
        decoder.LoadAVLib(QString());
    // A file the decoder cannot open yields default facts, the same as a source nobody probed.
    if (!decoder.LoadFile(path))
        return {};
    return ReadProbedFile(decoder, path, 0).source;
}

// Probes only a given source; jobs on the suite's own clip get default facts, so their options
// match those of the unit tests. The expectation comes from the snapshot alone.
Job VideoJob(const QString& name, const ConversionSnapshot& snapshot,
             const QString& source = QString()) {
    Job job;
    job.name = name;
    job.source = source;
    job.options =
        BuildVideoOptions(snapshot, source.isEmpty() ? SourceFacts() : ProbeSource(source));
    // The output's extension follows the container box, so ffmpeg picks the muxer from the file
    // name.
    job.extension = Catalogue::ContainerExtension(snapshot.videoFormat.position);
    job.expected = ExpectedFor(snapshot);
    return job;
}

// Shares one temporary directory and one source clip across all of the suite's tests.
// SetUpTestSuite creates both before the first test runs.
class OptionTextConverts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        s_source = s_dir->filePath(QStringLiteral("source.mp4"));
        ASSERT_TRUE(Fixtures::MakeClip(s_source, ClipSeconds));
    }
    // Deletes the temporary directory, with every output and log in it, after the last test of the
    // suite.
    static void TearDownTestSuite() { s_dir.reset(); }

    // Converts every job, a few at a time, and checks each output.
    void ConvertAndCheck(std::vector<Job>& jobs) {
        QElapsedTimer clock;
        clock.start();
        for (size_t i = 0; i < jobs.size(); ++i) {
            // Names each output after the current test and the job's index, so the tests' files
            // never collide in the shared directory.
            jobs[i].output = s_dir->filePath(
                QStringLiteral("%1-%2%3")
                    .arg(QLatin1String(
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .arg(i)
                    .arg(jobs[i].extension));
            // ffmpeg's stderr goes here, and Check adds it to the failure trace.
            jobs[i].log = jobs[i].output + QStringLiteral(".log");
        }
        // Every conversion finishes, or the batch times out, before any output is checked.
        RunAll(jobs);
        for (const Job& job : jobs)
            Check(job);
        std::printf("[          ] %zu conversions in %.1f s\n", jobs.size(),
                    static_cast<double>(clock.elapsed()) / 1000.0);
    }

private:
    static void RunAll(std::vector<Job>& jobs) {
        // At least two at once, even where idealThreadCount reports one or fails.
        const int parallel = qMax(2, QThread::idealThreadCount());
        // Owns the running processes; removing an entry destroys its QProcess.
        std::list<std::unique_ptr<QProcess>> running;
        size_t next = 0;
        QElapsedTimer clock;
        clock.start();
        // Each round fills the free slots, waits briefly on the oldest process, then sweeps out
        // every ended one, until no job is left to start and none runs.
        while (next < jobs.size() || !running.empty()) {
            while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
                const Job& job = jobs[next++];
                auto process = std::make_unique<QProcess>();
                process->setProgram(QStringLiteral("ffmpeg"));
                // -loglevel error keeps the log to errors, -y overwrites, and -nostdin stops
                // ffmpeg from reading the terminal. The "file:" prefix makes ffmpeg take each path
                // as a plain file. The split option text sits between input and output, so it
                // applies to the output.
                process->setArguments(
                    QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                QStringLiteral("-loglevel"), QStringLiteral("error"),
                                QStringLiteral("-y"), QStringLiteral("-i"),
                                QStringLiteral("file:") +
                                    (job.source.isEmpty() ? s_source : job.source)} +
                    SplitOptionText(job.options) +
                    QStringList{QStringLiteral("file:") + job.output});
                process->setStandardOutputFile(QProcess::nullDevice());
                process->setStandardErrorFile(job.log);
                process->start();
                running.push_back(std::move(process));
            }
            // Without an event loop a process notices its end only when asked.
            running.front()->waitForFinished(PollMs);
            // NotRunning covers processes that failed to start. waitForFinished(0) lets one that
            // has ended update its state without blocking.
            running.remove_if([](const std::unique_ptr<QProcess>& process) {
                return process->state() == QProcess::NotRunning || process->waitForFinished(0);
            });
            // Checked once per round, so the limit can be overrun by at most one poll.
            if (clock.elapsed() > RunTimeoutMs) {
                ADD_FAILURE() << "the conversions took too long";
                return; // the running processes are killed as they are destroyed
            }
        }
    }

    // Returns the output's streams. A timeout, a nonzero exit or unreadable JSON gives an empty
    // array, which Check reports as an output that does not open.
    static QJsonArray Probe(const QString& path) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_type,codec_name,width,height,r_frame_rate,"
                                    "sample_rate,channels"),
                     QStringLiteral("-of"), QStringLiteral("json"),
                     QStringLiteral("file:") + path});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(probe.readAllStandardOutput())
            .object()
            .value(QStringLiteral("streams"))
            .toArray();
    }

    // The video stream's bit rate: its packets' bytes over its duration.
    static double VideoKbps(const QString& path) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"),
                     QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                     QStringLiteral("-show_entries"), QStringLiteral("packet=size,duration_time"),
                     QStringLiteral("-of"), QStringLiteral("compact=p=0"),
                     QStringLiteral("file:") + path});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            return 0;
        double bytes = 0;
        double seconds = 0;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            for (const QByteArray& field : line.split('|')) {
                // mid(5) skips "size=" and mid(14) skips "duration_time="; a value such as "N/A"
                // counts as 0.
                if (field.startsWith("size="))
                    bytes += field.mid(5).toDouble();
                else if (field.startsWith("duration_time="))
                    seconds += field.mid(14).toDouble();
            }
        }
        return seconds > 0 ? bytes * 8 / seconds / 1000 : 0;
    }

    // The first stream of the given type. Without one it returns an empty object, whose fields
    // read as empty strings and zeros.
    static QJsonObject StreamOf(const QJsonArray& streams, const char* type) {
        for (const QJsonValue& stream : streams)
            if (stream.toObject().value(QStringLiteral("codec_type")).toString() ==
                QLatin1String(type))
                return stream.toObject();
        return {};
    }

    // ASSERT_* here returns from Check alone, so one broken output still lets the remaining jobs
    // be checked.
    static void Check(const Job& job) {
        QFile log(job.log);
        const QString errors =
            log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        // The options and ffmpeg's errors head every failure of this job.
        SCOPED_TRACE(qPrintable(job.name + QStringLiteral(": ") + job.options +
                                QStringLiteral("\n") + errors));
        ASSERT_TRUE(QFile::exists(job.output)) << "no output";
        const QJsonArray streams = Probe(job.output);
        ASSERT_FALSE(streams.isEmpty()) << "the output does not open";
        const Expected& e = job.expected;

        const QJsonObject video = StreamOf(streams, "video");
        // An empty expected video codec means an extraction, which must carry no video stream at
        // all.
        if (e.videoCodec.isEmpty()) {
            EXPECT_TRUE(video.isEmpty()) << "a video stream in an extraction";
        } else {
            EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), e.videoCodec);
            if (e.width > 0) {
                EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), e.width);
                EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), e.height);
            }
            if (e.frameRate > 0) {
                EXPECT_NEAR(Rate(video.value(QStringLiteral("r_frame_rate")).toString()),
                            e.frameRate, 0.01);
            }
        }
        // The packet probe runs only when a minimum is set, since it is an extra ffprobe run per
        // output.
        if (e.minVideoKbps > 0) {
            const double kbps = VideoKbps(job.output);
            EXPECT_GE(kbps, e.minVideoKbps) << "video bit rate";
        }
        const QJsonObject audio = StreamOf(streams, "audio");
        // Always compared; an empty expectation matches only an output without audio, because
        // StreamOf then returns an empty object.
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), e.audioCodec);
        if (e.sampleRate > 0) {
            // ffprobe's JSON gives sample_rate as a string, hence toString before toInt.
            EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString().toInt(), e.sampleRate);
        }
        if (e.channels > 0) {
            EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), e.channels);
        }
        if (e.maxChannels > 0) {
            EXPECT_LE(audio.value(QStringLiteral("channels")).toInt(), e.maxChannels);
        }
    }

    // Set up once per suite and read by every test through ConvertAndCheck and RunAll.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_source;
};

std::unique_ptr<QTemporaryDir> OptionTextConverts::s_dir;
QString OptionTextConverts::s_source;
} // namespace

// Crosses every container with each of its video and audio encoders, all other boxes at their
// first-start positions and without source facts.
TEST_F(OptionTextConverts, EveryContainerWithEachEncoder) {
    std::vector<Job> jobs;
    for (int container = 0; container < Catalogue::VideoFormats().size(); ++container) {
        const Catalogue::ContainerEncoders lists = Catalogue::EncoderLists(container);
        for (int video = 0; video < lists.video.size(); ++video) {
            for (int audio = 0; audio < lists.audio.size(); ++audio) {
                SettingPositions boxes;
                boxes.videoFormat = container;
                boxes.videoEncoder = video;
                boxes.audioEncoder = audio;
                // Job names read like "AVI MPEG4/MP3", the container followed by both encoders.
                jobs.push_back(VideoJob(Catalogue::VideoFormats().at(container) + QLatin1Char(' ') +
                                            lists.video.at(video) + QLatin1Char('/') +
                                            lists.audio.at(audio),
                                        SnapshotFromPositions(boxes)));
            }
        }
    }
    ConvertAndCheck(jobs);
}

// Applies every profile of every type twice: once keeping the source's parameters and once with
// the values the profile lists.
TEST_F(OptionTextConverts, EveryProfileWithAndWithoutOriginalParameters) {
    std::vector<Job> jobs;
    for (int type = 0; type < Profiles::Types().size(); ++type) {
        const QStringList formats = Profiles::Formats(type);
        for (int format = 0; format < formats.size(); ++format) {
            for (bool original : {true, false}) {
                SettingPositions boxes;
                // A profile that cannot be applied stops the test before any conversion runs.
                ASSERT_TRUE(Profiles::Apply(type, format, original, boxes));
                jobs.push_back(
                    VideoJob(formats.at(format) + (original ? QStringLiteral(" original")
                                                            : QStringLiteral(" as listed")),
                             SnapshotFromPositions(boxes)));
            }
        }
    }
    // Two jobs per profile, so 80 means the profile types hold 40 formats together; adding or
    // removing a profile must change this count.
    ASSERT_EQ(jobs.size(), 80u);
    ConvertAndCheck(jobs);
}

// Sound-only outputs: expected.videoCodec stays empty, so Check also requires that no video stream
// came through.
TEST_F(OptionTextConverts, EveryExtractionFormat) {
    std::vector<Job> jobs;
    // The encoding formats; the copy has tests of its own.
    for (int format = 0; format < Catalogue::CopyAudioFormat; ++format) {
        // The first start, and the sound most profiles choose.
        for (bool profileLike : {false, true}) {
            SettingPositions boxes;
            boxes.audioFormat = format;
            Job job;
            if (profileLike) {
                // Channel position 2 is "Stereo", the count ExpectedFor also reads from the
                // position.
                boxes.channel = 2;
                boxes.sampleRate = static_cast<int>(Catalogue::AudioSampleRates().indexOf("48000"));
                boxes.audioBitrate = static_cast<int>(Catalogue::AudioBitrates().indexOf("128"));
                job.expected.channels = 2;
                job.expected.sampleRate = 48000;
            }
            job.name = Catalogue::AudioFormats().at(format);
            job.options = BuildAudioOptions(SnapshotFromPositions(boxes));
            job.extension = Catalogue::AudioFormatExtension(format);
            // Indexed by the same position as the format, which is why ExtractedCodecs must keep
            // the catalogue's order.
            job.expected.audioCodec = QLatin1String(ExtractedCodecs[format]);
            jobs.push_back(job);
        }
    }
    ConvertAndCheck(jobs);
}

// Effects, custom sizes and the disc containers' own limits, where the text differs most
// from the plain case.
TEST_F(OptionTextConverts, EffectsSizesAndDiscLimits) {
    // Index of an entry's text in a box list, or -1 when the text is absent.
    auto at = [](const QStringList& list, const char* entry) {
        return static_cast<int>(list.indexOf(QLatin1String(entry)));
    };
    std::vector<Job> jobs;
    for (int degrees = 0; degrees < 3; ++degrees) {
        SettingPositions boxes;
        boxes.videoFormat = at(Catalogue::VideoFormats(), "MP4");
        boxes.videoEncoder = 1; // "H.264"
        boxes.frameSize = at(Catalogue::VideoFrameSizes(), "320x240");
        EffectSettings effects;
        effects.rotate = true;
        effects.degrees = degrees;
        // The rotation leads the filter chain and the scale follows it, so the output is 320x240
        // at every angle; that is what ExpectedFor checks.
        effects.vFlip = effects.hFlip = effects.negate = effects.deinterlace = true;
        jobs.push_back(VideoJob(QStringLiteral("rotation %1 with size and effects").arg(degrees),
                                SnapshotFromPositions(boxes, effects)));
    }
    {
        SettingPositions boxes;
        boxes.videoFormat = at(Catalogue::VideoFormats(), "MKV");
        // The custom size's text reaches the snapshot as SnapshotFromPositions' third argument.
        boxes.frameSize = Catalogue::CustomFrameSizePosition;
        jobs.push_back(VideoJob(QStringLiteral("custom size"),
                                SnapshotFromPositions(boxes, {}, QStringLiteral("1000x500"))));
    }
    struct Disc {
        const char* container;
        const char* frameSize;
        const char* bitrate;
        const char* frameRate;
    };
    // Sizes and bit rates inside and outside the disc standards' limits. Per the unit tests, those
    // outside restate the size with -s or lift the rate limits, and both must still mux.
    const Disc discs[] = {
        {"MPG", "640x480", "256", "Original"},   {"MPG", "Original", "50000", "10"},
        {"MPG", "720x480", "Original", "25"},    {"VOB", "1280x720", "50000", "15"},
        {"VOB", "Original", "9000", "Original"}, {"VOB", "352x288", "256", "30"},
    };
    for (const Disc& disc : discs) {
        SettingPositions boxes;
        boxes.videoFormat = at(Catalogue::VideoFormats(), disc.container);
        boxes.frameSize = at(Catalogue::VideoFrameSizes(), disc.frameSize);
        boxes.videoBitrate = at(Catalogue::VideoBitrates(), disc.bitrate);
        boxes.frameRate = at(Catalogue::VideoFrameRates(), disc.frameRate);
        // VOB takes the second entry of its audio list, the other disc container its first.
        boxes.audioEncoder = boxes.videoFormat == at(Catalogue::VideoFormats(), "VOB") ? 1 : 0;
        jobs.push_back(
            VideoJob(QStringLiteral("%1 %2 %3k %4 fps")
                         .arg(QLatin1String(disc.container), QLatin1String(disc.frameSize),
                              QLatin1String(disc.bitrate), QLatin1String(disc.frameRate)),
                     SnapshotFromPositions(boxes)));
    }
    ConvertAndCheck(jobs);
}

namespace {
// The position of an entry's text in a box list, or -1 when the list lacks it.
int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// A clip with sound of `layout` at `hz`, and a picture of `size`.
bool MakeSource(const QString& path, const char* layout, int hz, const char* size = "160x120") {
    return Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i",
         QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(ClipSeconds), "-f",
         "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(hz).arg(ClipSeconds),
         "-af", QStringLiteral("aformat=channel_layouts=%1").arg(layout), "-pix_fmt", "yuv420p",
         "-c:v", "ffv1", "-c:a", "pcm_s16le", "file:" + path});
}
} // namespace

// Each audio encoder at its corners: the lowest and highest sample rate and bit rate, and
// the sound kept as it is, from mono, stereo and 5.1 sources; and an odd-sized picture for
// every video encoder. Each must convert, adjusted where the encoder needs it.
TEST_F(OptionTextConverts, EncoderCorners) {
    struct Sound {
        const char* name;
        const char* layout;
        int hz;
        int channels;
    };
    const Sound sounds[] = {
        {"mono", "mono", 22050, 1}, {"stereo", "stereo", 44100, 2}, {"5.1", "5.1", 48000, 6}};
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    QStringList paths;
    for (const Sound& sound : sounds) {
        paths << sources.filePath(QLatin1String(sound.name) + QStringLiteral(".mkv"));
        ASSERT_TRUE(MakeSource(paths.last(), sound.layout, sound.hz));
    }

    // Sample rate and bit rate per source; "Original" keeps the source's rate and channels.
    // Stereo gets the four corners, mono and 5.1 the extremes their channels matter for.
    using Corner = std::pair<const char*, const char*>;
    // Indexed in step with sounds: entry 0 belongs to mono, 1 to stereo and 2 to 5.1. That is 2 +
    // 4 + 3 = 9 jobs per encoder, 99 over the eleven encoders.
    const std::vector<Corner> corners[] = {
        {{"48000", "384"}, {"Original", "32"}},
        {{"8000", "32"}, {"8000", "384"}, {"48000", "32"}, {"48000", "384"}},
        {{"8000", "32"}, {"48000", "384"}, {"Original", "32"}},
    };
    // codec is the name ffprobe reports; ffmpegName is the name EncoderLimits is asked about.
    struct Encoder {
        const char* container; // empty: an extraction to `format`
        const char* audio;
        const char* format;
        const char* codec;
        const char* ffmpegName;
    };
    const Encoder encoders[] = {
        {"AVI", "MP3", "", "mp3", "libmp3lame"},    {"VOB", "AC3", "", "ac3", "ac3"},
        {"MP4", "AAC", "", "aac", "aac"},           {"MPG", "MP2", "", "mp2", "mp2"},
        {"WebM", "OGG", "", "vorbis", "libvorbis"}, {"WMV", "WMA", "", "wmav2", "wmav2"},
        {"", "", "MP3", "mp3", "libmp3lame"},       {"", "", "WAV", "pcm_s16le", ""},
        {"", "", "OGG", "vorbis", "libvorbis"},     {"", "", "FLAC", "flac", "flac"},
        {"", "", "WMA", "wmav2", "wmav2"},
    };
    std::vector<Job> jobs;
    for (const Encoder& encoder : encoders) {
        for (size_t sound = 0; sound < std::size(sounds); ++sound) {
            for (const Corner& corner : corners[sound]) {
                SettingPositions boxes;
                const bool extraction = !*encoder.container;
                if (extraction) {
                    boxes.audioFormat = At(Catalogue::AudioFormats(), encoder.format);
                } else {
                    boxes.videoFormat = At(Catalogue::VideoFormats(), encoder.container);
                    boxes.audioEncoder =
                        At(Catalogue::EncoderLists(boxes.videoFormat).audio, encoder.audio);
                }
                boxes.sampleRate = At(Catalogue::AudioSampleRates(), corner.first);
                boxes.audioBitrate = At(Catalogue::AudioBitrates(), corner.second);
                const ConversionSnapshot snapshot = SnapshotFromPositions(boxes);
                const QString name =
                    QStringLiteral("%1%2%3 %4 %5 Hz %6k")
                        .arg(QLatin1String(encoder.container), QLatin1String(encoder.audio),
                             QLatin1String(encoder.format), QLatin1String(sounds[sound].name),
                             QLatin1String(corner.first), QLatin1String(corner.second));
                Job job;
                if (extraction) {
                    job.name = name;
                    job.source = paths[static_cast<int>(sound)];
                    // Extractions probe their source here, because the sound fitting depends on
                    // its channels and rate.
                    job.options = BuildAudioOptions(snapshot, ProbeSource(job.source));
                    job.extension = Catalogue::AudioFormatExtension(boxes.audioFormat);
                } else {
                    job = VideoJob(name, snapshot, paths[static_cast<int>(sound)]);
                    // The chosen sample rate may be raised to one the encoder takes and the
                    // channels may be downmixed, so only the codecs and the channel ceiling are
                    // checked.
                    job.expected = {};
                    job.expected.videoCodec =
                        QLatin1String(VideoCodecOf(snapshot.videoEncoder.text));
                }
                job.expected.audioCodec = QLatin1String(encoder.codec);
                // For example, a 5.1 source going to WMA must come out with no more than the
                // encoder's limit.
                job.expected.maxChannels =
                    EncoderLimits::MaxChannels(QLatin1String(encoder.ffmpegName));
                jobs.push_back(job);
            }
        }
    }

    // Odd sides, 161x121: encoders that take only even sides get a rounding scale, and every
    // encoder must still convert. No frame size is chosen, so Check compares no size.
    const QString odd = sources.filePath(QStringLiteral("odd.mkv"));
    ASSERT_TRUE(MakeSource(odd, "stereo", 44100, "161x121"));
    // Each video encoder once (MPEG-2 under both disc standards).
    const std::pair<const char*, const char*> videoEncoders[] = {
        {"MP4", "MPEG4"}, {"MP4", "H.264"}, {"MKV", "H.265"}, {"AVI", "DivX"}, {"AVI", "xVid"},
        {"MPG", "MPEG2"}, {"VOB", "MPEG2"}, {"WebM", "VP8"},  {"WMV", "WMV"}};
    // Nine odd-sized jobs join the 99 sound jobs in one batch of 108.
    for (const auto& [container, encoder] : videoEncoders) {
        SettingPositions boxes;
        boxes.videoFormat = At(Catalogue::VideoFormats(), container);
        boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, encoder);
        jobs.push_back(VideoJob(QStringLiteral("odd-sized %1 %2").arg(container, encoder),
                                SnapshotFromPositions(boxes), odd));
    }
    ConvertAndCheck(jobs);
}

// "Original" keeps the source's video rate and frame rate where the encoders' own
// defaults would not: a 3 Mbit/s 720p source at 25 fps, fresh settings but the format.
TEST_F(OptionTextConverts, OriginalKeepsTheSourceRate) {
    // A 2 s 720p source at 25 fps, encoded near 3 Mbit/s with grain so that it cannot be
    // compressed cheaply.
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString source = sources.filePath(QStringLiteral("720p.mp4"));
    // Moving detail with grain, so that no encoder gets by on a fraction of the rate.
    ASSERT_TRUE(
        Fixtures::RunFfmpeg({"-f",
                             "lavfi",
                             "-i",
                             "testsrc2=size=1280x720:rate=25:duration=2,noise=alls=12:allf=t",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=duration=2",
                             "-pix_fmt",
                             "yuv420p",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "veryfast",
                             "-b:v",
                             "3000k",
                             "-maxrate",
                             "3000k",
                             "-bufsize",
                             "3000k",
                             "file:" + source}));
    const SourceFacts facts = ProbeSource(source);
    // Makes sure the probe found a rate near the intended one, since the minimum below is derived
    // from it.
    ASSERT_GT(facts.videoBitRate, 2000000);
    const double sourceKbps = static_cast<double>(facts.videoBitRate) / 1000;

    // Encoders that, per the unit tests, take the source's rate itself under "Original".
    const std::pair<const char*, const char*> formats[] = {
        {"AVI", "MPEG4"}, {"AVI", "DivX"}, {"WebM", "VP8"}, {"WMV", "WMV"}};
    std::vector<Job> jobs;
    for (const auto& [container, encoder] : formats) {
        SettingPositions boxes;
        boxes.videoFormat = At(Catalogue::VideoFormats(), container);
        boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, encoder);
        Job job = VideoJob(QLatin1String(container) + QLatin1Char(' ') + QLatin1String(encoder),
                           SnapshotFromPositions(boxes), source);
        // The source's 25 fps must survive, though no frame rate is chosen.
        job.expected.frameRate = 25;
        // At least three quarters of the source's rate; a 3000 kbit/s source needs 2250 kbit/s or
        // more.
        job.expected.minVideoKbps = 0.75 * sourceKbps;
        jobs.push_back(job);
    }
    ConvertAndCheck(jobs);
}

// Outside the OptionTextConverts suite, so it runs with the other media tests: one conversion.
// "Original" leaves x264 its own quality, which on a detailed source spends far more than the
// source does (about 1.7 Mbit/s for this 1 Mbit/s one); the source's rate caps it. The rate
// buffer lets a short clip overshoot by up to a second's worth of rate, hence thirty seconds,
// at five frames a second to keep the encoding short.
TEST(OriginalVideoRate, H264StaysWithinTheSourceRate) {
    // The source has no sound, so stream=bit_rate of the output gives the video's rate alone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=5:duration=30,noise=alls=20:allf=t",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "1000k",
         "-maxrate", "1000k", "-bufsize", "1000k", "file:" + source}));
    const SourceFacts facts = ProbeSource(source);
    // The source must sit within a tenth of 1000 kbit/s, or the cap below would not be tested
    // against the intended rate.
    ASSERT_GT(facts.videoBitRate, 900000);
    ASSERT_LT(facts.videoBitRate, 1100000);

    SettingPositions boxes;
    boxes.videoFormat = At(Catalogue::VideoFormats(), "MP4");
    boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, "H.264");
    // With facts from the probed source, the text carries the cap from the unit tests: -maxrate:v
    // at the source's rate and a buffer of half of it.
    const QString options = BuildVideoOptions(SnapshotFromPositions(boxes), facts);
    const QString output = dir.filePath(QStringLiteral("output.mp4"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(QStringList{"-nostdin", "-i", "file:" + source} +
                                    SplitOptionText(options) + QStringList{"file:" + output}))
        << qPrintable(options);
    const qint64 rate =
        Fixtures::ProbeEntries(output, QStringLiteral("stream=bit_rate")).trimmed().toLongLong();
    SCOPED_TRACE(qPrintable(options));
    EXPECT_GT(rate, 0);
    // At most 5% above the source; at 1000000 bit/s that means 1050000.
    EXPECT_LE(static_cast<double>(rate), 1.05 * static_cast<double>(facts.videoBitRate));
}

// A clip of a few seconds is mostly the rate buffer's first fill: with a buffer of two
// seconds a 4 s 422 kbit/s source came out near 500 kbit/s. Both capped encoders stay within
// a tenth of the source's rate.
TEST(OriginalVideoRate, ShortClipStaysNearTheSourceRate) {
    // A 4 s silent source at about 422 kbit/s, where the buffer's first fill weighs most.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("short.mp4"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-pix_fmt", "yuv420p",
         "-c:v", "libx264", "-b:v", "422k", "file:" + source}));
    const SourceFacts facts = ProbeSource(source);
    ASSERT_GT(facts.videoBitRate, 0);
    // Both capped encoders, each writing its own output named after the encoder.
    for (const char* encoder : {"H.264", "H.265"}) {
        SettingPositions boxes;
        boxes.videoFormat = At(Catalogue::VideoFormats(), "MP4");
        boxes.videoEncoder = At(Catalogue::EncoderLists(boxes.videoFormat).video, encoder);
        const QString options = BuildVideoOptions(SnapshotFromPositions(boxes), facts);
        const QString output = dir.filePath(QLatin1String(encoder) + QStringLiteral(".mp4"));
        SCOPED_TRACE(qPrintable(options));
        ASSERT_TRUE(Fixtures::RunFfmpeg(QStringList{"-nostdin", "-i", "file:" + source} +
                                        SplitOptionText(options) + QStringList{"file:" + output}));
        const qint64 rate = Fixtures::ProbeEntries(output, QStringLiteral("stream=bit_rate"))
                                .trimmed()
                                .toLongLong();
        EXPECT_GT(rate, 0);
        // At most a tenth above the source; 422 kbit/s allows up to about 464 kbit/s.
        EXPECT_LE(static_cast<double>(rate), 1.1 * static_cast<double>(facts.videoBitRate));
    }
}
