#include "jobs/OutputCheck.h"
#include "jobs/RunMachine.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "support/Fixtures.h"
#include "support/RecordingView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A folder whose file system holds 128 KiB: a tmpfs where this process may mount one, else
// a converter that may write no file past that size (which fails its writes as a full disk
// does). Unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : m_folder(folder) {
        QDir().mkpath(folder);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=128k") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }

    // The folder of the converter to run: empty for the installed one.
    QString ConverterFolder(const QString& scratch) const {
        if (m_mounted)
            return {};
        const QString folder = scratch + QStringLiteral("/limited");
        QDir().mkpath(folder);
        Fixtures::WriteBytes(folder + QStringLiteral("/ffmpeg"),
                             "#!/bin/sh\ntrap '' XFSZ\nulimit -f 256\nexec ffmpeg \"$@\"\n");
        QFile::setPermissions(folder + QStringLiteral("/ffmpeg"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// ffmpeg ends with 0 when a Matroska file's trailer hits a full disk. Neither the output it
// was to replace nor a new output's name may suffer for it.
TEST(WholeOutputs, AFullDiskNeverCostsAnOldFileAndLeavesNoStub) {
    QTemporaryDir dir;
    ASSERT_TRUE(Fixtures::MakeClip(dir.filePath(QStringLiteral("clip.mp4")), 4,
                                   {QStringLiteral("-s"), QStringLiteral("320x240")}));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mp4")),
                            dir.filePath(QStringLiteral("other.mp4"))));
    const QString small = dir.filePath(QStringLiteral("small"));
    SmallDisk disk(small);
    const QString old = small + QStringLiteral("/clip.mkv");
    ASSERT_TRUE(Fixtures::WriteBytes(old, QByteArray(20000, 'o')));
    const QByteArray before = Digest(old);

    FFEncoder encoder;
    FFDecoder decoder;
    RecordingView view;
    view.answerYes = true; // "Replace?" Yes
    RunSettings settings;
    settings.options = QStringLiteral("-c:v mpeg4 -q:v 2 -c:a aac");
    settings.extension = QStringLiteral(".mkv");
    settings.outputPath = small + QLatin1Char('/');
    settings.programFolder = disk.ConverterFolder(dir.path());
    // This encoder runs that converter, whichever one the process loaded first.
    ASSERT_TRUE(encoder.LoadAVLib(settings.programFolder)) << encoder.LastErrMsg().toStdString();
    RunMachine run(
        {&encoder}, decoder, view,
        {{QStringLiteral("clip.mp4"), dir.filePath(QStringLiteral("clip.mp4")), {}, 0},
         {QStringLiteral("other.mp4"), dir.filePath(QStringLiteral("other.mp4")), {}, 0}},
        settings);
    run.Begin();
    const auto log = [&view] { return view.log.join(QLatin1Char('\n')).toStdString(); };
    ASSERT_TRUE(Fixtures::WaitFor([&] { return run.Ended(); }, 120000)) << log();

    EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("0 converted, 2 failed, 0 skipped"))
        << log();
    EXPECT_FALSE(view.log.contains(QStringLiteral("Success!")));
    const QString reason = disk.Mounted() ? QStringLiteral("No space left on device")
                                          : QStringLiteral("File too large");
    EXPECT_GE(view.log.filter(reason).size(), 2) << log();
    // The converter's words name the output the user knows, not the hidden one.
    EXPECT_TRUE(view.log.filter(QStringLiteral(".rs-")).isEmpty()) << log();
    EXPECT_EQ(Digest(old), before);
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList({"clip.mkv"}));
}
} // namespace

namespace {
// A stray subtitle cue at 99:59:59 stretches the source's container to 100 hours; outputs
// whose video and audio are whole are kept all the same, into containers that carry the
// subtitle (MKV) and ones that do not (MP4, AVI).
TEST(WholeOutputs, AStraySubtitleCueDoesNotMakeAWholeOutputIncomplete) {
    QTemporaryDir dir;
    const QString cues = dir.filePath(QStringLiteral("cues.srt"));
    ASSERT_TRUE(Fixtures::WriteBytes(cues, "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"
                                           "2\n99:59:59,000 --> 99:59:59,900\nStray\n\n"));
    const QString source = dir.filePath(QStringLiteral("stray cue.mkv"));
    ASSERT_TRUE(Fixtures::RunFfmpeg({QStringLiteral("-f"),
                                     QStringLiteral("lavfi"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("testsrc=size=160x120:rate=10:duration=3.5"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("lavfi"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("sine=duration=3.5"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("file:") + cues,
                                     QStringLiteral("-map"),
                                     QStringLiteral("0"),
                                     QStringLiteral("-map"),
                                     QStringLiteral("1"),
                                     QStringLiteral("-map"),
                                     QStringLiteral("2"),
                                     QStringLiteral("-c:v"),
                                     QStringLiteral("mpeg4"),
                                     QStringLiteral("-c:a"),
                                     QStringLiteral("aac"),
                                     QStringLiteral("-c:s"),
                                     QStringLiteral("srt"),
                                     QStringLiteral("file:") + source}));

    // The sound and picture are measured by their own lengths, so an output of them that
    // ends early still fails.
    FFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(source));
    const MediaFacts facts = FactsOfOpenFile(probe);
    probe.CloseFile();
    EXPECT_NEAR(facts.videoDuration / 1e6, 3.5, 0.1);
    EXPECT_NEAR(facts.audioDuration / 1e6, 3.5, 0.1);

    for (const char* extension : {".mp4", ".avi", ".mkv"}) {
        SCOPED_TRACE(extension);
        FFEncoder encoder;
        FFDecoder decoder;
        RecordingView view;
        RunSettings settings;
        settings.options = QStringLiteral("-c:v mpeg4 -q:v 5 -c:a mp3");
        settings.extension = QLatin1String(extension);
        settings.outputPath = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        settings.keepTracks = true;
        RunMachine run({&encoder}, decoder, view,
                       {{QStringLiteral("stray cue.mkv"), source, {}, 0}}, settings);
        run.Begin();
        const auto log = [&view] { return view.log.join(QLatin1Char('\n')).toStdString(); };
        ASSERT_TRUE(Fixtures::WaitFor([&] { return run.Ended(); }, 120000)) << log();
        EXPECT_EQ(SummaryText(run.Tally()), QStringLiteral("1 converted, 0 failed, 0 skipped"))
            << log();
        EXPECT_TRUE(QFile::exists(settings.outputPath + QStringLiteral("stray cue") +
                                  QLatin1String(extension)))
            << log();
    }
}
} // namespace
