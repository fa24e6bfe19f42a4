/*
 * Checks ReadJolietRoot and DiscVerifier against an ISO image that genisoimage builds in a
 * temporary folder from three source files, read back through a DiscReader lambda over that file.
 * SetUp writes the sources, records their disc names and builds the image. Verify runs a
 * DiscVerifier inside a local event loop, collecting each FileChecked verdict and the Finished
 * summary. The tests overwrite bytes of the image or of a source to damage it, then compare the
 * errors, verdicts and counts that come back.
 */
#include "burn/DiscImageTools.h"
#include "burn/DiscVerifier.h"
#include "platform/IsoImage.h"
#include "support/Fixtures.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
constexpr qint64 MiB = 1048576;

// An image made by genisoimage from three files, read through a plain file reader.
class DiscVerifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // 5 * 1048576 + 7 = 5,242,887 bytes, so the file does not end on a whole MiB.
        QByteArray big(5 * MiB + 7, Qt::Uninitialized);
        // A fixed seed gives the same contents on every run.
        QRandomGenerator generator(19);
        for (char& byte : big)
            byte = static_cast<char>(generator.bounded(256));
        AddSource(QStringLiteral("big.bin"), big);
        AddSource(QString(110, QLatin1Char('n')) + QStringLiteral(".txt"), "long name");
        AddSource(QStringLiteral("žluťoučký kůň;1.txt"), "kůň");
        IsoImageSpec spec;
        spec.volumeLabel = QStringLiteral("Check");
        // genisoimage gets the DiscName form of each name, while sources keep the JolietName form,
        // which is the name the Joliet folder is expected to list.
        for (const VerifySource& source : sources)
            spec.files.push_back({source.path, nameOnDisc.value(source.path)});
        QProcess maker;
        // The image is taken from genisoimage's standard output and written straight into
        // disc.iso.
        maker.setStandardOutputFile(image);
        maker.start(QStandardPaths::findExecutable(QStringLiteral("genisoimage")),
                    IsoImageArguments(spec, false));
        // If genisoimage is not installed, start fails, waitForFinished returns false and SetUp
        // stops here.
        ASSERT_TRUE(maker.waitForFinished(60000));
        ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    }

    void AddSource(const QString& name, const QByteArray& bytes) {
        // Source files are named by position (source0, source1, ...), so only the disc name
        // carries the name under test, and sources[i] follows the order of the AddSource calls.
        const QString path = dir.filePath(QStringLiteral("source%1").arg(sources.size()));
        ASSERT_TRUE(Fixtures::WriteBytes(path, bytes));
        nameOnDisc.insert(path, DiscName(name));
        sources.append({path, JolietName(DiscName(name))});
    }

    static DiscReader FileReader(const QString& path) {
        // The file is reopened on every call. Any failed open or seek, or fewer bytes than asked
        // (as for a read past the end of the image), becomes the error "short read".
        return [path](qint64 offset, char* data, qint64 size, QString* error) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !file.seek(offset) ||
                file.read(data, size) != size) {
                *error = QStringLiteral("short read");
                return false;
            }
            return true;
        };
    }

    // ReadWrite does not truncate, so only the patched bytes change.
    void Patch(qint64 offset, const QByteArray& bytes) {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
    // return void.
    QByteArray ImageBytes(qint64 offset, qint64 size) {
        QFile file(image);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.seek(offset));
        return file.read(size);
    }

    struct Run {
        QList<FileVerdict> verdicts;
        VerifySummary summary;
        bool finished = false;
    };

    // Verifies the sources against the image; reader defaults to the image file.
    Run Verify(const QList<VerifySource>& checked, DiscReader reader = {},
               DiscVerifier** running = nullptr) {
        Run run;
        // The verifier lives on this stack frame, so the pointer handed out through running is
        // valid only until Verify returns.
        DiscVerifier verifier(reader ? reader : FileReader(image), checked);
        if (running)
            *running = &verifier;
        QEventLoop loop;
        QObject::connect(&verifier, &DiscVerifier::FileChecked,
                         [&run](const FileVerdict& verdict) { run.verdicts.append(verdict); });
        QObject::connect(&verifier, &DiscVerifier::Finished, &loop,
                         [&](const VerifySummary& summary) {
                             run.summary = summary;
                             run.finished = true;
                             loop.quit();
                         });
        // If the timeout quits the loop first, finished stays false, which is why every test
        // asserts it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        verifier.Start();
        loop.exec();
        return run;
    }

    QTemporaryDir dir;
    QString image = dir.filePath(QStringLiteral("disc.iso"));
    QList<VerifySource> sources;
    QMap<QString, QString> nameOnDisc;
};

TEST_F(DiscVerifierTest, JolietRootHoldsEveryFileWhereItsBytesLie) {
    const DiscDirectory root = ReadJolietRoot(FileReader(image));
    ASSERT_EQ(root.error, QString());
    ASSERT_EQ(root.files.size(), sources.size());
    for (const VerifySource& source : sources) {
        const auto found =
            std::find_if(root.files.begin(), root.files.end(),
                         [&](const DiscFileExtent& f) { return f.name == source.discName; });
        ASSERT_NE(found, root.files.end()) << source.discName.toStdString();
        const QByteArray original = DiscImageTools::ReadAll(source.path);
        EXPECT_EQ(found->size, original.size());
        // Each file's data must start on a block boundary.
        EXPECT_EQ(found->offset % DiscBlockBytes, 0);
        EXPECT_TRUE(ImageBytes(found->offset, found->size) == original)
            << source.discName.toStdString();
    }
}

// The folder comes from the disc: damaged lengths and places end in an error, never in a
// read outside what was read.
TEST_F(DiscVerifierTest, DamagedFoldersAreRefused) {
    // A copy of the whole image, restored before each damage so that only one fault is present at
    // a time.
    const QByteArray pristine = ImageBytes(0, QFileInfo(image).size());
    qint64 joliet = -1;
    // Volume descriptors start at block 16. A Joliet supplementary descriptor holds the escape
    // sequence "%/E" at byte 88 of its block.
    for (qint64 block = 16; block < 32 && joliet < 0; ++block) {
        if (pristine.mid(block * DiscBlockBytes + 88, 3) == "%/E")
            joliet = block * DiscBlockBytes;
    }
    ASSERT_GT(joliet, 0);
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, 0);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
        return bytes;
    };
    quint32 rootBlock = 0;
    // The root record sits at byte 156 of the descriptor, and its extent starts 2 bytes into that
    // record as a little-endian 32-bit value. With bytes 14 00 00 00, rootBlock is 0x14 = 20 and
    // root is 20 * DiscBlockBytes.
    for (int i = 3; i >= 0; --i)
        rootBlock = (rootBlock << 8) | static_cast<uchar>(pristine[joliet + 156 + 2 + i]);
    const qint64 root = static_cast<qint64>(rootBlock) * DiscBlockBytes;
    // The first file record follows the folder's own two 34-byte records.
    const qint64 firstRecord = root + 34 + 34;

    struct Damage {
        const char* what;
        qint64 offset;
        QByteArray bytes;
        const char* error;
    };
    // Byte 10 of the root record holds the folder length. A length of 80 covers the two 68 bytes
    // of self and parent records but only 12 bytes of the first file record. A record length of 20
    // is below the 33-byte fixed part of a record. Byte 32 of a record holds the name length, and
    // 250 overruns the record.
    const Damage damages[] = {
        {"no Joliet escape sequences", joliet + 88, "xxx", "The disc has no Joliet folder."},
        {"folder size 0", joliet + 156 + 10, le32(0), "The folder of the disc is damaged."},
        {"folder size 1 GiB", joliet + 156 + 10, le32(1u << 30),
         "The folder of the disc is damaged."},
        {"folder beyond the disc", joliet + 156 + 2, le32(0x7fffffff), "short read"},
        {"folder ending inside a record", joliet + 156 + 10, le32(80),
         "The folder of the disc is damaged."},
        {"record shorter than its fields", firstRecord, QByteArray(1, 20),
         "The folder of the disc is damaged."},
        {"name longer than its record", firstRecord + 32, QByteArray(1, static_cast<char>(250)),
         "The folder of the disc is damaged."},
    };
    for (const Damage& damage : damages) {
        Patch(0, pristine);
        Patch(damage.offset, damage.bytes);
        const DiscDirectory result = ReadJolietRoot(FileReader(image));
        EXPECT_EQ(result.error, QString::fromUtf8(damage.error)) << damage.what;
        // A folder that fails to read yields no partial list.
        EXPECT_TRUE(result.files.isEmpty()) << damage.what;
    }
}

TEST_F(DiscVerifierTest, ReportsEachFileInDiscOrderWithItsFirstDifference) {
    const DiscDirectory root = ReadJolietRoot(FileReader(image));
    ASSERT_EQ(root.error, QString());
    QList<DiscFileExtent> inDiscOrder = root.files;
    // Sorting by extent offset gives the order in which the files lie on the disc.
    std::sort(inDiscOrder.begin(), inDiscOrder.end(),
              [](const DiscFileExtent& a, const DiscFileExtent& b) { return a.offset < b.offset; });
    const auto pathOf = [&](const QString& discName) {
        for (const VerifySource& source : sources) {
            if (source.discName == discName)
                return source.path;
        }
        return QString();
    };

    // Clean: all identical, reported in disc order whatever the order asked.
    QList<VerifySource> reversed(sources.rbegin(), sources.rend());
    const Run clean = Verify(reversed);
    ASSERT_TRUE(clean.finished);
    EXPECT_TRUE(clean.summary.Passed());
    EXPECT_EQ(clean.summary.files, 3);
    ASSERT_EQ(clean.verdicts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clean.verdicts[i].path, pathOf(inDiscOrder[i].name));
        EXPECT_EQ(clean.verdicts[i].difference, QString());
    }

    // A byte changed past the first read of the big file, a source grown since the burn, and
    // a file that is not on the disc.
    const DiscFileExtent big =
        *std::find_if(root.files.begin(), root.files.end(),
                      [&](const DiscFileExtent& f) { return f.name == QStringLiteral("big.bin"); });
    // 4 * 1048576 + 10 = 4,194,314 counts from zero. The expected message says byte 4,194,315, so
    // the verifier numbers bytes from one.
    const qint64 changedAt = 4 * MiB + 10;
    // Inverting every bit guarantees that the byte differs.
    Patch(big.offset + changedAt,
          QByteArray(1, static_cast<char>(~ImageBytes(big.offset + changedAt, 1)[0])));
    // sources[1] is the long-name file. Its "long name" text is 9 bytes, and appending "!" makes
    // the source 10.
    QFile grown(sources[1].path);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    ASSERT_EQ(grown.write("!"), 1);
    grown.close();
    QList<VerifySource> checked = sources;
    // sources[2]'s path now appears twice, so the multimap below holds two values for it. One
    // entry passes and the missing.txt entry fails, which gives 3 failures in all.
    checked.append({sources[2].path, QStringLiteral("missing.txt")});
    const Run damaged = Verify(checked);
    ASSERT_TRUE(damaged.finished);
    EXPECT_FALSE(damaged.summary.Passed());
    EXPECT_EQ(damaged.summary.files, 4);
    EXPECT_EQ(damaged.summary.failed, 3);
    QMultiMap<QString, QString> differences;
    for (const FileVerdict& verdict : damaged.verdicts)
        differences.insert(verdict.path, verdict.difference);
    ASSERT_EQ(damaged.verdicts.size(), 4);
    // The file that is not on the disc is reported first, ahead of the files taken in disc order.
    EXPECT_EQ(damaged.verdicts[0].difference, QStringLiteral("Not found on the disc"));
    EXPECT_EQ(differences.values(sources[0].path),
              QStringList{QStringLiteral("First difference at byte 4,194,315")});
    EXPECT_EQ(differences.values(sources[1].path),
              QStringList{QStringLiteral("The disc holds 9 bytes, the source 10")});
    EXPECT_TRUE(differences.values(sources[2].path).contains(QString()));
}

TEST_F(DiscVerifierTest, StopEndsTheRunAsCancelledAndAnUnreadableDiscFailsIt) {
    DiscVerifier* running = nullptr;
    const DiscReader reader = FileReader(image);
    const Run stopped = Verify(
        sources,
        [&](qint64 offset, char* data, qint64 size, QString* error) {
            // The folder is read in small pieces; the big file's first read stops the run.
            if (size > 2 * DiscBlockBytes && running)
                running->Stop();
            return reader(offset, data, size, error);
        },
        &running);
    ASSERT_TRUE(stopped.finished);
    EXPECT_TRUE(stopped.summary.cancelled);
    EXPECT_FALSE(stopped.summary.Passed());

    // The lowest file offset marks where the folder ends and file data begins.
    qint64 firstFile = std::numeric_limits<qint64>::max();
    for (const DiscFileExtent& file : ReadJolietRoot(reader).files)
        firstFile = qMin(firstFile, file.offset);
    const Run unreadable =
        Verify(sources, [&](qint64 offset, char* data, qint64 size, QString* error) {
            // Reading the folder still succeeds, but every file read fails. All three files then
            // fail with the reader's error behind the fixed prefix.
            if (offset >= firstFile) {
                *error = QStringLiteral("medium error");
                return false;
            }
            return reader(offset, data, size, error);
        });
    ASSERT_TRUE(unreadable.finished);
    EXPECT_EQ(unreadable.summary.failed, 3);
    for (const FileVerdict& verdict : unreadable.verdicts)
        EXPECT_EQ(verdict.difference, QStringLiteral("The disc cannot be read: medium error"));
}
} // namespace
