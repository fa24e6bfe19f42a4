/*
 * Checks the size estimate. SizeEstimate::OutputBytes gets an option text, a file extension, facts
 * about the source and a duration, and each row of the table says what it should return: nothing
 * or a byte count. Film() builds the known source that most rows share. The last checks cover how
 * RateOf reads rate text.
 */
#include "profiles/SizeEstimate.h"

#include <gtest/gtest.h>

namespace {
SourceFacts Film() {
    SourceFacts source;
    source.known = true;
    source.hasVideo = true;
    source.videoBitRate = 2000000;
    source.hasAudio = true;
    source.audioChannels = 2;
    source.audioSampleRate = 48000;
    source.audioBitRates = 192000;
    return source;
}
// Durations are in microseconds; this one is 60 s, which every byte count below assumes.
constexpr qint64 Minute = 60000000;
} // namespace

// Settings × sources: the rates the text asks for, the source's where it keeps them, the
// samples' size for WAV and FLAC, the disc targets' own rates, what the encoder writes where
// it writes less than asked, 1.5 % for the container.
TEST(SizeEstimate, RatesTimesLengthPlusTheContainer) {
    SourceFacts unknownRate = Film();
    unknownRate.videoBitRate = 0;
    SourceFacts silent = Film();
    silent.hasAudio = false;
    // Worked row one: (1,500,000 + 128,000) bit/s ÷ 8 × 60 s = 12,210,000 bytes, and adding 1.5 %
    // gives 12,393,150. For WAV: 48,000 × 2 channels × 2 bytes × 60 = 11,520,000, plus 1.5 %.
    const struct {
        const char* what;
        const char* options;
        const char* extension;
        SourceFacts source;
        qint64 duration;
        std::optional<qint64> bytes;
    } cases[] = {
        {"chosen rates", "-b:v 1500k -b:a 128k -c:v libx264", ".mp4", Film(), Minute, 12393150},
        {"the source's video rate", "-c:v libx264 -maxrate 2000k -b:a 128k", ".mkv", Film(), Minute,
         16199400},
        {"MP3 extraction", "-b:a 192k -ac 2 -c:a libmp3lame -vn", ".mp3", Film(), Minute, 1461600},
        // The encoder writes at most 320 kbit/s at 48 kHz, 160 kbit/s at 22.05 kHz.
        {"MP3 above the encoder's most", "-b:a 384k -ac 2 -c:a libmp3lame -vn", ".mp3", Film(),
         Minute, 2436000},
        {"MP3 above its most at a low rate", "-b:a 192k -ar 22050 -c:a libmp3lame -vn", ".mp3",
         Film(), Minute, 1218000},
        {"WAV: the samples", "-b:a 128k -ac 2 -vn", ".wav", Film(), Minute, 11692800},
        {"FLAC: some of the samples", "-c:a flac -vn", ".flac", Film(), Minute, 7015680},
        {"copied sound", "-map 0:a:0 -c:a copy -vn -sn", ".m4a", Film(), Minute, 1461600},
        {"a disc target", "-target ntsc-vcd", ".mpg", Film(), Minute, 10459575},
        {"no sound in the source", "-b:v 1M -b:a 128k", ".mp4", silent, Minute, 7612500},
        {"sound left out", "-b:v 1M -an", ".mp4", Film(), 2 * Minute, 15225000},
        {"unknown length", "-b:v 1M", ".mp4", Film(), 0, std::nullopt},
        {"a kept rate nobody knows", "-c:v libx264", ".mp4", unknownRate, Minute, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<qint64> bytes = SizeEstimate::OutputBytes(
            QString::fromUtf8(c.options), QString::fromUtf8(c.extension), c.source, c.duration);
        // Presence is compared first, so a row expecting no estimate fails cleanly when one is
        // given, and the reverse.
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value()) << c.what;
        if (bytes) {
            // A gap of up to 2 bytes is allowed for rounding.
            EXPECT_NEAR(double(*bytes), double(*c.bytes), 2) << c.what;
        }
    }
    // A K or M suffix multiplies by 1,000 or 1,000,000, and text that is no number reads as 0.
    EXPECT_EQ(SizeEstimate::RateOf(QStringLiteral("2M")), 2000000);
    EXPECT_EQ(SizeEstimate::RateOf(QStringLiteral("96K")), 96000);
    EXPECT_EQ(SizeEstimate::RateOf(QStringLiteral("64000")), 64000);
    EXPECT_EQ(SizeEstimate::RateOf(QStringLiteral("fast")), 0);
}
