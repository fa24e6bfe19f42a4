#include "filelist/RowBuilder.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "profiles/OptionBuilder.h"
#include "support/Fixtures.h"
#include "watch/WatchSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
struct Shown : WatchView {
    void AddLog(const QString& text, LogColor, bool) override { log << text; }
    void SetRunningFiles(const QList<RunningFile>&) override {}
    // How often each source was taken up (its path is a line of its block).
    int TimesTaken(const QString& path) const { return static_cast<int>(log.count(path)); }
    // Files whose block ends well (each run also says so of loading the converter).
    int Converted() const {
        int converted = 0;
        for (int i = 1; i < log.size(); ++i)
            converted += log[i] == QLatin1String("Success!") &&
                         log[i - 1] != QLatin1String("Loading AV components...");
        return converted;
    }
    std::string Text() const { return log.join(QLatin1Char('\n')).toStdString(); }
    QStringList log;
};

// Extraction to MP3, as the settings' defaults give it, of every file that keeps still.
WatchSettings Extracting(const QString& folder, const QString& output, const QString& ledger,
                         qint64 quietMs) {
    const ConversionSnapshot snapshot = SnapshotFromPositions(SettingPositions());
    WatchSettings settings;
    settings.folder = folder;
    settings.outputFolder = output;
    settings.ledgerFile = ledger;
    settings.quietMs = quietMs;
    settings.filesAtOnce = 2;
    settings.run.kind = RunKind::Audio;
    settings.run.options = BuildAudioOptions(snapshot);
    settings.run.extension = Catalogue::AudioFormatExtension(0);
    settings.listFile = [snapshot](const QString& path, QString& reason) -> std::optional<RunFile> {
        FFDecoder decoder;
        if (!decoder.LoadFile(path)) {
            reason = decoder.LastErrMsg();
            return std::nullopt;
        }
        const ProbedFile probed = ReadProbedFile(decoder, path, QFileInfo(path).size());
        return RunFile{QFileInfo(path).fileName(), path, BuildAudioOptions(snapshot, probed.source),
                       0};
    };
    settings.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
    settings.decoderFactory = [] { return std::make_unique<FFDecoder>(); };
    return settings;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets the session work for a while, whatever happens.
void Idle(int ms) {
    Fixtures::WaitFor([] { return false; }, ms);
}
} // namespace

// Fifty files dropped at once (and a few that are no sources) are each converted once, the
// outputs in a folder inside the watched one are never taken, a restart converts nothing
// again, and a file replaced by a new one of the same name is converted again.
TEST(WatchSession, EachFileOnceAndNeverItsOwnOutputs) {
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    const QString out = watched + QStringLiteral("/out");
    const QString ledger = dir.filePath(QStringLiteral("state/watch.json"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(staging) && QDir().mkpath(watched + QStringLiteral("/sub")));
    const QString clip = staging + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.3));
    QStringList sources;
    for (int i = 0; i < 50; ++i) {
        sources << QStringLiteral("%1/%2clip%3.mp4")
                       .arg(watched, i % 2 ? QStringLiteral("sub/") : QString())
                       .arg(i);
        ASSERT_TRUE(QFile::copy(clip, staging + QStringLiteral("/%1.mp4").arg(i)));
    }
    ASSERT_TRUE(Fixtures::WriteBytes(watched + QStringLiteral("/notes.txt"), "not a video"));
    // A film without sound: its extraction fails, in each watch once.
    const QString mute = watched + QStringLiteral("/sub/mute.mp4");
    ASSERT_TRUE(
        Fixtures::MakeClip(staging + QStringLiteral("/mute.mp4"), 0.3, {QStringLiteral("-an")}));
    ASSERT_TRUE(Fixtures::WriteBytes(watched + QStringLiteral("/.hidden.mp4"), "hidden"));

    {
        Shown shown;
        WatchSession session(Extracting(watched, out, ledger, 300), shown);
        ASSERT_TRUE(session.Start()) << shown.Text();
        // All at once: renamed in, each whole as it appears.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(QFile::rename(staging + QStringLiteral("/%1.mp4").arg(i), sources[i]));
        ASSERT_TRUE(Fixtures::WriteBytes(watched + QStringLiteral("/broken.mp4"), "no media"));
        ASSERT_TRUE(QFile::rename(staging + QStringLiteral("/mute.mp4"), mute));
        EXPECT_TRUE(Fixtures::WaitFor(
            [&] {
                return shown.Converted() == 50 && shown.TimesTaken(mute) == 1 && !session.Busy();
            },
            180000))
            << shown.Text();
        Idle(1500); // several quiet times: nothing more is taken
        EXPECT_EQ(shown.Converted(), 50);
        EXPECT_EQ(shown.TimesTaken(mute), 1) << shown.Text();
        for (const QString& source : sources)
            EXPECT_EQ(shown.TimesTaken(source), 1) << source.toStdString();
        EXPECT_EQ(Fixtures::FilesBelow(out).size(), 50);
        EXPECT_EQ(FilesIn(out + QStringLiteral("/sub")).size(), 25) << "sub-folders mirrored";
        EXPECT_EQ(shown.log.filter(QStringLiteral("Skipped \"")).size(), 1) << shown.Text();
        EXPECT_TRUE(shown.log.filter(QStringLiteral("notes.txt")).isEmpty());
        EXPECT_TRUE(shown.log.filter(QStringLiteral(".hidden.mp4")).isEmpty());
    }
    {
        Shown shown;
        WatchSession session(Extracting(watched, out, ledger, 300), shown);
        ASSERT_TRUE(session.Start());
        // What failed is tried again at the next start (a full disk may have room now), and
        // nothing else is.
        EXPECT_TRUE(Fixtures::WaitFor(
            [&] { return shown.TimesTaken(mute) == 1 && !session.Busy(); }, 30000))
            << shown.Text();
        Idle(1500);
        EXPECT_EQ(shown.TimesTaken(mute), 1) << shown.Text();
        EXPECT_EQ(shown.Converted(), 0) << shown.Text();
        EXPECT_TRUE(shown.log.filter(QStringLiteral("Skipped \"")).isEmpty()) << shown.Text();

        // A new file under an old name: converted again, its own earlier output replaced.
        const QString output = out + QStringLiteral("/clip0.mp3");
        const qint64 before = QFileInfo(output).size();
        ASSERT_TRUE(Fixtures::MakeClip(staging + QStringLiteral("/longer.mp4"), 2.0));
        ASSERT_TRUE(QFile::remove(sources[0]));
        ASSERT_TRUE(QFile::rename(staging + QStringLiteral("/longer.mp4"), sources[0]));
        EXPECT_TRUE(
            Fixtures::WaitFor([&] { return shown.Converted() == 1 && !session.Busy(); }, 60000))
            << shown.Text();
        EXPECT_GT(QFileInfo(output).size(), before);
        EXPECT_EQ(Fixtures::FilesBelow(out).size(), 50);
    }
}

// A file written bit by bit is not taken while it grows, only once it has kept still.
TEST(WatchSession, AFileIsNotTakenWhileItIsWritten) {
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    const QString made = dir.filePath(QStringLiteral("made.mp4"));
    ASSERT_TRUE(Fixtures::MakeClip(made, 1.0));
    QFile source(made);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    Shown shown;
    WatchSession session(Extracting(watched, dir.filePath(QStringLiteral("out")),
                                    dir.filePath(QStringLiteral("watch.json")), 1500),
                         shown);
    ASSERT_TRUE(session.Start());
    const QString growing = watched + QStringLiteral("/growing.mp4");
    QFile target(growing);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    constexpr int Pieces = 10;
    for (int i = 0; i < Pieces; ++i) {
        const qsizetype piece = bytes.size() / Pieces + 1;
        target.write(bytes.mid(i * piece, piece));
        target.flush();
        Idle(500);
        EXPECT_EQ(shown.TimesTaken(growing), 0) << "taken while growing, after piece " << i;
    }
    target.close();
    EXPECT_TRUE(Fixtures::WaitFor([&] { return shown.Converted() == 1 && !session.Busy(); }, 60000))
        << shown.Text();
    EXPECT_EQ(shown.TimesTaken(growing), 1);
}

// Camera folders hold files of one name: each gets its own output, in its sub-folder's place
// under the output folder, and a second source of one name a name of its own. A user's file
// put where an output was is never replaced, and the file's block says why.
TEST(WatchSession, OutputsNeverCollideAndAUsersFileIsKept) {
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(staging) && QDir().mkpath(watched + QStringLiteral("/DCIM/100")) &&
                QDir().mkpath(watched + QStringLiteral("/DCIM/101")));
    const QString clip = staging + QStringLiteral("/clip.mp4");
    const QString longer = staging + QStringLiteral("/longer.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.3) && Fixtures::MakeClip(longer, 1.0));

    Shown shown;
    WatchSession session(Extracting(watched, out, dir.filePath(QStringLiteral("watch.json")), 300),
                         shown);
    ASSERT_TRUE(session.Start());
    const QString first = watched + QStringLiteral("/DCIM/100/IMG_0001.mp4");
    ASSERT_TRUE(QFile::copy(clip, first));
    ASSERT_TRUE(QFile::copy(clip, watched + QStringLiteral("/DCIM/101/IMG_0001.mp4")));
    ASSERT_TRUE(QFile::copy(clip, watched + QStringLiteral("/a.mp4")));
    ASSERT_TRUE(Fixtures::WaitFor([&] { return shown.Converted() == 3 && !session.Busy(); }, 60000))
        << shown.Text();
    // a.mkv arrives after a.mp4 wrote a.mp3.
    ASSERT_TRUE(QFile::copy(clip, watched + QStringLiteral("/a.mkv")));
    ASSERT_TRUE(Fixtures::WaitFor([&] { return shown.Converted() == 4 && !session.Busy(); }, 60000))
        << shown.Text();
    EXPECT_EQ(Fixtures::FilesBelow(out),
              QStringList({QStringLiteral("DCIM/100/IMG_0001.mp3"),
                           QStringLiteral("DCIM/101/IMG_0001.mp3"), QStringLiteral("a (2).mp3"),
                           QStringLiteral("a.mp3")}))
        << shown.Text();

    // The user keeps a file of their own at an output's name; then a new version of its
    // source arrives.
    const QString output = out + QStringLiteral("/DCIM/100/IMG_0001.mp3");
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_TRUE(Fixtures::WriteBytes(output, "precious"));
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QFile::copy(longer, first));
    ASSERT_TRUE(
        Fixtures::WaitFor([&] { return shown.TimesTaken(first) == 2 && !session.Busy(); }, 60000))
        << shown.Text();
    EXPECT_EQ(Contents(output), QByteArray("precious"));
    EXPECT_TRUE(shown.log.contains(QStringLiteral("The output ") + output +
                                   QStringLiteral(" exists already and is kept: it is not the "
                                                  "file this watch wrote there from this source.")))
        << shown.Text();
}

// A file cut short by the watch's end leaves nothing under its output's name and is converted
// at the next start; a file replaced while it converts is converted again.
TEST(WatchSession, AFileCutShortOrReplacedWhileItConvertsIsConvertedAgain) {
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString ledger = dir.filePath(QStringLiteral("watch.json"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(staging) && QDir().mkpath(watched));
    const QString clip = staging + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 3.0));
    // Converted at the speed it plays, so it can be caught under way.
    auto slowly = [&] {
        WatchSettings settings = Extracting(watched, out, ledger, 300);
        settings.filesAtOnce = 1;
        const auto listFile = settings.listFile;
        settings.listFile = [listFile](const QString& path, QString& reason) {
            std::optional<RunFile> file = listFile(path, reason);
            if (file)
                file->options += QStringLiteral(" -af arealtime");
            return file;
        };
        return settings;
    };
    const QString source = watched + QStringLiteral("/talk.mp4");
    const QString output = out + QStringLiteral("/talk.mp3");
    {
        Shown shown;
        WatchSession session(slowly(), shown);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(QFile::copy(clip, source));
        ASSERT_TRUE(Fixtures::WaitFor([&] { return shown.TimesTaken(source) == 1; }, 30000));
        Idle(1000);
        bool ended = false;
        QObject::connect(&session, &WatchSession::Ended, [&] { ended = true; });
        session.Stop();
        ASSERT_TRUE(Fixtures::WaitFor([&] { return ended; }, 20000));
        EXPECT_EQ(Fixtures::FilesBelow(out), QStringList()) << shown.Text();
    }
    {
        Shown shown;
        WatchSession session(slowly(), shown);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(
            Fixtures::WaitFor([&] { return shown.Converted() == 1 && !session.Busy(); }, 30000))
            << shown.Text();
        EXPECT_EQ(Fixtures::FilesBelow(out), QStringList{QStringLiteral("talk.mp3")});

        // Replaced by a new file of the same name while it converts.
        const QString other = watched + QStringLiteral("/other.mp4");
        ASSERT_TRUE(QFile::copy(clip, other));
        ASSERT_TRUE(Fixtures::WaitFor([&] { return shown.TimesTaken(other) == 1; }, 30000));
        Idle(500);
        ASSERT_TRUE(QFile::remove(other));
        ASSERT_TRUE(Fixtures::MakeClip(other, 1.0));
        EXPECT_TRUE(Fixtures::WaitFor(
            [&] { return shown.TimesTaken(other) == 2 && !session.Busy(); }, 60000))
            << shown.Text();
        const double seconds = Fixtures::ProbeEntries(out + QStringLiteral("/other.mp3"),
                                                      QStringLiteral("format=duration"))
                                   .trimmed()
                                   .toDouble();
        EXPECT_NEAR(seconds, 1.0, 0.2) << "the new file's output";
    }
    EXPECT_TRUE(QFileInfo::exists(output));
}

// Thousands of files at once: the watch still hears a stop within a moment, and a name that
// cannot be opened is named in the log, as the command line names it.
TEST(WatchSession, AStopIsHeardWhileManyFilesAreProbed) {
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    constexpr int Many = 2000;
    for (int i = 0; i < Many; ++i)
        ASSERT_TRUE(Fixtures::WriteBytes(watched + QStringLiteral("/%1.mp4").arg(i), QByteArray()));
    const QByteArray undecodable = QFile::encodeName(watched) + "/caf\xe9.mp4";
    const int made = ::open(undecodable.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(made, 0);
    ::close(made);

    Shown shown;
    WatchSettings settings = Extracting(watched, dir.filePath(QStringLiteral("out")),
                                        dir.filePath(QStringLiteral("watch.json")), 200);
    // Each probe as slow as on a network disk: the whole lot takes 10 s, and the stop must
    // not wait for it.
    const auto listFile = settings.listFile;
    settings.listFile = [listFile](const QString& path, QString& reason) {
        QThread::msleep(5);
        return listFile(path, reason);
    };
    WatchSession session(std::move(settings), shown);
    bool ended = false;
    QObject::connect(&session, &WatchSession::Ended, [&] { ended = true; });
    ASSERT_TRUE(session.Start());
    EXPECT_TRUE(shown.log.contains(QStringLiteral("Skipped \"") + watched +
                                   QStringLiteral("/caf\\xE9.mp4\": the name is not valid UTF-8 "
                                                  "and cannot be opened; rename it to add it")))
        << shown.Text();
    auto probed = [&] {
        int count = 0;
        for (const QString& line : shown.log)
            count += line.startsWith(QStringLiteral("Skipped \"")) &&
                     !line.contains(QStringLiteral("valid UTF-8"));
        return count;
    };
    ASSERT_TRUE(Fixtures::WaitFor([&] { return probed() > 0; }, 30000));
    QElapsedTimer stopping;
    stopping.start();
    session.Stop();
    ASSERT_TRUE(Fixtures::WaitFor([&] { return ended; }, 30000));
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_LT(probed(), Many) << "the stop waited for every file to be probed";
}
