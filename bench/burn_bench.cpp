// How fast a data disc is written to a pseudo drive (an image file) and read back: about 4 GB
// of files (a) burned the program's way, genisoimage streaming the image into libburn's cache,
// against (b) libburn writing the same image prebuilt in a file, the limit of this design;
// then (c) the program's verification of the disc written by (a), against the disk's own
// sequential read speed.
//
// A verification reads the disc and the sources. With a real burner those are two devices,
// and the disc is the one that sets the pace. Here the disc is an image file on the same
// disk as the sources, which would read every byte from that one disk twice: the sources
// are therefore served from memory (read once before), standing for a second device, while
// the image is read from the disk. The verification with both on the one disk is printed
// too; it cannot pass half the disk's speed.

#include "BenchSupport.h"
#include "burn/BurnFlow.h"
#include "burn/DiscVerifier.h"
#include "platform/IsoImage.h"
#include "platform/LibburnBurner.h"
#include "platform/LibburnSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <libburn/libburn.h>
#include <unistd.h>
#include <vector>

using namespace burn;

using namespace bench;

namespace {
constexpr qint64 MB = 1000000;
constexpr qint64 MiB = 1048576;
constexpr qint64 DefaultMegabytes = 4096;
constexpr int FileCount = 8;
constexpr qint64 ReadChunk = 4 * MiB;
constexpr double BurnGoal = 1.1;   // (a) time / (b) time, at most
constexpr double VerifyGoal = 0.8; // verification / sequential read speed, at least
constexpr int WaitLimitMs = 3600000;

double Rate(qint64 bytes, double ms) {
    return ms > 0 ? bytes / 1e6 / (ms / 1000.0) : 0;
}

// The page cache forgets the file, so that reading it next comes from the disk.
void Forget(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Incompressible data, as video is.
bool MakeFile(const QString& path, qint64 size, quint64 seed) {
    if (QFileInfo(path).size() == size)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint64> block(ReadChunk / sizeof(quint64));
    quint64 state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (qint64 written = 0; written < size;) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const qint64 length = qMin<qint64>(ReadChunk, size - written);
        if (file.write(reinterpret_cast<const char*>(block.data()), length) != length)
            return false;
        written += length;
    }
    return true;
}

// Milliseconds to read the file from the disk from start to end, or -1.
double SequentialRead(const QString& path) {
    Forget(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    std::vector<char> buffer(ReadChunk);
    QElapsedTimer timer;
    timer.start();
    while (file.read(buffer.data(), ReadChunk) > 0) {
    }
    return timer.nsecsElapsed() / 1e6;
}

// (a): the program's burner on a pseudo drive; milliseconds of Burn to its done event.
double BurnOurWay(DiscBurner& burner, const QStringList& files, QString& error) {
    burner.ClearAll();
    burner.SetProjectType(ptISOUDF);
    burner.Options.CacheSize = BurnCacheBytes;
    burner.Options.VolumeLabel = QStringLiteral("Bench");
    for (const QString& file : files)
        burner.AddFile(file, QStringLiteral("\\"), QFileInfo(file).fileName(), false,
                       spDontSavePath);
    burner.Prepare();
    if (burner.LastError() != 0) {
        error = burner.LastErrorText();
        return -1;
    }
    QEventLoop loop;
    QObject::connect(&burner, &DiscBurner::OnBurnDone, &loop, [&](const QString& text) {
        error = text;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    if (!burner.Burn()) {
        error = burner.LastErrorText();
        return -1;
    }
    QTimer::singleShot(WaitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return error.isEmpty() ? timer.nsecsElapsed() / 1e6 : -1;
}

// (b): libburn alone writes a prebuilt image onto a pseudo drive through the same cache.
double BurnPrebuilt(const QString& image, const QString& target, QString& error) {
    burn_drive_info* info = nullptr;
    QByteArray address = (QStringLiteral("stdio:") + target).toLocal8Bit();
    if (burn_drive_scan_and_grab(&info, address.data(), 0) <= 0) {
        error = QStringLiteral("cannot open ") + target;
        return -1;
    }
    burn_drive* drive = info->drive;
    const int fd = ::open(QFile::encodeName(image).constData(), O_RDONLY | O_CLOEXEC);
    burn_source* source = burn_fd_source_new(fd, -1, QFileInfo(image).size());
    burn_source* fifo = burn_fifo_source_new(source, 2048, BurnCacheBytes / 2048, 0);
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_track* track = burn_track_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, fifo);
    burn_session_add_track(session, track, BURN_POS_END);
    burn_write_opts* options = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(options, 0);
    burn_write_opts_set_multi(options, 0);
    burn_write_opts_set_underrun_proof(options, 1);
    char reasons[BURN_REASONS_LEN] = {};
    double ms = -1;
    if (burn_write_opts_auto_write_type(options, disc, reasons, 0) == BURN_WRITE_NONE) {
        error = QString::fromLocal8Bit(reasons);
    } else {
        QElapsedTimer timer;
        timer.start();
        // The program fills its cache before the drive starts; so does this.
        burn_fifo_fill(fifo, 0, 0);
        burn_disc_write(options, disc);
        while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
            QThread::msleep(1);
        while (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE)
            QThread::msleep(10);
        ms = timer.nsecsElapsed() / 1e6;
        if (!burn_drive_wrote_well(drive)) {
            error = TakeLibburnError();
            ms = -1;
        }
    }
    // The write thread says its last word a moment after the drive reads idle.
    QElapsedTimer patience;
    patience.start();
    while (!WriteThreadEnded() && patience.elapsed() < 5000)
        QThread::msleep(10);
    burn_write_opts_free(options);
    burn_disc_free(disc);
    burn_session_free(session);
    burn_track_free(track);
    burn_source_free(fifo);
    burn_source_free(source);
    burn_drive_release(drive, 0);
    burn_drive_info_free(info);
    return ms;
}

double Verify(DiscBurner& burner, QString& outcome) {
    QList<VerifySource> sources;
    for (const TDataFile& file : burner.DataProjectFiles())
        sources.append({file.SourcePath, file.DiscName});
    DiscVerifier verifier(
        [&burner](qint64 offset, char* bytes, qint64 size, QString* error) {
            return burner.ReadDisc(offset, bytes, size, error);
        },
        sources);
    QEventLoop loop;
    QObject::connect(&verifier, &DiscVerifier::Finished, &loop, [&](const VerifySummary& summary) {
        outcome = summary.Passed() ? QStringLiteral("all identical")
                                   : QStringLiteral("FAILED: %1 of %2 %3")
                                         .arg(summary.failed)
                                         .arg(summary.files)
                                         .arg(summary.error);
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    verifier.Start();
    QTimer::singleShot(WaitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

double Middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Milliseconds to read the first `bytes` of the disc through the burner alone, or -1.
double ReadThroughBurner(DiscBurner& burner, qint64 bytes) {
    std::vector<char> buffer(ReadChunk);
    QElapsedTimer timer;
    timer.start();
    for (qint64 offset = 0; offset < bytes; offset += ReadChunk) {
        QString error;
        if (!burner.ReadDisc(offset, buffer.data(), qMin(ReadChunk, bytes - offset), &error))
            return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Disc burning and verification benchmark"));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(
        QStringLiteral("size"),
        QStringLiteral("Megabytes (MiB) of files to burn (default %1).").arg(DefaultMegabytes),
        QStringLiteral("MiB"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"),
        QStringLiteral("Make the files in <dir> and keep them for later runs."),
        QStringLiteral("dir"));
    parser.addOptions({sizeOption, keepOption});
    parser.process(app);
    const qint64 megabytes =
        parser.isSet(sizeOption) ? parser.value(sizeOption).toLongLong() : DefaultMegabytes;
    if (megabytes < FileCount) {
        Say(QStringLiteral("--size wants at least %1 MiB").arg(FileCount));
        return 2;
    }
    QTemporaryDir temporary;
    const QString folder = WorkFolder(parser.value(keepOption), temporary);
    if (folder.isEmpty())
        return 2;
    const QDir dir(folder);
    Say(QStringLiteral("making %1 files of %2 MiB in %3...")
            .arg(FileCount)
            .arg(megabytes / FileCount)
            .arg(folder));
    QStringList files;
    qint64 total = 0;
    for (int i = 0; i < FileCount; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip%1.mts").arg(i));
        const qint64 size = megabytes * MiB / FileCount;
        if (!MakeFile(path, size, static_cast<quint64>(i))) {
            Say(QStringLiteral("cannot write %1").arg(path));
            return 1;
        }
        files << path;
        total += size;
    }
    const QString imageA = dir.filePath(QStringLiteral("burned_by_program.iso"));
    const QString imageB = dir.filePath(QStringLiteral("burned_from_image.iso"));
    const QString prebuilt = dir.filePath(QStringLiteral("prebuilt.iso"));
    QFile::remove(imageA);
    QFile::remove(imageB);

    // (a)
    for (const QString& file : files)
        Forget(file);
    qputenv(PseudoDrivesVariable, (QStringLiteral("stdio:") + imageA).toLocal8Bit());
    std::unique_ptr<DiscBurner> burner = CreateLibburnBurner();
    burner->SetActive(true);
    burner->GetDevices();
    burner->SetBurnDevice(1);
    burner->GetMediumInformation(0);
    QString error;
    const double ourMs = burner->DeviceCount() == 1 ? BurnOurWay(*burner, files, error) : -1;
    if (ourMs < 0) {
        Say(QStringLiteral("(a) failed: ") + error);
        return 1;
    }
    const qint64 imageBytes = QFileInfo(imageA).size();

    // (b)
    QProcess maker;
    IsoImageSpec spec;
    spec.volumeLabel = QStringLiteral("Bench");
    for (const QString& file : files)
        spec.files.push_back({file, QFileInfo(file).fileName()});
    maker.setStandardOutputFile(prebuilt);
    maker.start(QStandardPaths::findExecutable(QStringLiteral("genisoimage")),
                IsoImageArguments(spec, false));
    if (!maker.waitForFinished(WaitLimitMs) || maker.exitCode() != 0) {
        Say(QStringLiteral("genisoimage failed: ") +
            QString::fromLocal8Bit(maker.readAllStandardError()));
        return 1;
    }
    Forget(prebuilt);
    const double prebuiltMs = BurnPrebuilt(prebuilt, imageB, error);
    if (prebuiltMs < 0) {
        Say(QStringLiteral("(b) failed: ") + error);
        return 1;
    }

    // (c), and the disk's own pace on an image of the same size
    Forget(imageA);
    for (const QString& file : files)
        Forget(file);
    QString oneDiskOutcome;
    const double oneDiskMs = Verify(*burner, oneDiskOutcome);
    for (const QString& file : files)
        SequentialRead(file); // into memory: the second device
    // The pace of this machine's disk swings widely from one read to the next (a virtual
    // disk served from its host's cache): the image's plain read, the verification and the
    // burner's read of the image take turns, and the middle one of each counts.
    constexpr int Rounds = 3;
    std::vector<double> readTimes, verifyTimes, burnerReadTimes;
    QString outcome = QStringLiteral("all identical");
    for (int round = 0; round < Rounds; ++round) {
        readTimes.push_back(SequentialRead(imageA));
        Forget(imageA);
        QString said;
        verifyTimes.push_back(Verify(*burner, said));
        if (said != QStringLiteral("all identical"))
            outcome = said;
        Forget(imageA);
        burnerReadTimes.push_back(ReadThroughBurner(*burner, imageBytes / (2 * MiB) * (2 * MiB)));
    }
    auto seconds = [](const std::vector<double>& times) {
        QStringList texts;
        for (double ms : times)
            texts << QString::number(ms / 1000, 'f', 1);
        return texts.join(QLatin1Char('/'));
    };
    Say(QStringLiteral("rounds of (c), in s: plain read %1, verification %2, burner's read %3")
            .arg(seconds(readTimes), seconds(verifyTimes), seconds(burnerReadTimes)));
    const double verifyMs = Middle(verifyTimes);
    const double readMs = Middle(readTimes);
    const double burnerReadMs = Middle(burnerReadTimes);
    burner.reset();

    const double verifyRate = Rate(total, verifyMs);
    const double readRate = Rate(imageBytes, readMs);
    Say(QString());
    Say(QStringLiteral("image of %1 MB (%2 files, %3 MB of data)")
            .arg(imageBytes / MB)
            .arg(FileCount)
            .arg(total / MB));
    // One line a phase: its time and pace, and what it found.
    auto phase = [](const char* label, double ms, qint64 bytes, const QString& found = {}) {
        Say(QStringLiteral("  %1 %2 s, %3 MB/s%4")
                .arg(QLatin1String(label), -62)
                .arg(ms / 1000, 0, 'f', 1)
                .arg(Rate(bytes, ms), 0, 'f', 0)
                .arg(found.isEmpty() ? QString() : QStringLiteral(", ") + found));
    };
    phase("(a) burn as the program does (genisoimage -> cache -> drive):", ourMs, imageBytes);
    phase("(b) libburn from the prebuilt image:", prebuiltMs, imageBytes);
    phase("(c) verification (disc from the disk, sources from memory):", verifyMs, total, outcome);
    phase("    the same with the sources on the disk too (one disk):", oneDiskMs, total,
          oneDiskOutcome);
    phase("the disk's sequential read of the image (4 MiB reads):", readMs, imageBytes);
    phase("the same through the burner's read, without the sources:", burnerReadMs, imageBytes);
    const double burnRatio = ourMs / prebuiltMs;
    const double verifyRatio = readRate > 0 ? verifyRate / readRate : 0;
    Say(QStringLiteral("(a) / (b) in time: %1 (goal <= %2: %3)")
            .arg(burnRatio, 0, 'f', 2)
            .arg(BurnGoal, 0, 'f', 1)
            .arg(GoalText(burnRatio <= BurnGoal)));
    Say(QStringLiteral("verification / sequential read: %1 (goal >= %2: %3)")
            .arg(verifyRatio, 0, 'f', 2)
            .arg(VerifyGoal, 0, 'f', 1)
            .arg(GoalText(verifyRatio >= VerifyGoal)));
    QFile::remove(imageA);
    QFile::remove(imageB);
    QFile::remove(prebuilt);
    return outcome == QStringLiteral("all identical") &&
                   oneDiskOutcome == QStringLiteral("all identical")
               ? 0
               : 1;
}
