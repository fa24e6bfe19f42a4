/*
 * Checks RotatedBitmap on a 3x2 RGB picture whose pixels are numbered 1 to 6. Numbered builds it
 * with rows padded to 4 bytes. Rows reads the result back as a grid of those numbers, so each turn
 * can be compared with the expected layout, row stride and buffer size.
 */
#include "platform/BitmapRotation.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// A 3x2 picture whose pixels carry their own number in every channel:
//   1 2 3
//   4 5 6
TBitmap Numbered() {
    TBitmap bitmap;
    bitmap.Width = 3;
    bitmap.Height = 2;
    bitmap.BytesPerLine = 12; // 9 bytes padded to a multiple of 4
    // Filling with 0x7f first leaves the padding bytes distinct from every pixel number 1 to 6.
    bitmap.Pixels = QByteArray(bitmap.BytesPerLine * bitmap.Height, '\x7f');
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 3; ++c)
                bitmap.Pixels[y * bitmap.BytesPerLine + x * 3 + c] =
                    static_cast<char>(1 + y * 3 + x);
        }
    }
    return bitmap;
}

std::vector<std::vector<int>> Rows(const TBitmap& bitmap) {
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < bitmap.Height; ++y) {
        std::vector<int> row;
        for (int x = 0; x < bitmap.Width; ++x) {
            const int at = y * bitmap.BytesPerLine + x * 3;
            EXPECT_EQ(bitmap.Pixels[at], bitmap.Pixels[at + 1]);
            EXPECT_EQ(bitmap.Pixels[at], bitmap.Pixels[at + 2]);
            row.push_back(bitmap.Pixels[at]);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapRotation, TurnsClockwiseByQuarters) {
    // A quarter turn makes the picture 2 wide and 3 high, so a row holds 6 bytes padded to 8; a
    // half turn and 45 degrees keep 3x2 with 12 bytes per row.
    const struct {
        int degrees;
        int bytesPerLine;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {0, 12, {{1, 2, 3}, {4, 5, 6}}},   {90, 8, {{4, 1}, {5, 2}, {6, 3}}},
        {180, 12, {{6, 5, 4}, {3, 2, 1}}}, {270, 8, {{3, 6}, {2, 5}, {1, 4}}},
        {45, 12, {{1, 2, 3}, {4, 5, 6}}}, // no quarter turn: unchanged
    };
    for (const auto& c : cases) {
        const TBitmap turned = RotatedBitmap(Numbered(), c.degrees);
        EXPECT_EQ(turned.BytesPerLine, c.bytesPerLine) << c.degrees;
        EXPECT_EQ(turned.Pixels.size(), turned.BytesPerLine * turned.Height) << c.degrees;
        EXPECT_EQ(Rows(turned), c.rows) << c.degrees;
    }
}

TEST(BitmapRotation, ShortPixelDataIsLeftAlone) {
    TBitmap broken = Numbered();
    // One byte short of 12 x 2 = 24, the picture must come back unturned and still 3 wide.
    broken.Pixels.chop(1);
    EXPECT_EQ(RotatedBitmap(broken, 90).Width, 3);
}
} // namespace
