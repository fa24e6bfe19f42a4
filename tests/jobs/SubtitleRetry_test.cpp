/*
 * Checks how a RunMachine reacts when the converter fails a file whose source has a subtitle
 * stream. Each test drives the machine by hand. Begin and LoadAndStart (or the fixture's Begin)
 * start the file, Finish ends the fake encoder's current try, and TakeUpNextFiles makes the
 * machine act on that end: it retries without the subtitle, fails the file or counts it as
 * converted.
 */
#include "jobs/RunMachineFixture.h"
#include "support/QtPrint.h"

namespace {
// Sets size only for video (320x240), channels only for audio (2) and the text flag only for
// subtitles.
TStreamInfo Stream(TStreamKind kind, const char* codec, const char* language) {
    TStreamInfo stream;
    stream.Kind = kind;
    stream.Codec = QLatin1String(codec);
    stream.Language = QLatin1String(language);
    stream.Width = kind == TStreamKind::Video ? 320 : 0;
    stream.Height = kind == TStreamKind::Video ? 240 : 0;
    stream.Channels = kind == TStreamKind::Audio ? 2 : 0;
    stream.TextSubtitle = kind == TStreamKind::Subtitle;
    return stream;
}
} // namespace

// A subtitle the converter refuses costs the file only the subtitle: it goes again once
// without it, and the log says what was left out. Any other failure is not tried again.
TEST_F(RunMachineTest, ASubtitleTheConverterRefusesIsLeftOutAndTheFileGoesAgain) {
    // A container's refusal of the subrip subtitle should bring a second try; an unknown encoder,
    // unrelated to subtitles, should not.
    const struct {
        const char* message;
        bool secondTry;
    } cases[] = {
        {"Could not find tag for codec subrip in stream #2, codec not currently supported in "
         "container",
         true},
        {"Unknown encoder 'libx265'", false},
    };
    decoder.streams = {Stream(TStreamKind::Video, "h264", ""),
                       Stream(TStreamKind::Audio, "aac", "eng"),
                       Stream(TStreamKind::Subtitle, "subrip", "fre")};
    settings.extension = QStringLiteral(".mkv");
    settings.keepTracks = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new output folder, view and encoder for each case, so calls and log lines start empty.
        QTemporaryDir folder;
        settings.outputPath = folder.path() + QLatin1Char('/');
        MakeSource(QStringLiteral("clip.mp4"));
        RecordingView caseView;
        FakeEncoder caseEncoder;
        RunMachine run({&caseEncoder}, decoder, caseView,
                       {{QStringLiteral("clip.mp4"), dir.path() + QStringLiteral("/clip.mp4")}},
                       settings);
        run.Begin();
        run.LoadAndStart();
        // keepTracks is on, so the first try maps the subtitle, stream 0:2.
        EXPECT_TRUE(caseEncoder.lastExtra.contains(QStringLiteral("0:2")));
        caseEncoder.Finish(true, QLatin1String(c.message));
        // The machine reacts to the ended try only here, by retrying or by counting the failure.
        run.TakeUpNextFiles();
        // The subtitle is named by its stream index, 2, and its language "fre" is shown as French.
        const QStringList refused = {
            QStringLiteral("Left out: subtitle 2 (French): the converter refused it")};
        if (!c.secondTry) {
            EXPECT_EQ(Summary(run), QStringLiteral("0 converted, 1 failed, 0 skipped"));
            EXPECT_TRUE(caseView.log.filter(QStringLiteral("Left out")).isEmpty());
            // A single Start proves no second try happened.
            EXPECT_EQ(caseEncoder.calls.filter(QStringLiteral("Start")).size(), 1);
            continue;
        }
        // The retry is running, so the run has not ended.
        EXPECT_FALSE(run.Ended());
        EXPECT_EQ(caseEncoder.calls.filter(QStringLiteral("Start")).size(), 2);
        // The retry keeps the metadata and chapter options and maps only video 0:0 and audio 0:1.
        EXPECT_EQ(caseEncoder.lastExtra, QStringList({"-map_metadata", "0", "-map_chapters", "0",
                                                      "-map", "0:0", "-map", "0:1"}));
        // The second try fails too: the file fails, and is not tried a third time.
        caseEncoder.Finish(true, QLatin1String(c.message));
        run.TakeUpNextFiles();
        EXPECT_EQ(Summary(run), QStringLiteral("0 converted, 1 failed, 0 skipped"));
        // Still two Starts, so there is no third try; the "Left out" line is written once even
        // though the file failed twice.
        EXPECT_EQ(caseEncoder.calls.filter(QStringLiteral("Start")).size(), 2);
        EXPECT_EQ(caseView.log.filter(QStringLiteral("Left out")), refused);
    }
}

TEST_F(RunMachineTest, TheSecondTryWithoutTheSubtitleConverts) {
    decoder.streams = {Stream(TStreamKind::Video, "h264", ""),
                       Stream(TStreamKind::Subtitle, "subrip", "fre")};
    settings.extension = QStringLiteral(".mp4");
    settings.keepTracks = true;
    settings.outputPath = dir.path() + QStringLiteral("/out/");
    MakeSource(QStringLiteral("clip.mkv"));
    auto run = Make({QStringLiteral("clip.mkv")});
    Begin(*run);
    // A different refusal message also leads to a retry. The following bare Finish ends the retry
    // as a success.
    encoder.Finish(true, QStringLiteral("Subtitle encoding currently only possible from text to "
                                        "text or bitmap to bitmap"));
    encoder.Finish();
    run->TakeUpNextFiles();
    EXPECT_EQ(Summary(*run), QStringLiteral("1 converted, 0 failed, 0 skipped"));
    EXPECT_EQ(view.log.filter(QStringLiteral("Left out")),
              QStringList({"Left out: subtitle 1 (French): the converter refused it"}));
    // The converted file sits in out/ under the source's base name with the chosen extension.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/out/clip.mp4")));
}
