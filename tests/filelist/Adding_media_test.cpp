#include "common/LocalNames.h"
#include "filelist/AddingJob.h"
#include "filelist/DroppedFile.h"
#include "filelist/ListFolders.h"
#include "platform/FFDecoder.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Media made once for the whole suite: making clips is the slow part.
class AddingWithRealMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir();
        const QString root = dir->path();
        QDir(root).mkpath(QStringLiteral("tree/sub"));
        ok = Fixtures::MakeClip(root + QStringLiteral("/tree/a.MP4")) &&
             Fixtures::MakeClip(root + QStringLiteral("/tree/sub/b.avi")) &&
             // Video bit rate 0 in the container: Matroska keeps none per stream.
             Fixtures::MakeClip(root + QStringLiteral("/zero rate.mkv")) &&
             // Audio first, video second.
             Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i",
                                  "testsrc=size=160x120:rate=25:duration=1", "-map", "0:a", "-map",
                                  "1:v", "-pix_fmt", "yuv420p",
                                  "file:" + root + "/audio first.mkv"}) &&
             // A raw H.264 stream knows no duration; the decoder goes by the content.
             Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                                  "-pix_fmt", "yuv420p", "-c:v", "libx264", "-f", "h264",
                                  "file:" + root + "/raw.mts"}) &&
             Fixtures::WriteBytes(root + QStringLiteral("/tree/notes.txt"), "just text") &&
             Fixtures::WriteBytes(root + QStringLiteral("/not media.mp4"), QByteArray(4096, 'x')) &&
             Fixtures::WriteBytes(root + QStringLiteral("/empty.mp4"), QByteArray());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static QString P(const char* relative) { return dir->path() + QLatin1Char('/') + relative; }

    struct Outcome {
        QVector<FileRow> rows;
        QStringList labels;
        QString loadError;
        QList<DroppedFile> dropped;
        bool finished = false;
    };

    static Outcome Run(const QStringList& pending, const QSet<QString>& listed = {},
                       MediaDecoderFactory factory = &FFDecoder::Create,
                       std::function<void(AddingJob&)> onLabel = {},
                       const AddingJob::Request& base = {}) {
        AddingJob::Request request = base;
        request.pendingPaths = pending;
        request.listedPaths = listed;
        request.decoderFactory = std::move(factory);
        AddingJob job(request);
        Outcome outcome;
        QObject::connect(&job, &AddingJob::RowsAdded,
                         [&](const QVector<FileRow>& rows) { outcome.rows += rows; });
        QObject::connect(&job, &AddingJob::LabelChanged, [&](const QString& text) {
            outcome.labels << text;
            if (onLabel)
                onLabel(job);
        });
        QObject::connect(&job, &AddingJob::LoadFailed,
                         [&](const QString& message) { outcome.loadError = message; });
        QObject::connect(&job, &AddingJob::Dropped, [&](const QString& path, const QString& why) {
            outcome.dropped.append({path, why});
        });
        QObject::connect(&job, &AddingJob::Finished, [&] { outcome.finished = true; });
        job.Run();
        return outcome;
    }

    static const FileRow* Find(const Outcome& outcome, const QString& path) {
        for (const auto& row : outcome.rows)
            if (row.path() == path)
                return &row;
        return nullptr;
    }

    static QTemporaryDir* dir;
    static bool ok;
};
QTemporaryDir* AddingWithRealMedia::dir = nullptr;
bool AddingWithRealMedia::ok = false;

TEST_F(AddingWithRealMedia, FolderTreeAndFilesBecomeRows) {
    ASSERT_TRUE(ok);
    const Outcome outcome =
        Run({P("tree"), P("zero rate.mkv"), P("audio first.mkv"), P("raw.mts"), P("tree/notes.txt"),
             P("not media.mp4"), P("empty.mp4"), P("missing.mp4")});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.labels.first(), AddingJob::SearchingText(P("tree")));
    ASSERT_EQ(outcome.rows.size(),
              5); // the text, the non-media, empty and missing files are skipped

    const FileRow* a = Find(outcome, P("tree/a.MP4"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->caption, QStringLiteral("a.MP4"));
    EXPECT_EQ(a->sub(SubItem::DurationText), QStringLiteral("00:00:01"));
    EXPECT_GE(a->durationUs(), 1000000);
    EXPECT_EQ(a->sizeBytes(), QFileInfo(P("tree/a.MP4")).size());
    EXPECT_EQ(a->sub(SubItem::SizeText), QLocale().toString(a->sizeBytes()));
    EXPECT_EQ(a->sub(SubItem::FrameRate), QStringLiteral("25.00 fps"));
    EXPECT_TRUE(a->sub(SubItem::VideoBitRate).endsWith(QStringLiteral(" kb")));
    EXPECT_EQ(a->sub(SubItem::FrameSize), QStringLiteral("160x120"));
    EXPECT_EQ(a->mimeType, QStringLiteral("video/mp4"));
    // What the conversions of the file are fitted to.
    EXPECT_TRUE(a->source.known);
    EXPECT_TRUE(a->source.hasVideo);
    EXPECT_GT(a->source.videoBitRate, 0);
    EXPECT_EQ(a->source.frameRateNum / qMax(1, a->source.frameRateDen), 25);
    EXPECT_EQ(a->source.width, 160);
    EXPECT_EQ(a->source.height, 120);
    EXPECT_TRUE(a->source.hasAudio);
    EXPECT_EQ(a->source.audioChannels, 1);
    EXPECT_EQ(a->source.audioSampleRate, 44100);
    EXPECT_GT(a->source.containerBitRate, a->source.videoBitRate);
    EXPECT_NE(Find(outcome, P("tree/sub/b.avi")), nullptr);

    const FileRow* zero = Find(outcome, P("zero rate.mkv"));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->sub(SubItem::VideoBitRate), QStringLiteral("-"));
    EXPECT_EQ(zero->sub(SubItem::FrameSize), QStringLiteral("160x120"));

    const FileRow* audioFirst = Find(outcome, P("audio first.mkv"));
    ASSERT_NE(audioFirst, nullptr);
    for (SubItem item : {SubItem::FrameRate, SubItem::VideoBitRate, SubItem::FrameSize})
        EXPECT_EQ(audioFirst->sub(item), QStringLiteral("-"));
    // A conversion still takes its video, wherever it stands.
    EXPECT_TRUE(audioFirst->source.hasVideo);
    EXPECT_EQ(audioFirst->source.width, 160);

    const FileRow* raw = Find(outcome, P("raw.mts"));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->sub(SubItem::DurationText), QStringLiteral("00:00:00"));
    EXPECT_EQ(raw->sub(SubItem::DurationUs), QStringLiteral("0"));
}

// Names are taken by their whole extension, in any letter case; a part of one is not.
TEST_F(AddingWithRealMedia, AFolderListsTheAcceptedExtensionsOnly) {
    ASSERT_TRUE(ok);
    const QString folder = P("extensions");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.webm", "b.m4v", "c.mts", "d.m2ts", "e.MP4"})
        ASSERT_TRUE(Fixtures::MakeClip(folder + QLatin1Char('/') + QLatin1String(name), 0.2));
    // Playable files whose names are no extension of ours.
    for (const char* name : {"f.mp", "g."})
        ASSERT_TRUE(QFile::copy(P("tree/a.MP4"), folder + QLatin1Char('/') + QLatin1String(name)));
    const Outcome outcome =
        Run({folder, folder + QStringLiteral("/f.mp"), folder + QStringLiteral("/g.")});
    QStringList listed;
    for (const FileRow& row : outcome.rows)
        listed << row.caption;
    listed.sort();
    EXPECT_EQ(listed, QStringList({"a.webm", "b.m4v", "c.mts", "d.m2ts", "e.MP4"}));
}

TEST_F(AddingWithRealMedia, ListedPathsAndDuplicatesAreProbedOnce) {
    ASSERT_TRUE(ok);
    // Listed already: skipped. Same file in another letter case: a new row.
    // A folder and a file inside it: one row.
    QDir(dir->path()).mkpath(QStringLiteral("case"));
    QFile::copy(P("tree/a.MP4"), P("case/x.mp4"));
    QFile::copy(P("tree/a.MP4"), P("case/X.mp4"));
    const Outcome outcome = Run({P("case"), P("case/x.mp4"), P("tree/a.MP4")}, {P("tree/a.MP4")});
    QStringList paths;
    for (const auto& row : outcome.rows)
        paths << row.path();
    EXPECT_EQ(paths, QStringList({P("case/X.mp4"), P("case/x.mp4")}));
}

TEST_F(AddingWithRealMedia, CancelKeepsTheRowsSoFar) {
    ASSERT_TRUE(ok);
    QStringList pending;
    for (int i = 0; i < 6; ++i)
        pending << P("tree/a.MP4") << P("zero rate.mkv");
    QDir(dir->path()).mkpath(QStringLiteral("many"));
    pending.clear();
    for (int i = 0; i < 12; ++i) {
        const QString copy = P("many") + QStringLiteral("/c%1.mp4").arg(i);
        QFile::copy(P("tree/a.MP4"), copy);
        pending << copy;
    }
    int labels = 0;
    const Outcome outcome = Run(pending, {}, &FFDecoder::Create, [&](AddingJob& job) {
        if (++labels == 1)
            job.Cancel(); // right after the first "1 of 12" label
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.labels.first(), AddingJob::ProbingText(0, 12, pending.first()));
    EXPECT_EQ(outcome.labels.first(), QStringLiteral("1 of 12\r\r") + pending.first());
    EXPECT_LT(outcome.rows.size(), 12);
}

class BrokenLibraries : public FFDecoder {
public:
    bool AVLibLoaded() const override { return false; }
    bool LoadAVLib(const QString&) override { return false; }
    QString LastErrMsg() const override {
        return QStringLiteral("Load library libavformat.so.59 error(#2): not found");
    }
};

TEST_F(AddingWithRealMedia, LibrariesThatDoNotLoadAddNothing) {
    ASSERT_TRUE(ok);
    const Outcome outcome =
        Run({P("tree")}, {}, [] { return std::make_unique<BrokenLibraries>(); });
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.rows.isEmpty());
    EXPECT_EQ(outcome.loadError,
              QStringLiteral("Load library libavformat.so.59 error(#2): not found"));
}
// A capture pipe with a video name would block whoever opens it: only regular files are
// candidates, whether found in a folder or named directly.
TEST_F(AddingWithRealMedia, NamedPipesAreNeverOpened) {
    ASSERT_TRUE(ok);
    QDir(dir->path()).mkpath(QStringLiteral("capture"));
    ASSERT_TRUE(QFile::copy(P("tree/a.MP4"), P("capture/clip.mp4")));
    ASSERT_EQ(mkfifo(QFile::encodeName(P("capture/x.ts")).constData(), 0600), 0);
    const Outcome outcome = Run({P("capture"), P("capture/x.ts")});
    ASSERT_TRUE(outcome.finished);
    ASSERT_EQ(outcome.rows.size(), 1);
    EXPECT_EQ(outcome.rows.first().path(), P("capture/clip.mp4"));
}

// A name that is not valid UTF-8 cannot be opened through its text: named directly or found in
// a folder, it is reported with that reason, never dropped without a word.
TEST_F(AddingWithRealMedia, NamesThatAreNotUtf8AreReportedWithTheirReason) {
    ASSERT_TRUE(ok);
    QDir(dir->path()).mkpath(QStringLiteral("latin1"));
    const QByteArray odd = QFile::encodeName(P("latin1")) + "/caf\xE9.mp4";
    ASSERT_TRUE(QFile::copy(P("tree/a.MP4"), P("latin1/fine.mp4")));
    ASSERT_EQ(::rename(QFile::encodeName(P("latin1/fine.mp4")).constData(), odd.constData()), 0);
    const QString shown = ShownLocalName(odd);
    ASSERT_EQ(shown, P("latin1/caf\\xE9.mp4"));

    for (const QStringList& pending : {QStringList{shown}, QStringList{P("latin1")}}) {
        const Outcome outcome = Run(pending);
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.rows.isEmpty());
        ASSERT_EQ(outcome.dropped.size(), 1) << pending.first().toStdString();
        EXPECT_EQ(outcome.dropped.first().path, shown);
        EXPECT_EQ(outcome.dropped.first().reason, DropReason::NameNotUtf8);
        EXPECT_TRUE(UndecodableNamesText(outcome.dropped).endsWith(QLatin1Char('\n') + shown));
    } // Removed by its bytes: the temporary folder cannot remove what it cannot name.
    ::unlink(odd.constData());
}
// Folders named in a list document are searched as dropped ones, but never the machine's root,
// a folder of the system or one that holds more files than a list takes: each is named with
// its reason and nothing of it is added.
TEST_F(AddingWithRealMedia, AListDocumentsFoldersStayWithinBounds) {
    ASSERT_TRUE(ok);
    const QString toRoot = P("to root");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), toRoot));
    AddingJob::Request request;
    request.documentEntries = {P("tree"), QStringLiteral("/"), toRoot, QStringLiteral("/proc")};
    request.documentFolderLimit = 2;
    const Outcome within = Run({P("tree"), QStringLiteral("/"), toRoot, QStringLiteral("/proc")},
                               {}, &FFDecoder::Create, {}, request);
    ASSERT_TRUE(within.finished);
    EXPECT_EQ(within.rows.size(), 2);
    QStringList dropped;
    for (const DroppedFile& file : within.dropped)
        dropped << DroppedFileLine(file);
    EXPECT_EQ(dropped,
              QStringList(
                  {"Skipped \"/\": a list document cannot name the file system's root",
                   "Skipped \"" + toRoot + "\": a list document cannot name the file system's root",
                   "Skipped \"/proc\": a list document cannot name the system's folder "
                   "/proc"}));

    request.documentFolderLimit = 1;
    const Outcome over = Run({P("tree")}, {}, &FFDecoder::Create, {}, request);
    EXPECT_TRUE(over.rows.isEmpty());
    ASSERT_EQ(over.dropped.size(), 1);
    EXPECT_EQ(over.dropped.first().path, P("tree"));
    EXPECT_EQ(over.dropped.first().reason, FolderOverLimitText(1));
    // The same folder dropped onto the list is no document's.
    EXPECT_EQ(Run({P("tree")}).rows.size(), 2);
    QFile::remove(toRoot);
}
} // namespace
