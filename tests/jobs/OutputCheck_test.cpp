/*
 * Checks two output-side helpers against fixed cases: ExpectedOutput turns a source's MediaFacts,
 * an audio-only flag and the option text into an expectation, and OutputShortcoming compares that
 * with the output's facts, giving no value when the output is whole and a message otherwise.
 * TemporaryOutputs hands out hidden temporary names beside each output, and as it names outputs in
 * a folder it is expected to remove the leftovers of a run that ended without cleaning up, unless
 * another process holds that folder with flock. ResolvedPath is checked to map links and ".."
 * segments onto one path.
 */
#include "jobs/OutputCheck.h"
#include "jobs/TemporaryOutputs.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Durations are in microseconds: the cases below read 3100000 as "3.1 s".
constexpr qint64 Second = 1000000;

// Only the container duration and the two stream flags are set; the per-stream durations keep
// MediaFacts' defaults, so cases that need them set them afterwards.
MediaFacts Clip(qint64 length, bool video = true, bool audio = true) {
    MediaFacts facts;
    facts.hasVideo = video;
    facts.hasAudio = audio;
    facts.duration = length;
    return facts;
}

struct Case {
    const char* what;
    MediaFacts source;
    bool audioOnly;
    const char* options;
    MediaFacts output;
    // No value means the output is accepted; otherwise this is the exact message expected.
    std::optional<QString> problem;
};

TEST(OutputCheck, AnOutputCountsOnlyWhenItIsWhole) {
    // longerAudio has audio 2 s longer than video, and shortAudio the reverse; the extraction
    // cases use them to show that the expected length follows the audio, not the container's 10 s.
    MediaFacts longerAudio = Clip(10 * Second);
    longerAudio.videoDuration = 8 * Second;
    longerAudio.audioDuration = 10 * Second;
    MediaFacts shortAudio = Clip(10 * Second);
    shortAudio.videoDuration = 10 * Second;
    shortAudio.audioDuration = 8 * Second;
    MediaFacts shortFirstTrack = longerAudio;
    // The first audio track is shorter than the longest one; because copyFirstTrack maps only
    // track 0, the expectation becomes 6 s, so a 3 s output reads "3.0 s of 6.0 s".
    shortFirstTrack.firstAudioDuration = 6 * Second;
    const char* const copyFirstTrack = "-map 0:a:0 -c:a copy -vn -sn";
    // A subtitle cue at 99:59:59 makes the container 100 hours long.
    MediaFacts strayCue = Clip(360000 * Second);
    // With otherStreams set and no stream durations, the 100-hour container length is not used as
    // the yardstick, so a 3.5 s output is accepted below. Once the video and audio durations are
    // known (strayCueKnownStreams), 10 s is the yardstick again and a 3 s output is refused.
    strayCue.otherStreams = true;
    MediaFacts strayCueKnownStreams = strayCue;
    strayCueKnownStreams.videoDuration = 10 * Second;
    strayCueKnownStreams.audioDuration = 10 * Second;
    // Worked numbers from the cases: a 100 s source accepts 98.1 s; a 2 s source accepts 1.6 s, a
    // 0.4 s shortfall; "-ss 00:00:02 -to 5.5" expects 3.5 s; and "-ss 10 -t 30000ms" expects 30 s,
    // so 20 s reads "20.0 s of 30.0 s". Options that drop or select streams (-an, -vn, -map) waive
    // the missing-stream check, and time-changing filters or a frame limit waive the length check.
    const Case cases[] = {
        {"whole", Clip(10 * Second), false, "-c:v libx264", Clip(10 * Second), std::nullopt},
        {"within 2 %", Clip(100 * Second), false, "", Clip(98 * Second + 100000), std::nullopt},
        {"within half a second of a short clip", Clip(2 * Second), false, "", Clip(Second + 600000),
         std::nullopt},
        {"ended early on a full disk", Clip(10 * Second), false, "", Clip(3100000),
         QStringLiteral("The output is incomplete: 3.1 s of 10.0 s")},
        {"no length at all", Clip(10 * Second), false, "", Clip(NoTimeValue),
         QStringLiteral("The output is incomplete: 0.0 s of 10.0 s")},
        {"longer is no loss", Clip(10 * Second), false, "", Clip(11 * Second), std::nullopt},
        {"video gone", Clip(10 * Second), false, "", Clip(10 * Second, false, true),
         QStringLiteral("The output is incomplete: it has no video stream")},
        {"audio gone", Clip(10 * Second), false, "-c:a aac", Clip(10 * Second, true, false),
         QStringLiteral("The output is incomplete: it has no audio stream")},
        {"audio left out on purpose", Clip(10 * Second), false, "-an -c:v libx264",
         Clip(10 * Second, true, false), std::nullopt},
        {"video left out on purpose", Clip(10 * Second), false, "-vn",
         Clip(10 * Second, false, true), std::nullopt},
        {"streams chosen by -map", Clip(10 * Second), false, "-map 0:v",
         Clip(10 * Second, true, false), std::nullopt},
        {"extraction needs audio only", Clip(10 * Second), true, "-vn -c:a libmp3lame",
         Clip(10 * Second, false, true), std::nullopt},
        {"extraction measured against the audio, not the container", shortAudio, true, "-vn",
         Clip(8 * Second, false, true), std::nullopt},
        {"extraction of longer audio ended early", longerAudio, true, "-vn",
         Clip(8 * Second, false, true),
         QStringLiteral("The output is incomplete: 8.0 s of 10.0 s")},
        {"a copied first track is as long as it, not as the longest", shortFirstTrack, true,
         copyFirstTrack, Clip(6 * Second, false, true), std::nullopt},
        {"a copied first track cut short", shortFirstTrack, true, copyFirstTrack,
         Clip(3 * Second, false, true), QStringLiteral("The output is incomplete: 3.0 s of 6.0 s")},
        {"trimmed with -t", Clip(10 * Second), false, "-t 4", Clip(4 * Second), std::nullopt},
        {"trimmed with -ss and -to", Clip(10 * Second), false, "-ss 00:00:02 -to 5.5",
         Clip(3500000), std::nullopt},
        {"trimmed but cut shorter", Clip(60 * Second), false, "-ss 10 -t 30000ms",
         Clip(20 * Second), QStringLiteral("The output is incomplete: 20.0 s of 30.0 s")},
        {"a filter that changes time is not judged by length", Clip(10 * Second), false,
         "-vf setpts=0.5*PTS -af atempo=2", Clip(5 * Second), std::nullopt},
        {"a frame count is not judged by length", Clip(10 * Second), false, "-frames:v 1",
         Clip(40000), std::nullopt},
        {"a source of unknown length", Clip(NoTimeValue), false, "", Clip(Second), std::nullopt},
        {"a subtitle's end is no length of the converted streams", strayCue, false, "",
         Clip(3500000), std::nullopt},
        {"judged by the video and audio, not by a subtitle's end", strayCueKnownStreams, false, "",
         Clip(10 * Second), std::nullopt},
        {"ended early despite a subtitle's end", strayCueKnownStreams, false, "", Clip(3 * Second),
         QStringLiteral("The output is incomplete: 3.0 s of 10.0 s")},
    };
    for (const Case& c : cases) {
        const OutputExpectation expected =
            ExpectedOutput(c.source, c.audioOnly, QString::fromUtf8(c.options));
        // Every case shares this one assertion, so a failure names its case through the `what`
        // text.
        EXPECT_EQ(OutputShortcoming(expected, c.output), c.problem) << c.what;
    }
}

// The names a program that was killed gave out, made in a child process that ends without
// a word, as a SIGKILL would end it.
QStringList LeftoversOfAKilledRun(const QString& records, const QStringList& outputs) {
    QTemporaryDir exchange;
    const QString names = exchange.filePath("names");
    // The child never returns into the test. Each of its paths ends in _exit, which skips
    // destructors and atexit handlers, so TemporaryOutputs' cleanup never runs and its files and
    // its record stay on disk, as they would after a kill.
    const pid_t child = ::fork();
    if (child == 0) {
        auto* temporaries = new TemporaryOutputs(records); // never destroyed: killed
        QFile list(names);
        if (!list.open(QIODevice::WriteOnly))
            ::_exit(1);
        for (const QString& output : outputs) {
            const QString name = temporaries->NameFor(output);
            QFile made(name);
            if (!made.open(QIODevice::WriteOnly))
                ::_exit(1);
            // The names go into a file because the child's memory is gone once it exits; the
            // parent reads them back line by line.
            list.write(name.toUtf8() + '\n');
        }
        list.flush();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile list(names);
    // Any failure in the child, or a missing list, gives an empty result, which the caller's check
    // for 3 names turns into a test failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A folder nobody else writes into loses the leftovers of a killed run, and only those: not a
// user's file that merely looks like one, not in a folder another run holds.
TEST(TemporaryOutputs, LeftoversOfAKilledRunGoOnlyWhereNoRunIsWriting) {
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("records"));
    const QString free = dir.filePath(QStringLiteral("free"));
    const QString held = dir.filePath(QStringLiteral("held"));
    // These names must survive in both folders even though some look close to temporary names;
    // they are checked after the cleanup to show that only the killed run's own leftovers go.
    const QStringList kept{QStringLiteral(".rs-k2v9x0aa1.tmp"), QStringLiteral("clip.mp4"),
                           QStringLiteral(".rs-notmine.mp4"),   QStringLiteral(".rs-0123abcd.tmp"),
                           QStringLiteral(".rs-0badf00d.txt"),  QStringLiteral(".rs-0123abcd.mp4"),
                           QStringLiteral(".rs-ffffffff")};
    for (const QString& folder : {free, held}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : kept) {
            QFile file(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    const QStringList leftovers = LeftoversOfAKilledRun(records, {free + QStringLiteral("/a.mp4"),
                                                                  free + QStringLiteral("/b"),
                                                                  held + QStringLiteral("/a.mkv")});
    // Two leftovers lie in "free" and one in "held".
    ASSERT_EQ(leftovers.size(), 3);
    for (const QString& path : leftovers)
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    // Another run writing in "held".
    const int other = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // The shared flock on "held" stands for another live run; the leftover in that folder must
    // survive for as long as this lock is held.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);

    {
        // Because this run shares the records folder with the killed child, it can find the
        // child's record of leftovers.
        TemporaryOutputs temporaries(records);
        const QString temporary = temporaries.NameFor(free + QStringLiteral("/clip.mkv"));
        EXPECT_TRUE(TemporaryOutputs::IsTemporaryName(QFileInfo(temporary).fileName()))
            << temporary.toStdString();
        EXPECT_TRUE(temporary.endsWith(QStringLiteral(".mkv")));
        EXPECT_EQ(QFileInfo(temporary).absolutePath(), free);
        (void)temporaries.NameFor(held + QStringLiteral("/clip.mkv"));
        // Only the two leftovers in "free" are counted; naming an output in "held" removed
        // nothing.
        EXPECT_EQ(temporaries.Removed(), 2);
        EXPECT_FALSE(QFile::exists(leftovers[0]));
        EXPECT_FALSE(QFile::exists(leftovers[1]));
        EXPECT_TRUE(QFile::exists(leftovers[2])) << "another run holds its folder";
        for (const QString& folder : {free, held})
            for (const QString& name : kept)
                EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();

        // While this run holds "free", a second run there leaves its files alone.
        QFile mine(temporary);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        // A second run started while the first still lives sees the same records folder, but it
        // must not remove the first run's temporary, because the first run holds "free".
        TemporaryOutputs second(records);
        (void)second.NameFor(free + QStringLiteral("/other.mkv"));
        EXPECT_TRUE(QFile::exists(temporary));
        ASSERT_TRUE(QFile::remove(temporary)); // put in place
    }
    ::close(other);
    // Once nobody holds "held", its leftover goes too, and with it the killed run's record.
    TemporaryOutputs later(records);
    (void)later.NameFor(held + QStringLiteral("/x.mkv"));
    EXPECT_FALSE(QFile::exists(leftovers[2]));
    EXPECT_EQ(QDir(records).entryList(QDir::Files).size(), 1) << "only the live run's record";
}

TEST(TemporaryOutputs, PlacesReachedThroughLinksAreOnePlace) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("dirA"));
    ASSERT_TRUE(QDir().mkpath(real));
    // "linkA" points at "dirA", so the three spellings below must resolve to one path, while a
    // different extension stays a different path.
    ASSERT_TRUE(QFile::link(real, dir.filePath(QStringLiteral("linkA"))));
    const QString direct = ResolvedPath(real + QStringLiteral("/clip.mkv"));
    EXPECT_EQ(ResolvedPath(dir.filePath(QStringLiteral("linkA/clip.mkv"))), direct);
    EXPECT_EQ(ResolvedPath(dir.filePath(QStringLiteral("linkA/../dirA/clip.mkv"))), direct);
    EXPECT_NE(ResolvedPath(dir.filePath(QStringLiteral("linkA/clip.mp4"))), direct);
    // A folder that does not exist yet still compares by its cleaned name.
    EXPECT_EQ(ResolvedPath(QStringLiteral("/no/such/../such/x.mp4")),
              QStringLiteral("/no/such/x.mp4"));
}
} // namespace
