#include "jobs/LoudnessStep.h"
#include "support/FakeMedia.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
constexpr qint64 Second = 1000000;

// What the meter says of a sound at this loudness and true peak.
QString Summary(double integrated, double peak) {
    return QStringLiteral("[Parsed_ebur128_0 @ 0x1] Summary:\n  Integrated loudness:\n"
                          "    I:         %1 LUFS\n    Threshold: -41.0 LUFS\n"
                          "  Loudness range:\n    LRA:         3.0 LU\n"
                          "  True peak:\n    Peak:      %2 dBFS\n")
        .arg(integrated, 0, 'f', 1)
        .arg(peak, 0, 'f', 1);
}

struct Level {
    double integrated; // LUFS
    double peak;       // dBTP
};

// A step around a fake encoder, and what it reports.
struct Step {
    FakeEncoder* inner = new FakeEncoder;
    LoudnessStep step{std::unique_ptr<MediaEncoder>(inner), -23.0, false};
    QList<TProgressInfo> progress;
    QList<TTerminateInfo> ends;

    Step() {
        inner->writes.reset();
        QObject::connect(&step, &MediaEncoder::OnProgress,
                         [this](const TProgressInfo& info) { progress << info; });
        QObject::connect(&step, &MediaEncoder::OnTerminate,
                         [this](const TTerminateInfo& info) { ends << info; });
    }
    // A file as the run hands it over: one task, then its output, then Start.
    void Begin(const QString& source, bool hasAudio = true) {
        ends.clear();
        inner->calls.clear();
        step.ClearTasks();
        TInputOptions input;
        input.FileName = source;
        input.HasAudio = hasAudio;
        input.SampleRate = 44100;
        ASSERT_EQ(step.AddTask(source, input), 0);
        TOutputOptions options;
        options.Options = QStringLiteral("-c:a libmp3lame -b:a 128k");
        ASSERT_EQ(step.SetOutput(0, QStringLiteral("/out/.song.mp3"), options), 0);
        step.Start(1);
    }
    // The pass under way ends, having measured this.
    void Measure(double integrated, double peak) {
        inner->messages = Summary(integrated, peak);
        inner->Finish();
        inner->messages.clear();
    }
    int Starts() const { return int(inner->calls.filter(QStringLiteral("Start")).size()); }
    QStringList Corrected() const { return inner->lastExtra.mid(4); }
};

// Measured, converted with the correction, and the first output of its kind measured again:
// what the encoder took away is made up in the next file of that kind, and in that output too
// when it is off by more than the tolerance.
TEST(LoudnessStep, MeasuresConvertsAndMakesUpWhatTheEncoderTakes) {
    struct Case {
        double output;     // what the first output reads
        const char* again; // its correction when converted again; null: it stays
        const char* next;  // the next file's correction
    };
    for (const Case& c :
         {Case{-23.5, "volume=8.50dB", "volume=-2.50dB"}, Case{-23.4, nullptr, "volume=-2.60dB"}}) {
        SCOPED_TRACE(c.output);
        Step s;
        s.Begin(QStringLiteral("/in/song.mkv"));
        EXPECT_EQ(s.inner->lastOutput, LoudnessStep::NoOutput);
        EXPECT_TRUE(s.inner->lastOptions.contains(QStringLiteral("-map 0:a:0 -vn")));
        EXPECT_TRUE(s.inner->lastOptions.contains(QStringLiteral("ebur128=peak=true")));

        // Half-way through the measuring pass: half its share of the file, nothing written.
        s.inner->Progress(30 * Second, 60 * Second, 0);
        ASSERT_EQ(s.progress.size(), 1);
        EXPECT_EQ(s.progress.last().CurrentDuration, 3 * Second);
        EXPECT_EQ(s.progress.last().TotalDuration, 60 * Second);

        s.Measure(-31.0, -12.0);
        EXPECT_TRUE(s.ends.isEmpty()); // the file goes on
        EXPECT_EQ(s.Starts(), 2);
        EXPECT_EQ(s.inner->lastOutput, QStringLiteral("/out/.song.mp3"));
        EXPECT_EQ(s.inner->lastExtra,
                  QStringList({"-c:a", "libmp3lame", "-b:a", "128k", "-af", "volume=8.00dB"}));
        s.inner->Progress(30 * Second, 60 * Second, 4096);
        EXPECT_EQ(s.progress.last().CurrentDuration, 6 * Second + 27 * Second);
        EXPECT_EQ(s.progress.last().CurrentSize, 4096);

        // Its output, measured again.
        s.inner->Finish();
        EXPECT_EQ(s.inner->lastSource, QStringLiteral("/out/.song.mp3"));
        EXPECT_EQ(s.inner->lastOutput, LoudnessStep::NoOutput);
        s.Measure(c.output, -4.4);
        // The line is what the output measures.
        QStringList notes{"Loudness -31.0 LUFS → -23.4 LUFS, true peak -4.4 dBTP"};
        if (c.again) {
            EXPECT_EQ(s.inner->lastSource, QStringLiteral("/in/song.mkv"));
            EXPECT_EQ(s.Corrected(), QStringList({"-af", c.again}));
            EXPECT_TRUE(s.ends.isEmpty());
            s.inner->Finish();
            EXPECT_EQ(s.inner->lastSource, QStringLiteral("/out/.song.mp3"));
            s.Measure(-23.0, -4.0);
            // measured, converted, measured again, converted again, measured again
            EXPECT_EQ(s.Starts(), 5);
            notes = QStringList{"Loudness -31.0 LUFS → -23.0 LUFS, true peak -4.0 dBTP",
                                "Loudness after encoding -23.5 LUFS: converted again to make "
                                "up the encoder's -0.5 LU"};
        } else {
            EXPECT_EQ(s.Starts(), 3);
        }
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_EQ(s.ends[0].TaskIndex, 0);
        EXPECT_FALSE(s.ends[0].Exception);
        EXPECT_EQ(s.ends[0].Notes, notes);
        EXPECT_EQ(s.ends[1].TaskIndex, -1);

        // The next file of that kind has it made up at once; its output is measured all the
        // same.
        s.Begin(QStringLiteral("/in/other.mkv"));
        s.Measure(-20.0, -10.0);
        EXPECT_EQ(s.Corrected(), QStringList({"-af", c.next}));
        s.inner->Finish();
        s.Measure(-23.1, -13.1);
        EXPECT_EQ(s.Starts(), 3);
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_EQ(s.ends[0].Notes,
                  QStringList({"Loudness -20.0 LUFS → -23.1 LUFS, true peak -13.1 dBTP"}));
    }

    // A second try at a file (without its subtitles) is not measured again, only its output;
    // a file without sound is not measured at all.
    Step s;
    s.Begin(QStringLiteral("/in/song.mkv"));
    s.Measure(-31.0, -12.0);
    s.inner->Finish();
    s.Measure(-23.1, -4.1);
    for (const bool hasAudio : {true, false}) {
        s.Begin(QStringLiteral("/in/song.mkv"), hasAudio);
        EXPECT_EQ(s.inner->lastOutput, QStringLiteral("/out/.song.mp3"));
        s.inner->Finish();
        if (hasAudio)
            s.Measure(-23.2, -4.2);
        EXPECT_EQ(s.Starts(), hasAudio ? 2 : 1);
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_EQ(s.ends[0].Notes,
                  QStringList({hasAudio ? "Loudness -31.0 LUFS → -23.2 LUFS, true peak -4.2 dBTP"
                                        : "Loudness left as it is: the file has no audio"}));
    }
}

// An output that misses the target is converted once more only where that can help, and
// measured again; one that still misses says so with what it measures. A first file whose
// correction cannot account for the gap (a limiter held back, a gap no encoder makes) teaches
// the files after it nothing.
TEST(LoudnessStep, AnOutputThatMissesIsConvertedOnceMoreOrSaysSo) {
    const char* const couldNot =
        ": could not reach -23.0 LUFS with the true peak at most -1.0 dBTP";
    struct Case {
        const char* what;
        Level source;
        QList<Level> outputs; // what each output reads
        const char* again;    // the correction of the conversion once more; null: none
        QString line;
    };
    const Case cases[] = {
        {"a limiter held back by a DC offset",
         {-41.4, -4.3},
         {{-39.2, -1.0}},
         nullptr,
         QStringLiteral("Loudness -41.4 LUFS → -39.2 LUFS, true peak -1.0 dBTP (peaks limited)") +
             QLatin1String(couldNot)},
        {"a gap no encoder makes",
         {-31.0, -12.0},
         {{-26.0, -7.0}},
         nullptr,
         QStringLiteral("Loudness -31.0 LUFS → -26.0 LUFS, true peak -7.0 dBTP") +
             QLatin1String(couldNot)},
        {"peaks the encoder raised over the ceiling, then kept lower",
         {-31.0, -9.2},
         {{-23.0, -0.6}, {-23.1, -1.1}},
         "loudnorm=I=-23.0:TP=-1.7:",
         QStringLiteral("Loudness -31.0 LUFS → -23.1 LUFS, true peak -1.1 dBTP (peaks limited)")},
        {"peaks still over after the second conversion",
         {-31.0, -9.2},
         {{-23.0, -0.6}, {-23.1, -0.9}},
         "loudnorm=I=-23.0:TP=-1.7:",
         QStringLiteral("Loudness -31.0 LUFS → -23.1 LUFS, true peak -0.9 dBTP (peaks limited)") +
             QLatin1String(couldNot)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Step s;
        s.Begin(QStringLiteral("/in/first.mkv"));
        s.Measure(c.source.integrated, c.source.peak);
        s.inner->Finish();
        s.Measure(c.outputs[0].integrated, c.outputs[0].peak);
        if (c.again) {
            EXPECT_TRUE(s.Corrected().value(1).startsWith(QLatin1String(c.again)))
                << s.Corrected().join(' ').toStdString();
            s.inner->Finish();
            s.Measure(c.outputs[1].integrated, c.outputs[1].peak);
        }
        EXPECT_EQ(s.Starts(), c.again ? 5 : 3); // never a third conversion
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_EQ(s.ends[0].Notes.value(0), c.line);

        // Nothing wrong learned: the next file gets the plain gain it needs.
        s.Begin(QStringLiteral("/in/next.mkv"));
        s.Measure(-31.0, -12.0);
        EXPECT_EQ(s.Corrected(), QStringList({"-af", "volume=8.00dB"}));
    }
}

// Paused as a pass ends, the next one waits for Resume; stopped there, the file ends without
// it. A file whose sound cannot be measured converts as it is, and says so.
TEST(LoudnessStep, BetweenThePassesPauseWaitsAndStopEnds) {
    {
        Step s;
        s.Begin(QStringLiteral("/in/a.mkv"));
        s.step.Pause();
        s.Measure(-30.0, -10.0);
        QCoreApplication::processEvents();
        EXPECT_EQ(s.Starts(), 1);
        s.step.Resume();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.Starts(), 2);
        EXPECT_TRUE(s.ends.isEmpty());
    }
    {
        Step s;
        s.Begin(QStringLiteral("/in/a.mkv"));
        s.step.Pause();
        s.Measure(-30.0, -10.0);
        s.step.Stop(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(s.Starts(), 1);
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_FALSE(s.ends[0].Exception);
        EXPECT_EQ(s.ends[1].TaskIndex, -1);
    }
    for (const QString& said :
         {QStringLiteral("Stream map '0:a:0' matches no streams."), QStringLiteral("")}) {
        Step s;
        s.Begin(QStringLiteral("/in/a.mkv"));
        if (said.isEmpty())
            s.inner->Finish(); // ended well, but without a summary
        else
            s.inner->Finish(true, said);
        EXPECT_TRUE(s.ends.isEmpty());
        EXPECT_EQ(s.Starts(), 2);
        EXPECT_EQ(s.inner->lastExtra, QStringList({"-c:a", "libmp3lame", "-b:a", "128k"}));
        s.inner->Finish();
        EXPECT_EQ(s.Starts(), 2); // nor measured again after
        ASSERT_EQ(s.ends.size(), 2);
        EXPECT_FALSE(s.ends[0].Exception);
        EXPECT_EQ(s.ends[0].Notes,
                  QStringList({"Loudness left as it is: it could not be measured"}));
    }
}
} // namespace

// A downmix changes the loudness: the source is measured as the conversion's channels will
// carry it.
TEST(LoudnessStep, TheSoundIsMeasuredWithTheChannelsTheConversionMakes) {
    for (const auto& [options, filter] :
         {std::pair{"-b:a 128k -ac 2 -c:a libmp3lame", "aformat=channel_layouts=stereo,ebur128"},
          std::pair{"-ac 1 -c:a flac", "aformat=channel_layouts=mono,ebur128"},
          std::pair{"-c:a flac", "-af ebur128"}}) {
        Step s;
        TInputOptions input;
        ASSERT_EQ(s.step.AddTask(QStringLiteral("/in/5.1.mkv"), input), 0);
        TOutputOptions conversion;
        conversion.Options = QLatin1String(options);
        ASSERT_EQ(s.step.SetOutput(0, QStringLiteral("/out/.a.mp3"), conversion), 0);
        EXPECT_TRUE(s.inner->lastOptions.contains(QLatin1String(filter)))
            << s.inner->lastOptions.toStdString();
    }
}
