/*
 * Drives the libburn-backed DiscBurner against a "stdio:" pseudo drive whose medium is an image
 * file in a temporary folder, then reads that image back with outside tools. The fixture points
 * the pseudo-drive environment variable at one address, creates the burner, selects its single
 * device and reads medium information before any project exists. Each test then builds a project
 * with NewProject and Add, calls Prepare, and burns through BurnAndWait, which spins a local event
 * loop until OnBurnDone. Progress and finalize signals are counted in fixture fields, and teardown
 * destroys the burner before checking that no genisoimage child is left.
 */
#include "burn/DiscImageTools.h"
#include "burn/DiscVerifier.h"
#include "platform/LibburnBurner.h"
#include "support/Fixtures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace DiscImageTools;

namespace {
// 2^30 bytes; files are sized with resize in these units, so a test can pass free space or the 4
// GiB boundary without writing that much data.
constexpr qint64 GiB = 1073741824;

// A burner on one pseudo drive, with the events of its jobs recorded.
class LibburnBurnerTest : public ::testing::Test {
protected:
    // Every path in the tests lives under this folder, so nothing can run without it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        // The burner goes first, so that its jobs and their children are gone before the child
        // count below is taken.
        burner.reset();
        qunsetenv(PseudoDrivesVariable);
        EXPECT_EQ(ChildCount(QStringLiteral("genisoimage")), 0);
    }

    // The address must name exactly one pseudo drive: devices are numbered from 1, and device 1
    // must come back as the same address.
    void Open(const QString& address) {
        qputenv(PseudoDrivesVariable, address.toLocal8Bit());
        burner = CreateLibburnBurner();
        burner->SetActive(true);
        ASSERT_TRUE(burner->Active());
        burner->GetDevices();
        ASSERT_EQ(burner->DeviceCount(), 1);
        EXPECT_EQ(burner->Devices(1), address);
        burner->SetBurnDevice(1);
        burner->GetMediumInformation(0);
        ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
        // Connected only after medium information is read, so the counters see burn events alone;
        // only the percent argument is kept.
        QObject::connect(burner.get(), &DiscBurner::OnProcess,
                         [this](float percent, float, float, double, double) {
                             lastPercent = percent;
                             ++progressEvents;
                         });
        QObject::connect(burner.get(), &DiscBurner::OnFinalize, [this] { ++finalizeEvents; });
    }

    void NewProject(const QString& label) {
        // Clearing first matters where one test builds several projects in turn, so files from an
        // earlier project never carry over.
        burner->ClearAll();
        burner->SetProjectType(ptISOUDF);
        burner->Options.VolumeLabel = label;
        burner->ISOInfo.ApplicationIdentifier = QStringLiteral("Velmora Video Converter");
    }

    // Returns the error text left by AddFile, so an empty string means the file was accepted at
    // the disc root.
    QString Add(const QString& path, const QString& name) {
        burner->AddFile(path, QStringLiteral("\\"), name, false, spDontSavePath);
        return burner->LastErrorText();
    }

    // Burns the prepared project; the error text of the done event, or "no event".
    QString BurnAndWait(const std::function<void()>& whileRunning = {}) {
        QEventLoop loop;
        QString result = QStringLiteral("no event");
        // The loop is the context object, so this handler is dropped when the loop goes out of
        // scope and repeated calls do not stack handlers.
        QObject::connect(burner.get(), &DiscBurner::OnBurnDone, &loop, [&](const QString& error) {
            result = error;
            loop.quit();
        });
        if (!burner->Burn())
            return QStringLiteral("refused: ") + burner->LastErrorText();
        if (whileRunning)
            whileRunning();
        // If no done event arrives within 120 s, the loop still ends and "no event" is returned.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<DiscBurner> burner;
    float lastPercent = 0;
    int progressEvents = 0;
    int finalizeEvents = 0;
};

TEST_F(LibburnBurnerTest, OddNamesReadBackWholeThroughRockRidgeAndUdf) {
    // Folders and names with the characters genisoimage's graft points treat specially.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("odd=dir\\x")));
    // "\\x" is a single backslash in C++, so the folder name really holds '=' and '\'.
    const QString odd = dir.filePath(QStringLiteral("odd=dir\\x"));
    const QString clip = odd + QStringLiteral("/clip=1.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.5));
    const QString text = odd + QStringLiteral("/notes.txt");
    ASSERT_TRUE(Fixtures::WriteBytes(text, QByteArray("first\\=second")));
    // A link to the clip: the disc holds the clip itself.
    const QString link = odd + QStringLiteral("/link.mp4");
    // The link is added under the long name; its read-back must equal the clip's bytes.
    ASSERT_TRUE(QFile::link(clip, link));
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    Open(QStringLiteral("stdio:") + image);
    EXPECT_EQ(burner->MediumInformation().MediumTypeCode, mtcImageFile);
    EXPECT_GT(burner->MediumInformation().MediumFreeSize, 0);

    NewProject(QStringLiteral("Žluťoučký kůň"));
    // The stem is 110 letters, so longStem + "1.mp4" is 115 characters long.
    const QString longStem(110, QLatin1Char('n'));
    const QStringList accepted{QStringLiteral("clip=1.mp4"), QStringLiteral("back\\slash.txt"),
                               QStringLiteral("žluťoučký kůň.mp4"), QStringLiteral("x:y*z?.txt"),
                               longStem + QStringLiteral("1.mp4")};
    EXPECT_EQ(Add(clip, accepted[0]), QString());
    EXPECT_EQ(Add(text, accepted[1]), QString());
    EXPECT_EQ(Add(clip, accepted[2]), QString());
    EXPECT_EQ(Add(text, accepted[3]), QString());
    EXPECT_EQ(Add(link, accepted[4]), QString());
    // Refused: the same name (also once shortened), names that read the same in Joliet and
    // UDF or differ only in letter case, a name the image tool cannot take, a missing file.
    EXPECT_EQ(Add(text, accepted[0]),
              QStringLiteral("A file with the same name is already on the disc"));
    const QString collision =
        QStringLiteral("A file whose name reads the same in Joliet and UDF is already on the disc");
    // Both long names shorten to the same 99-letter stem plus ".mp4", so the second is refused as
    // a duplicate rather than as a collision.
    EXPECT_EQ(Add(text, longStem + QStringLiteral("2.mp4")),
              QStringLiteral("A file with the same name is already on the disc"));
    EXPECT_EQ(Add(text, QStringLiteral("CLIP=1.MP4")), collision);
    EXPECT_EQ(Add(text, QStringLiteral("X:Y*Z?.TXT")), collision);
    // Only a non-empty error is required here, not any fixed wording.
    EXPECT_FALSE(Add(text, QStringLiteral("ends\\")).isEmpty());
    EXPECT_FALSE(
        Add(dir.filePath(QStringLiteral("none.mp4")), QStringLiteral("none.mp4")).isEmpty());
    // Five of the eleven attempts above were accepted.
    EXPECT_EQ(burner->DataProjectCount(), 5);

    burner->Prepare();
    ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
    EXPECT_EQ(BurnAndWait(), QString());
    EXPECT_EQ(finalizeEvents, 1);
    EXPECT_GT(progressEvents, 0);

    // A name too long for Joliet and UDF is shortened in its stem, in every tree alike.
    const QString shortened = QString(99, QLatin1Char('n')) + QStringLiteral(".mp4");
    // Only the long name changes on the disc; the list is sorted because RockRidgeNames is
    // compared to it in order.
    QStringList expectedNames = accepted;
    expectedNames[4] = shortened;
    expectedNames.sort();
    EXPECT_EQ(RockRidgeNames(image), expectedNames);
    const QByteArray clipBytes = ReadAll(clip);
    EXPECT_EQ(RockRidgeFile(image, accepted[0]), clipBytes);
    EXPECT_EQ(RockRidgeFile(image, accepted[1]), ReadAll(text));
    // Reading the shortened name yields the clip, which shows that the link was followed.
    EXPECT_EQ(RockRidgeFile(image, shortened), clipBytes);

    const QString description = IsoDescription(image);
    EXPECT_TRUE(description.contains(QStringLiteral("Joliet with UCS level 3 found")));
    EXPECT_TRUE(description.contains(QStringLiteral("Rock Ridge signatures version 1 found")));
    EXPECT_TRUE(description.contains(QStringLiteral("Application id: Velmora Video Converter")));
    const QMap<QString, QString> udf = UdfInfo(image);
    EXPECT_EQ(udf.value(QStringLiteral("udfrev")), QStringLiteral("1.02"));
    EXPECT_EQ(udf.value(QStringLiteral("label")), QStringLiteral("Žluťoučký kůň"));

    // UDF (like Joliet) keeps what genisoimage makes of a name: "*:;?\" replaced; the
    // contents stay whole.
    const QString out = dir.filePath(QStringLiteral("udf"));
    ASSERT_TRUE(ExtractUdf(image, out));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/žluťoučký kůň.mp4")), clipBytes);
    // Worked case: "x:y*z?.txt" becomes "x_y_z_.txt", and "back\slash.txt" becomes
    // "back_slash.txt".
    EXPECT_EQ(ReadAll(out + QStringLiteral("/x_y_z_.txt")), ReadAll(text));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/back_slash.txt")), ReadAll(text));
    EXPECT_EQ(ReadAll(out + QLatin1Char('/') + shortened), clipBytes);
}

TEST_F(LibburnBurnerTest, PrepareRefusesWhatCannotBeBurned) {
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    Open(QStringLiteral("stdio:") + image);

    NewProject(QStringLiteral("Empty"));
    // An empty project fails in Prepare, and the failure leaves it unprepared.
    burner->Prepare();
    EXPECT_EQ(burner->LastErrorText(), QStringLiteral("There are no files to burn."));
    // Burn refuses, and its own message replaces the one left by Prepare.
    EXPECT_FALSE(burner->Burn());
    EXPECT_EQ(burner->LastErrorText(), QStringLiteral("The project is not prepared."));

    // A sparse file larger than the free space of the folder the image would go to.
    const QString huge = dir.filePath(QStringLiteral("huge.ts"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Free space plus 1 GiB, so the image can never fit in the folder it would be written to.
    ASSERT_TRUE(file.resize(QStorageInfo(dir.path()).bytesAvailable() + GiB));
    file.close();
    NewProject(QStringLiteral("Huge"));
    EXPECT_EQ(Add(huge, QStringLiteral("huge.ts")), QString());
    burner->Prepare();
    EXPECT_TRUE(burner->LastErrorText().startsWith(QStringLiteral("Not enough free space")))
        << burner->LastErrorText().toStdString();

    // A file deleted after it was added.
    const QString gone = dir.filePath(QStringLiteral("gone.txt"));
    ASSERT_TRUE(Fixtures::WriteBytes(gone, "x"));
    NewProject(QStringLiteral("Gone"));
    EXPECT_EQ(Add(gone, QStringLiteral("gone.txt")), QString());
    // The file is removed after Add, so only Prepare's own check can catch it.
    QFile::remove(gone);
    burner->Prepare();
    EXPECT_EQ(burner->LastErrorText(), QStringLiteral("File not found: ") + gone);
    // A failed Prepare leaves no image file behind.
    EXPECT_FALSE(QFile::exists(image));
}

// An older, larger image in the file must not show through after the new one: a finished
// burn and a cancelled one both leave just what they wrote.
TEST_F(LibburnBurnerTest, BurningOverAnImageFileTruncatesIt) {
    const QString image = dir.filePath(QStringLiteral("old.iso"));
    const QByteArray oldTail("the old disc's last bytes");
    // Refills the file as a 3 GiB image whose last bytes are oldTail; it is called before each of
    // the two burns.
    const auto makeOldImage = [&] {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(3 * GiB));
        ASSERT_TRUE(file.seek(3 * GiB - oldTail.size()));
        ASSERT_EQ(file.write(oldTail), oldTail.size());
    };
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(clip, 1.0));
    const QString big = dir.filePath(QStringLiteral("big.ts"));
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(bigFile.resize(GiB));
    bigFile.close();

    makeOldImage();
    Open(QStringLiteral("stdio:") + image);
    NewProject(QStringLiteral("New"));
    EXPECT_EQ(Add(clip, QStringLiteral("clip.mp4")), QString());
    burner->Prepare();
    ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
    EXPECT_EQ(BurnAndWait(), QString());
    // A one-second clip gives an image far below 4 MiB, so a smaller file shows that the old 3 GiB
    // were cut off.
    EXPECT_LT(QFileInfo(image).size(), 4 * 1048576);
    const ToolResult listing =
        DiscImageTools::Run(QStringLiteral("7z"), {QStringLiteral("l"), image});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_FALSE(listing.output.contains("WARNING")) << listing.output.toStdString();
    EXPECT_FALSE(listing.errors.contains("data after the end")) << listing.errors.toStdString();

    // The same burner is reused for the second round; Open is not called again.
    makeOldImage();
    NewProject(QStringLiteral("Cancelled"));
    EXPECT_EQ(Add(big, QStringLiteral("big.ts")), QString());
    burner->Prepare();
    ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
    // This second handler aborts at the first progress report of at least 1 and stays connected
    // for the rest of the test.
    QObject::connect(burner.get(), &DiscBurner::OnProcess,
                     [this](float percent, float, float, double, double) {
                         if (percent >= 1)
                             burner->Abort();
                     });
    EXPECT_EQ(BurnAndWait(), QStringLiteral("Burn cancelled by user."));
    // The 1 GiB source never completes, so a file under 1 GiB without oldTail at its end shows
    // that the cancelled image was truncated too.
    EXPECT_LT(QFileInfo(image).size(), GiB);
    EXPECT_FALSE(ReadAll(image).endsWith(oldTail));
}

// The written disc is read back through the drive and compared with its sources: a clean burn
// verifies, and a byte changed on the disc afterwards is found in the file that holds it.
TEST_F(LibburnBurnerTest, WrittenDataVerifiesAndAChangedByteNamesItsFile) {
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    const QString first = dir.filePath(QStringLiteral("first.bin"));
    const QString second = dir.filePath(QStringLiteral("second.bin"));
    const QByteArray marker("the second file's own bytes");
    // The first file is all 'a' and the second all 'b' apart from the marker, so the marker occurs
    // once in the image.
    ASSERT_TRUE(Fixtures::WriteBytes(first, QByteArray(300000, 'a')));
    ASSERT_TRUE(
        Fixtures::WriteBytes(second, QByteArray(5000, 'b') + marker + QByteArray(5000, 'b')));
    Open(QStringLiteral("stdio:") + image);
    NewProject(QStringLiteral("Verify"));
    EXPECT_EQ(Add(first, QStringLiteral("first.bin")), QString());
    EXPECT_EQ(Add(second, QStringLiteral("second.bin")), QString());
    burner->Prepare();
    ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
    ASSERT_EQ(BurnAndWait(), QString());

    // Builds sources from the project's files and reads the disc through the burner; it waits for
    // Finished for at most 60 s.
    const auto verify = [&] {
        QList<VerifySource> sources;
        for (const TDataFile& file : burner->DataProjectFiles())
            sources.append({file.SourcePath, file.DiscName});
        DiscVerifier verifier(
            [this](qint64 offset, char* bytes, qint64 size, QString* error) {
                return burner->ReadDisc(offset, bytes, size, error);
            },
            sources);
        QList<FileVerdict> verdicts;
        VerifySummary summary;
        QEventLoop loop;
        QObject::connect(&verifier, &DiscVerifier::FileChecked,
                         [&](const FileVerdict& verdict) { verdicts.append(verdict); });
        QObject::connect(&verifier, &DiscVerifier::Finished, &loop,
                         [&](const VerifySummary& result) {
                             summary = result;
                             loop.quit();
                         });
        verifier.Start();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return std::make_pair(summary, verdicts);
    };

    const auto [clean, cleanVerdicts] = verify();
    EXPECT_TRUE(clean.Passed()) << clean.error.toStdString();
    EXPECT_EQ(clean.files, 2);
    ASSERT_EQ(cleanVerdicts.size(), 2);
    for (const FileVerdict& verdict : cleanVerdicts)
        EXPECT_EQ(verdict.difference, QString()) << verdict.path.toStdString();

    // One byte of the second file changed on the disc.
    QByteArray disc = ReadAll(image);
    const qsizetype at = disc.indexOf(marker);
    ASSERT_GE(at, 0);
    // Worked case: the marker starts at 0-based offset 5000 of the second file, and the verifier
    // reports that offset as "byte 5001".
    disc[at] = 'T';
    // The whole image is rewritten with the one changed byte, and the same burner then reads it
    // back.
    ASSERT_TRUE(Fixtures::WriteBytes(image, disc));
    const auto [changed, changedVerdicts] = verify();
    EXPECT_FALSE(changed.Passed());
    EXPECT_EQ(changed.failed, 1);
    for (const FileVerdict& verdict : changedVerdicts) {
        if (verdict.path == second)
            EXPECT_EQ(verdict.difference,
                      QStringLiteral("First difference at byte ") + QLocale().toString(5001));
        else
            EXPECT_EQ(verdict.difference, QString()) << verdict.path.toStdString();
    }
}

// Writes an image of a little over 4 GiB to disk, which takes about half a minute: the test
// runs under a label of its own.
class LibburnBurnerLarge : public LibburnBurnerTest {};

TEST_F(LibburnBurnerLarge, FileOver4GiBIsWholeInUdf) {
    // One byte past 4 GiB, so the size does not fit in 32 bits.
    constexpr qint64 Size = 4 * GiB + 1;
    // The test is skipped unless three times that size is free in the folder.
    if (QStorageInfo(dir.path()).bytesAvailable() < 3 * Size)
        GTEST_SKIP() << "not enough free disk for a 4 GiB image";
    const QString big = dir.filePath(QStringLiteral("big.ts"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Size));
    ASSERT_TRUE(file.seek(Size - 1));
    // Only the final byte holds data ('!'), at offset Size - 1.
    ASSERT_EQ(file.write("!", 1), 1);
    file.close();
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    Open(QStringLiteral("stdio:") + image);
    NewProject(QStringLiteral("Big"));
    EXPECT_EQ(Add(big, QStringLiteral("big.ts")), QString());
    burner->Prepare();
    ASSERT_EQ(burner->LastError(), 0) << burner->LastErrorText().toStdString();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(BurnAndWait(), QString());
    std::cout << "4 GiB burn took " << timer.elapsed() << " ms\n";
    // UDF must report the full size, including that final byte.
    EXPECT_EQ(UdfSizes(image).value(QStringLiteral("big.ts")), Size);
}
} // namespace
