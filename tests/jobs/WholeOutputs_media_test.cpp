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
