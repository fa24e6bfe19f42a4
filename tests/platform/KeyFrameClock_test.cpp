/*
 * Tests KeyFrameClock, which answers the time of a key packet, learning from decoded pictures.
 * KeyTime(presentation, other) returns the presentation time if known. Otherwise it returns a time
 * learned for the other value, or the other value plus the delay learned last. A run is ResetRun
 * and StartRun, then KeyPacketSent for each packet and KeyPictureDecoded for each picture. The
 * picture is paired with its packet by file position, or by send order when positions are -1.
 * Facts counts learned times and false keys. Clear forgets both.
 */
#include "platform/KeyFrameClock.h"

#include <gtest/gtest.h>

namespace {
constexpr int64_t None = NoStreamTime;

TEST(KeyFrameClock, PairsKeyPacketsWithTheirPicturesAndGuessesTheRest) {
    KeyFrameClock clock;
    // Guessed is false whenever a presentation time is given.
    EXPECT_EQ(clock.KeyTime(50, 100), 50); // a presentation time is no guess
    EXPECT_FALSE(clock.Guessed(50, 100));
    EXPECT_EQ(clock.KeyTime(None, 100), 100);
    EXPECT_TRUE(clock.Guessed(None, 100));
    // With neither time known, None is passed through.
    EXPECT_EQ(clock.KeyTime(None, None), None);

    // Packets with file positions: a picture finds its packet by position.
    clock.ResetRun();
    clock.StartRun(None, 100);
    // The run starts without a presentation time, so its key time is a guess.
    EXPECT_TRUE(clock.RunKeyGuessed());
    clock.KeyPacketSent(1000, 100);
    clock.KeyPacketSent(2000, 200);
    // The picture at position 1000 pairs with the packet sent at 1000, which teaches 100 → 102, a
    // delay of 2.
    clock.KeyPictureDecoded(102, true, 1000, None);
    EXPECT_TRUE(clock.RunShowedKey());
    EXPECT_EQ(clock.KeyTime(None, 100), 102);
    EXPECT_FALSE(clock.Guessed(None, 100));
    // 300 was never learned, so 300 + 2 = 302.
    EXPECT_EQ(clock.KeyTime(None, 300), 302); // the delay seen last
    EXPECT_TRUE(clock.Guessed(None, 300));
    // This pairing teaches 200 → 206, which moves the last delay to 6, so 300 now gives 306.
    clock.KeyPictureDecoded(206, true, 2000, None);
    EXPECT_EQ(clock.KeyTime(None, 200), 206);
    EXPECT_EQ(clock.KeyTime(None, 100), 102); // learned times stay
    EXPECT_EQ(clock.KeyTime(None, 300), 306);
    EXPECT_EQ(clock.Facts(), 2u);

    // Packets without positions are paired in order.
    clock.ResetRun();
    clock.StartRun(None, 400);
    // Position -1 means no position, so the first picture pairs with the first packet, and so on.
    clock.KeyPacketSent(-1, 400);
    clock.KeyPacketSent(-1, 500);
    clock.KeyPictureDecoded(401, true, -1, None);
    clock.KeyPictureDecoded(509, true, -1, None);
    EXPECT_EQ(clock.KeyTime(None, 400), 401);
    EXPECT_EQ(clock.KeyTime(None, 500), 509);
    // The last delay is 509 - 500 = 9, so 600 gives 609.
    EXPECT_EQ(clock.KeyTime(None, 600), 609);

    clock.MarkFalseKey(3000);
    EXPECT_TRUE(clock.IsFalseKey(3000));
    EXPECT_FALSE(clock.IsFalseKey(-1));
    // ResetRun keeps what was learned: the four learned times and one false key make 5.
    EXPECT_EQ(clock.Facts(), 5u);

    clock.Clear(); // another file
    EXPECT_EQ(clock.KeyTime(None, 100), 100);
    // After Clear the learned 102 is gone, so 100 falls back to itself and the false key is
    // forgotten.
    EXPECT_FALSE(clock.IsFalseKey(3000));
}
} // namespace
