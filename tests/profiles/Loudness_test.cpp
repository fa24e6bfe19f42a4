/*
 * Tests the Loudness helpers along the path of one normalised file. The loudness box's positions
 * give targets; the converter's measuring text is read into a Measurement; Correct turns a
 * measurement and target into no change, a plain volume gain, or a loudnorm limiter, along with
 * the line for the log. WithCorrection merges that filter into the conversion's arguments, and
 * CopyConflict refuses a target when the audio is copied. After conversion the output is measured
 * again: Reached and OutcomeLine report the result, and EncoderShift learns how far an encoder
 * moved loudness, which Correct can take back as an extra peak margin.
 */
#include "profiles/Loudness.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using namespace Loudness;

// Position 0 keeps the sound unchanged; positions 1 to 4 are the four targets.
TEST(Loudness, TheBoxOffersFourTargetsBehindLeaveAsItIs) {
    EXPECT_EQ(Choices(),
              (QStringList{"Leave as it is", "Broadcast (-23 LUFS)", "Streaming (-16 LUFS)",
                           "Podcast (-19 LUFS)", "Music (-14 LUFS)"}));
    // Only positions 1 to 4 carry a target; anything else gives none.
    EXPECT_FALSE(TargetOf(0));
    EXPECT_EQ(TargetOf(1), -23.0);
    EXPECT_EQ(TargetOf(4), -14.0);
    EXPECT_FALSE(TargetOf(5)); // a hand-edited position
    EXPECT_FALSE(TargetOf(-1));
}

// Quiet files are raised by one gain, loud ones lowered, files on target and nearly silent ones
// left alone, and a gain that would push the peaks over the ceiling goes through loudnorm.
TEST(Loudness, EachFileGetsTheCorrectionItNeeds) {
    // Measurements are {integrated, true peak, range, threshold}. In the quiet case -31.2 to -23.0
    // needs +8.2 dB, which lifts the peak from -10.4 to -2.2, still under the -1.0 ceiling, so a
    // plain gain is enough; the loud case lowers by 13 dB and its peak goes from -0.2 to -13.2.
    const struct {
        const char* what;
        Measurement measured;
        double target;
        Correction::Kind kind;
        const char* filter;
        const char* line;
    } cases[] = {
        {"quiet",
         {-31.2, -10.4, 6.0, -41.5},
         -23.0,
         Correction::Kind::Gain,
         "volume=8.20dB",
         "Loudness -31.2 LUFS → -23.0 LUFS, true peak -2.2 dBTP"},
        {"loud",
         {-10.0, -0.2, 5.0, -20.0},
         -23.0,
         Correction::Kind::Gain,
         "volume=-13.00dB",
         "Loudness -10.0 LUFS → -23.0 LUFS, true peak -13.2 dBTP"},
        {"within tolerance",
         {-23.4, -6.0, 4.0, -33.0},
         -23.0,
         Correction::Kind::None,
         "",
         "Loudness -23.4 LUFS is within 0.5 LU of -23.0 LUFS: left as it is"},
        {"within tolerance but over the ceiling",
         {-22.8, -0.5, 4.0, -33.0},
         -23.0,
         Correction::Kind::Limited,
         "loudnorm=I=-23.0:TP=-1.0:LRA=7.0:measured_I=-22.80:measured_TP=-0.50:"
         "measured_LRA=4.00:measured_thresh=-33.00:linear=true",
         "Loudness -22.8 LUFS → -23.0 LUFS, true peak -1.0 dBTP (peaks limited)"},
        {"silent",
         {-HUGE_VAL, -HUGE_VAL, 0, -70},
         -23.0,
         Correction::Kind::None,
         "",
         "Loudness left as it is: the sound is silent or nearly (below -70.0 LUFS)"},
        {"nearly silent",
         {-75.0, -50.0, 0, -85},
         -16.0,
         Correction::Kind::None,
         "",
         "Loudness left as it is: the sound is silent or nearly (below -70.0 LUFS)"},
        {"peak-limited",
         {-35.0, -3.0, 12.0, -46.0},
         -16.0,
         Correction::Kind::Limited,
         "loudnorm=I=-16.0:TP=-1.0:LRA=12.0:measured_I=-35.00:measured_TP=-3.00:"
         "measured_LRA=12.00:measured_thresh=-46.00:linear=true",
         "Loudness -35.0 LUFS → -16.0 LUFS, true peak -1.0 dBTP (peaks limited)"},
    };
    // -23.4 is 0.4 LU from -23.0, inside the 0.5 LU tolerance, so nothing changes; -22.8 is also
    // inside, but its -0.5 peak is above -1.0, so loudnorm is used, here with LRA 7.0 for a
    // measured range of 4.
    for (const auto& c : cases) {
        // -HUGE_VAL and -75 are both under the -70 floor, so the sound is left alone; in the
        // peak-limited case +19 dB would push a -3.0 peak to +16, so loudnorm takes over, with LRA
        // 12.0 for a measured range of 12.
        const Correction correction = Correct(c.measured, c.target);
        EXPECT_EQ(correction.kind, c.kind) << c.what;
        EXPECT_EQ(correction.filter, QString::fromUtf8(c.filter)) << c.what;
        EXPECT_EQ(correction.line, QString::fromUtf8(c.line)) << c.what;
    }
}

// The summary sits among other converter messages, and only the lines after "Summary:" are read.
TEST(Loudness, TheMeasuringPassIsReadFromTheConvertersMessages) {
    const QString summary = QStringLiteral(
        "Stream mapping:\n  Stream #0:1 -> #0:0 (aac (native) -> pcm_s16le (native))\n"
        "video:0kB audio:11256kB subtitle:0kB other streams:0kB global headers:0kB\n"
        "[Parsed_ebur128_0 @ 0x5560] Summary:\n\n  Integrated loudness:\n"
        "    I:         -27.6 LUFS\n    Threshold: -39.2 LUFS\n\n  Loudness range:\n"
        "    LRA:        18.1 LU\n    Threshold: -49.2 LUFS\n    LRA low:   -38.1 LUFS\n"
        "    LRA high:  -20.0 LUFS\n\n  True peak:\n    Peak:       -4.5 dBFS\n");
    const std::optional<Measurement> measured = ReadMeasurement(summary);
    ASSERT_TRUE(measured);
    EXPECT_DOUBLE_EQ(measured->integrated, -27.6);
    EXPECT_DOUBLE_EQ(measured->truePeak, -4.5);
    EXPECT_DOUBLE_EQ(measured->range, 18.1);
    // Two Threshold lines follow; the one read belongs to integrated loudness (-39.2), not to the
    // loudness range (-49.2).
    EXPECT_DOUBLE_EQ(measured->threshold, -39.2);

    // Silence: the meter's floor, and no peak at all.
    const std::optional<Measurement> silent = ReadMeasurement(QStringLiteral(
        "Summary:\n  Integrated loudness:\n    I:         -70.0 LUFS\n    Threshold:   0.0 "
        "LUFS\n  Loudness range:\n    LRA:         0.0 LU\n  True peak:\n    Peak:       -inf "
        "dBFS\n"));
    // A -inf peak still parses, and -70 LUFS is under the floor, so Correct leaves it alone.
    ASSERT_TRUE(silent);
    EXPECT_EQ(Correct(*silent, -23.0).kind, Correction::Kind::None);

    for (const char* broken :
         {"", "no summary at all", "Summary:\n    I:         -20.0 LUFS\n",
          "Summary:\n    I:  loud LUFS\n    Threshold: -30.0 LUFS\n    LRA:  1.0 LU\n"
          "    Peak:  -1.0 dBFS\n",
          "Summary:\n    I:  -inf LUFS\n    Threshold: -30.0 LUFS\n    LRA:  1.0 LU\n"
          "    Peak:  -1.0 dBFS\n"})
        EXPECT_FALSE(ReadMeasurement(QString::fromUtf8(broken))) << broken;
}

// The correction goes into the conversion's own audio filter (a second -af would replace
// it); loudnorm's 192 kHz never reaches the output unless a rate was chosen.
TEST(Loudness, TheCorrectionJoinsTheConversionsArguments) {
    Correction gain;
    gain.kind = Correction::Kind::Gain;
    gain.filter = QStringLiteral("volume=3.00dB");
    Correction limited;
    limited.kind = Correction::Kind::Limited;
    limited.filter = QStringLiteral("loudnorm=I=-23.0");
    // A default Correction stands for no change and carries no filter.
    const Correction none;
    struct Case {
        const char* arguments;
        const Correction& correction;
        const char* expected;
    };
    // Without an audio filter, "-af filter" is appended; with -af or -filter:a, the correction
    // joins that value after a comma. A limiter also gets "-ar" with the rate passed in, unless
    // the arguments already set one.
    const Case cases[] = {
        {"-c:a libmp3lame -b:a 128k", none, "-c:a libmp3lame -b:a 128k"},
        {"-c:a libmp3lame -b:a 128k", gain, "-c:a libmp3lame -b:a 128k -af volume=3.00dB"},
        {"-af aecho -c:a flac", gain, "-af aecho,volume=3.00dB -c:a flac"},
        {"-filter:a aecho -c:a flac", limited,
         "-filter:a aecho,loudnorm=I=-23.0 -c:a flac -ar 44100"},
        {"-c:a flac -ar 22050", limited, "-c:a flac -ar 22050 -af loudnorm=I=-23.0"},
    };
    // 44100 is the rate to use if a limiter needs one; the final check shows that 0 adds no -ar at
    // all.
    for (const Case& c : cases)
        EXPECT_EQ(WithCorrection(QString::fromUtf8(c.arguments).split(QLatin1Char(' ')),
                                 c.correction, 44100)
                      .join(QLatin1Char(' ')),
                  QString::fromUtf8(c.expected))
            << c.arguments;
    // An unknown rate is left to the converter rather than guessed.
    EXPECT_EQ(WithCorrection({}, limited, 0), QStringList({"-af", "loudnorm=I=-23.0"}));
}

TEST(Loudness, CopiedAudioCannotTakeATarget) {
    // A message comes only when the first argument is true and the loudness position is not 0.
    EXPECT_TRUE(CopyConflict(false, 1).isEmpty());
    EXPECT_TRUE(CopyConflict(true, 0).isEmpty());
    // Each box named once, with the entry that ends the conflict.
    EXPECT_EQ(CopyConflict(true, 2),
              QStringLiteral("The audio is copied as it is, so its loudness cannot change. On the "
                             "\"Audio settings\" page, set \"Format\" to another entry than "
                             "\"Original (copy)\", or \"Loudness\" to \"Leave as it is\", then "
                             "start again."));
}

// An encoder's difference is learned only where the correction's result is known exactly (a
// plain gain, 0 dB for the sound left as it is) and only as far as an encoder moves loudness; a
// limiter's shortfall or a DC offset is the file's own.
TEST(Loudness, AnEncoderDifferenceIsLearnedOnlyFromAPlainGainAndIsBounded) {
    // -31.0 needs +8 dB and its peak moves from -12 to -4, so it gets a gain; -41.4 needs +18.4
    // dB, which would push a -4.3 peak far over the ceiling, so it is limited; -23.2 is within
    // tolerance, so nothing changes.
    const Correction gain = Correct({-31.0, -12.0, 5.0, -41.0}, -23.0);
    const Correction limited = Correct({-41.4, -4.3, 0.0, -51.4}, -23.0);
    const Correction none = Correct({-23.2, -8.0, 5.0, -33.0}, -23.0);
    ASSERT_EQ(gain.kind, Correction::Kind::Gain);
    ASSERT_EQ(limited.kind, Correction::Kind::Limited);
    ASSERT_EQ(none.kind, Correction::Kind::None);
    const struct {
        const char* what;
        const Correction& applied;
        double output;
        std::optional<double> learned;
    } cases[] = {
        {"MP3 takes 0.4 LU", gain, -23.4, -0.4},
        {"a little louder", gain, -22.7, 0.3},
        {"at the bound", gain, -24.0, -1.0},
        {"beyond the bound", gain, -24.6, std::nullopt},
        {"far beyond it", gain, -35.0, std::nullopt},
        {"a limiter held back by a DC offset", limited, -39.2, std::nullopt},
        {"a limiter that nearly reached", limited, -23.4, std::nullopt},
        {"left as it is: a gain of 0 dB", none, -23.6, -0.4},
    };
    for (const auto& c : cases) {
        // The shift is the output minus the loudness expected after the correction: -23.4 - (-31.0
        // + 8.0) = -0.4. For the unchanged file the expected value is its own -23.2, so -23.6
        // gives -0.4. A shift of up to 1.0 LU either way is kept, -1.6 is dropped, and a limited
        // correction never teaches anything.
        const std::optional<double> learned = EncoderShift(c.applied, c.output);
        ASSERT_EQ(learned.has_value(), c.learned.has_value()) << c.what;
        if (learned) {
            EXPECT_NEAR(*learned, *c.learned, 1e-9) << c.what;
        }
    }
}

// The peaks an encoder raised are kept that much lower when the file is converted again; the
// log's line is what the output measures, and says when it missed the target.
TEST(Loudness, TheLineIsWhatTheOutputMeasures) {
    const Measurement source{-31.0, -9.0, 5.0, -41.0};
    const Correction gain = Correct(source, -23.0);
    // +8 dB lifts the -9.0 peak to exactly -1.0, which is still allowed, so this stays a plain
    // gain.
    EXPECT_DOUBLE_EQ(gain.peak, -1.0);
    // With a 0.6 margin the ceiling becomes -1.6, the -1.0 peak is now over it, and the correction
    // switches to loudnorm with TP=-1.6.
    const Correction lower = Correct(source, -23.0, 0, 0.6);
    EXPECT_EQ(lower.kind, Correction::Kind::Limited);
    EXPECT_TRUE(lower.filter.startsWith(QStringLiteral("loudnorm=I=-23.0:TP=-1.6:")))
        << lower.filter.toStdString();
    EXPECT_DOUBLE_EQ(lower.peak, -1.6);

    const Correction limited = Correct({-41.4, -4.3, 0.0, -51.4}, -23.0);
    const Correction none = Correct({-23.2, -8.0, 5.0, -33.0}, -23.0);
    const struct {
        const Measurement& source;
        const Correction& applied;
        Measurement output;
        bool reached;
        const char* line;
    } cases[] = {
        {source,
         gain,
         {-23.1, -1.2, 5.0, -33.0},
         true,
         "Loudness -31.0 LUFS → -23.1 LUFS, true peak -1.2 dBTP"},
        {source,
         gain,
         {-23.2, -0.6, 5.0, -33.0},
         false,
         "Loudness -31.0 LUFS → -23.2 LUFS, true peak -0.6 dBTP: could not reach -23.0 LUFS "
         "with the true peak at most -1.0 dBTP"},
        {source,
         gain,
         {-23.5, -1.5, 5.0, -33.0},
         false,
         "Loudness -31.0 LUFS → -23.5 LUFS, true peak -1.5 dBTP: could not reach -23.0 LUFS "
         "with the true peak at most -1.0 dBTP"},
        {{-41.4, -4.3, 0.0, -51.4},
         limited,
         {-39.2, -1.0, 0.0, -49.2},
         false,
         "Loudness -41.4 LUFS → -39.2 LUFS, true peak -1.0 dBTP (peaks limited): could not "
         "reach -23.0 LUFS with the true peak at most -1.0 dBTP"},
        {{-23.2, -8.0, 5.0, -33.0},
         none,
         {-23.3, -7.9, 5.0, -33.0},
         true,
         "Loudness -23.2 LUFS is within 0.5 LU of -23.0 LUFS: left as it is"},
    };
    for (const auto& c : cases) {
        // Reached needs the output within 0.5 LU of the target and its peak at most -1.0: -23.1 at
        // -1.2 passes, -23.2 at -0.6 fails on the peak, and -23.5 fails on being 0.5 away.
        // OutcomeLine reports the output's own numbers and adds the "could not reach" ending when
        // Reached fails; an unchanged file keeps the "within" line built from its source.
        EXPECT_EQ(Reached(c.output, -23.0), c.reached) << c.line;
        EXPECT_EQ(OutcomeLine(c.source, c.applied, c.output, -23.0), QString::fromUtf8(c.line));
    }
}
