#include "watch/QuietFiles.h"
#include "watch/QuietTime.h"
#include "watch/WatchLedger.h"
#include "watch/WatchSources.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr qint64 Quiet = 30000;
}

// A file is taken once it has kept still for the quiet time: one that keeps growing never is,
// one that goes away is forgotten, and files come out in the order they appeared.
TEST(QuietFiles, TakesAFileOnlyOnceItHasKeptStill) {
    QuietFiles files(Quiet);
    files.Seen("/w/growing.mp4", 100, 1, 0);
    files.Seen("/w/still.mp4", 500, 7, 1000);
    files.Seen("/w/removed.mp4", 10, 3, 1000);
    // Growing for an hour, looked at every 10 s: never ready.
    for (qint64 now = 10000; now <= 3600000; now += 10000) {
        files.Seen("/w/growing.mp4", 100 + now, now, now);
        if (now == 20000)
            files.Gone("/w/removed.mp4");
        const QStringList ready = files.TakeReady(now);
        EXPECT_FALSE(ready.contains("/w/growing.mp4")) << now;
        EXPECT_FALSE(ready.contains("/w/removed.mp4")) << now;
        if (now == 30000) { // still since 1000: 29 s is not yet 30
            EXPECT_TRUE(ready.isEmpty());
        } else if (now == 40000) {
            EXPECT_EQ(ready, QStringList{"/w/still.mp4"});
        }
    }
    // A change of the modification time alone is a change too.
    files.Seen("/w/growing.mp4", 100 + 3600000, 1, 3610000);
    EXPECT_EQ(files.NextReadyInMs(3610000), Quiet);
    EXPECT_TRUE(files.TakeReady(3610000 + Quiet - 1).isEmpty());
    EXPECT_EQ(files.TakeReady(3610000 + Quiet), QStringList{"/w/growing.mp4"});
    EXPECT_EQ(files.NextReadyInMs(0), -1);

    // Thousands at once keep their order.
    QuietFiles many(Quiet);
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        expected << QStringLiteral("/w/%1.mkv").arg(i);
        many.Seen(expected.last(), i, i, i);
    }
    EXPECT_EQ(many.TakeReady(5000 + Quiet), expected);
}

// Taken once per version of a file; outputs never; kept across restarts; a damaged ledger
// or one of other folders is refused with the reason and leaves the ledger as it was.
TEST(WatchLedger, RemembersEachVersionOfAFileAndTheOutputs) {
    WatchLedger ledger("/w", "/w/out");
    ledger.Take("/w/a.mp4", 100, 5);
    ledger.AddOutput("/w/out/a.mp4", "/w/a.mp4");
    EXPECT_TRUE(ledger.Taken("/w/a.mp4", 100, 5));
    EXPECT_FALSE(ledger.Taken("/w/a.mp4", 100, 6)); // replaced by a new file of the same name
    EXPECT_FALSE(ledger.Taken("/w/a.mp4", 101, 5));
    EXPECT_FALSE(ledger.Taken("/w/b.mp4", 100, 5));

    WatchLedger restarted("/w", "/w/out");
    QString error;
    ASSERT_TRUE(restarted.Read(ledger.ToJson(), &error)) << error.toStdString();
    EXPECT_TRUE(restarted.Taken("/w/a.mp4", 100, 5));
    EXPECT_TRUE(restarted.IsOutput("/w/out/a.mp4"));
    restarted.Untake("/w/a.mp4");
    EXPECT_FALSE(restarted.Taken("/w/a.mp4", 100, 5));

    const struct {
        const char* what;
        QByteArray text;
        const char* reason;
    } refused[] = {
        {"cut short", ledger.ToJson().left(20), "it is damaged"},
        {"not an object", "[1,2]", "it is damaged"},
        {"another version", R"({"version":99,"folder":"/w","outputFolder":"/w/out"})",
         "it is of another version (99)"},
        {"other folders", R"({"version":1,"folder":"/x","outputFolder":"/w/out"})",
         "it belongs to other folders"},
        {"an entry without a size",
         R"({"version":1,"folder":"/w","outputFolder":"/w/out","taken":[{"path":"/w/c.mp4"}]})",
         "it is damaged"},
    };
    for (const auto& c : refused) {
        WatchLedger other("/w", "/w/out");
        other.Take("/w/kept.mp4", 1, 1);
        QString reason;
        EXPECT_FALSE(other.Read(c.text, &reason)) << c.what;
        EXPECT_EQ(reason, QLatin1String(c.reason)) << c.what;
        EXPECT_TRUE(other.Taken("/w/kept.mp4", 1, 1)) << c.what;
    }
}

// Only the very file the watch wrote, from the same source, may be replaced: not a user's
// file copied over it, not a file moved there, not a link, not another source's output, and
// nothing a ledger of the first format named (it kept names only).
TEST(WatchLedger, ReplacesOnlyTheFileItWroteFromTheSameSource) {
    QTemporaryDir dir;
    const QString output = dir.filePath("a.mp4");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(output, "converted"));
    WatchLedger ledger(dir.path(), dir.path());
    ledger.AddOutput(output, "/w/a.avi");
    EXPECT_TRUE(ledger.StillWrittenFrom(output, "/w/a.avi"));
    EXPECT_FALSE(ledger.StillWrittenFrom(output, "/w/a.mkv")) << "another source's output";
    EXPECT_EQ(ledger.SourceOf(output), QStringLiteral("/w/a.avi"));

    WatchLedger restarted(dir.path(), dir.path());
    ASSERT_TRUE(restarted.Read(ledger.ToJson(), nullptr));
    EXPECT_TRUE(restarted.StillWrittenFrom(output, "/w/a.avi")) << "kept across restarts";

    // The user's own file put at that name: same size even, but not the same file.
    const QString precious = dir.filePath("precious.mp4");
    ASSERT_TRUE(write(precious, "CONVERTED"));
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_TRUE(QFile::copy(precious, output));
    EXPECT_FALSE(restarted.StillWrittenFrom(output, "/w/a.avi"));
    ASSERT_TRUE(QFile::remove(output));
    ASSERT_TRUE(QFile::link(precious, output));
    EXPECT_FALSE(restarted.StillWrittenFrom(output, "/w/a.avi")) << "a link";
    ASSERT_TRUE(QFile::remove(output));
    EXPECT_FALSE(restarted.StillWrittenFrom(output, "/w/a.avi")) << "gone";

    WatchLedger old(dir.path(), dir.path());
    const QByteArray firstFormat = "{\"version\":1,\"folder\":\"" + dir.path().toUtf8() +
                                   "\",\"outputFolder\":\"" + dir.path().toUtf8() +
                                   "\",\"taken\":[],\"outputs\":[\"" + output.toUtf8() + "\"]}";
    ASSERT_TRUE(write(output, "converted"));
    QString error;
    ASSERT_TRUE(old.Read(firstFormat, &error)) << error.toStdString();
    EXPECT_TRUE(old.IsOutput(output));
    EXPECT_FALSE(old.StillWrittenFrom(output, "/w/a.avi"));
}

TEST(WatchSources, OnlyVideosOfTheUserAreTaken) {
    WatchLedger ledger("/w", "/w/out");
    ledger.AddOutput("/w/clip-converted.mp4", "/w/clip.avi");
    const struct {
        const char* path;
        const char* outputFolder;
        bool taken;
    } cases[] = {
        {"/w/clip.mp4", "/w/out", true},
        {"/w/deep/down/clip.MKV", "/w/out", true},
        {"/w/notes.txt", "/w/out", false},
        {"/w/.rs-1a2b3c4d.mp4", "/w/out", false},          // an output being written
        {"/w/.Trash-1000/files/old.mp4", "/w/out", false}, // a hidden folder
        {"/w/out/clip.mp4", "/w/out", false},              // the output folder inside
        {"/w/out/clip.mp4", "/w/out/", false},
        {"/w/outside.mp4", "/w/out", true},     // a name that only begins like it
        {"/w/clip.mp4", "/w", true},            // outputs beside the sources
        {"/w/clip-converted.mp4", "/w", false}, // ...but never the outputs
        {"/elsewhere/clip.mp4", "/out", false},
        {"/w/sub/clip.mp4", "/elsewhere", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayBeWatchedSource(QString::fromUtf8(c.path), "/w",
                                     QString::fromUtf8(c.outputFolder), ledger),
                  c.taken)
            << c.path << " with outputs in " << c.outputFolder;
}

// WatchQuietSeconds is taken within 1 s to a day; a value past the day waits a day, one below
// a second the usual 30 s, and a line says so.
TEST(QuietTime, AValueOutOfRangeIsTakenWithinItAndSaidSo) {
    struct Case {
        int seconds;
        qint64 ms;
        const char* note;
    };
    const Case cases[] = {
        {30, 30000, ""},
        {1, 1000, ""},
        {86400, 86400000, ""},
        {2147483647, 86400000,
         "WatchQuietSeconds=2147483647 is out of range (1 to 86400): the watch waits 86400 s "
         "for a file to keep still."},
        {86401, 86400000,
         "WatchQuietSeconds=86401 is out of range (1 to 86400): the watch waits 86400 s for a "
         "file to keep still."},
        {0, 30000,
         "WatchQuietSeconds=0 is out of range (1 to 86400): the watch waits 30 s for a file to "
         "keep still."},
        {-5, 30000,
         "WatchQuietSeconds=-5 is out of range (1 to 86400): the watch waits 30 s for a file to "
         "keep still."},
    };
    for (const Case& c : cases) {
        const QuietTime time = QuietTimeOf(c.seconds);
        EXPECT_EQ(time.ms, c.ms) << c.seconds;
        EXPECT_EQ(time.note.toStdString(), c.note);
    }
}
