/*
 * End-to-end tests of audio extraction. Sources are made by ffmpeg, then each is probed and listed
 * the way the launcher lists files. A RunMachine with the real encoder and decoder writes them
 * into a temporary folder. An output passes only if its first audio stream hashes like the
 * source's, which means the packets were copied unchanged, and if its name carries the file type
 * the copy chose for the codec.
 */
#include "filelist/RowBuilder.h"
#include "jobs/RunMachine.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "profiles/OptionBuilder.h"
#include "support/Fixtures.h"
#include "support/RecordingView.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The packets of the first audio stream, hashed: equal only for a copy bit for bit.
QByteArray AudioPacketHash(const QString& path) {
    QProcess ffmpeg;
    // "-map 0:a:0" picks the first audio stream only. "-c copy" passes its packets through
    // undecoded, so the hash covers the stored bytes. The "streamhash" result goes to standard
    // output through "-".
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                  QStringLiteral("file:") + path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                  QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                  QStringLiteral("streamhash"), QStringLiteral("-")});
    // A run over 60 s or a nonzero exit gives an empty result. The first test asserts its expected
    // hash is not empty, so that failure cannot pass as a match there.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    // Trimming drops the trailing newline, so hashes of two files compare as plain text.
    return ffmpeg.readAllStandardOutput().trimmed();
}

// Sound of two seconds at 44.1 kHz, stereo, in the codec and container given.
QStringList Tone(const char* codec) {
    // Only input and codec options are set. The caller appends the output path, whose extension
    // picks the container.
    return {
        QStringLiteral("-f"),   QStringLiteral("lavfi"),
        QStringLiteral("-i"),   QStringLiteral("sine=frequency=440:duration=2:sample_rate=44100"),
        QStringLiteral("-ac"),  QStringLiteral("2"),
        QStringLiteral("-c:a"), QLatin1String(codec)};
}

// Wrapping the tone in a container with this video stream gives the copy something to leave out.
QStringList Video() {
    return {QStringLiteral("-f"),   QStringLiteral("lavfi"),
            QStringLiteral("-i"),   QStringLiteral("testsrc=size=160x120:rate=25:duration=2"),
            QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
}

// Only the audio format box is set, to the copy entry. Every other box keeps the default position
// of SettingPositions.
ConversionSnapshot CopySettings() {
    SettingPositions boxes;
    boxes.audioFormat = Catalogue::CopyAudioFormat;
    return SnapshotFromPositions(boxes);
}

// A listed file as the launcher hands it to a run: probed, with its own options and, for a
// copy, its own extension.
RunFile Listed(const QString& path, const ConversionSnapshot& settings) {
    FFDecoder decoder;
    SourceFacts facts;
    // If loading fails, facts stays default-constructed and the file is still listed.
    if (decoder.LoadFile(path))
        facts = ReadProbedFile(decoder, path, QFileInfo(path).size()).source;
    RunFile file{QFileInfo(path).fileName(), path, BuildAudioOptions(settings, facts), 0};
    // Only a copy takes its extension from the probed facts, because there the codec decides the
    // file type. Other formats use the run's extension.
    if (CopiesAudio(settings)) {
        file.extension = ExtractionExtension(settings, facts);
        file.copiesAudio = true;
    }
    return file;
}

struct Ran {
    QStringList log;
    RunTally tally;
    std::string Log() const { return log.join(QLatin1Char('\n')).toStdString(); }
};

// The run-wide options are built without any file's facts. Each file carries its own from Listed.
// The output folder ends in '/', which lets outputs be named by appending.
Ran Extract(std::vector<RunFile> files, const ConversionSnapshot& settings, const QString& out) {
    FFEncoder encoder;
    FFDecoder decoder;
    RecordingView view;
    RunSettings run;
    run.kind = RunKind::Audio;
    run.options = BuildAudioOptions(settings);
    run.extension = Catalogue::AudioFormatExtension(settings.audioFormat.position);
    run.outputPath = out + QLatin1Char('/');
    RunMachine machine({&encoder}, decoder, view, std::move(files), run);
    machine.Begin();
    Ran ran;
    // If the run has not ended within 120 s, the expectation fails, but the log and tally so far
    // are still returned.
    EXPECT_TRUE(Fixtures::WaitFor([&] { return machine.Ended(); }, 120000))
        << view.log.join(QLatin1Char('\n')).toStdString();
    ran.log = view.log;
    ran.tally = machine.Tally();
    return ran;
}

// Nine cases map each codec to its file type: AAC in MP4 to .m4a, PCM in AVI to .wav, Opus to
// .opus, AC-3 to .ac3, and MP2 to .mka. The summary and the count of "Copied" lines both expect 9.
TEST(AudioCopy, CopiesTheFirstStreamBitForBitIntoItsCodecsFileType) {
    struct Case {
        const char* source;
        QStringList arguments;
        const char* output;
    };
    const std::vector<Case> cases{
        {"aac in mp4.mp4", Video() + Tone("aac"), "aac in mp4.m4a"},
        {"tone.mp3", Tone("libmp3lame"), "tone.mp3"},
        {"tone.flac", Tone("flac"), "tone.flac"},
        {"pcm.wav", Tone("pcm_s16le"), "pcm.wav"},
        {"pcm in avi.avi", Video() + Tone("pcm_s16le"), "pcm in avi.wav"},
        {"opus in mkv.mkv", Video() + Tone("libopus"), "opus in mkv.opus"},
        {"ac3 in mkv.mkv", Video() + Tone("ac3"), "ac3 in mkv.ac3"},
        {"mp2 in mkv.mkv", Video() + Tone("mp2"), "mp2 in mkv.mka"},
        // WAV takes no big-endian samples.
        {"pcm in mov.mov", Video() + Tone("pcm_s16be"), "pcm in mov.mka"},
    };
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const ConversionSnapshot settings = CopySettings();
    std::vector<RunFile> files;
    // All sources are made first, then one run takes all nine, so a single run handles mixed
    // codecs.
    for (const Case& c : cases) {
        const QString source = dir.filePath(QLatin1String(c.source));
        ASSERT_TRUE(
            Fixtures::RunFfmpeg(c.arguments + QStringList{QStringLiteral("file:") + source}))
            << c.source;
        files.push_back(Listed(source, settings));
    }

    const Ran ran = Extract(files, settings, out);
    EXPECT_EQ(SummaryText(ran.tally), QStringLiteral("9 converted, 0 failed, 0 skipped"))
        << ran.Log();
    EXPECT_EQ(ran.log.count(QStringLiteral("Copied without re-encoding")), 9) << ran.Log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString output = out + QLatin1Char('/') + QLatin1String(c.output);
        // On a miss, the folder listing shows which name was written instead.
        ASSERT_TRUE(QFileInfo::exists(output)) << QDir(out).entryList().join(' ').toStdString();
        const QByteArray expected = AudioPacketHash(dir.filePath(QLatin1String(c.source)));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(AudioPacketHash(output), expected);
        // A single "audio" entry means the video of the wrapped sources was left out.
        EXPECT_EQ(Fixtures::ProbeEntries(output, QStringLiteral("stream=codec_type")).trimmed(),
                  "audio");
    }
}

// Only the first audio stream goes into the file, even where another has more channels.
TEST(AudioCopy, TakesTheFirstAudioStreamOfSeveral) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("two.mkv"));
    // The first stream is the default sine coded as MP3. The second is a 6-channel FLAC at 880 Hz.
    // The output must be an .mp3 whose packets match the source's first audio stream.
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=duration=2"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=880:duration=2"),
         QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
         QStringLiteral("-c:a:0"), QStringLiteral("libmp3lame"), QStringLiteral("-c:a:1"),
         QStringLiteral("flac"), QStringLiteral("-ac:a:1"), QStringLiteral("6"),
         QStringLiteral("file:") + source}));
    const QString out = dir.filePath(QStringLiteral("out"));
    const Ran ran = Extract({Listed(source, CopySettings())}, CopySettings(), out);
    EXPECT_EQ(SummaryText(ran.tally), QStringLiteral("1 converted, 0 failed, 0 skipped"))
        << ran.Log();
    const QString output = out + QStringLiteral("/two.mp3");
    EXPECT_EQ(AudioPacketHash(output), AudioPacketHash(source));
}

// A source without sound fails with one plain line in every format, and the run goes on to
// the next file.
TEST(AudioCopy, ASourceWithoutAudioFailsAndTheRunGoesOn) {
    QTemporaryDir dir;
    const QString silent = dir.filePath(QStringLiteral("silent.mp4"));
    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(Video() + QStringList{QStringLiteral("file:") + silent}));
    ASSERT_TRUE(Fixtures::MakeClip(sound, 1));
    // Every catalogue format is tried, each with its own output folder, so the outputs of
    // different formats never meet.
    for (int format = 0; format < Catalogue::AudioFormats().size(); ++format) {
        SCOPED_TRACE(Catalogue::AudioFormats().at(format).toStdString());
        SettingPositions boxes;
        boxes.audioFormat = format;
        const ConversionSnapshot settings = SnapshotFromPositions(boxes);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(format));
        const Ran ran = Extract({Listed(silent, settings), Listed(sound, settings)}, settings, out);
        EXPECT_EQ(SummaryText(ran.tally), QStringLiteral("1 converted, 1 failed, 0 skipped"))
            << ran.Log();
        EXPECT_EQ(ran.log.count(QStringLiteral("No audio stream to extract")), 1) << ran.Log();
        // Nothing of the silent file's is left behind, the other one is whole.
        const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
        // Only the base name is checked, because the extension depends on the format.
        EXPECT_TRUE(written.first().startsWith(QStringLiteral("sound."))) << ran.Log();
    }
}
} // namespace
