/*
 * Rotates a three-byte-per-pixel bitmap clockwise by 90, 180 or 270 degrees into a new bitmap,
 * copying each pixel to its turned position; the result's rows are padded to four bytes.
 */
#include "platform/BitmapRotation.h"

namespace {
constexpr int BytesPerPixel = 3;
} // namespace

TBitmap RotatedBitmap(const TBitmap& source, int clockwiseDegrees) {
    // Any other angle, an empty size, or pixel data shorter than BytesPerLine times Height returns
    // the source as it is.
    if ((clockwiseDegrees != 90 && clockwiseDegrees != 180 && clockwiseDegrees != 270) ||
        source.Width <= 0 || source.Height <= 0 ||
        source.Pixels.size() < static_cast<qsizetype>(source.BytesPerLine) * source.Height)
        return source;
    TBitmap turned;
    turned.Width = SwapsSides(clockwiseDegrees) ? source.Height : source.Width;
    turned.Height = SwapsSides(clockwiseDegrees) ? source.Width : source.Height;
    // Rows round up to a multiple of four bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
    turned.BytesPerLine = (turned.Width * BytesPerPixel + 3) & ~3;
    turned.Pixels = QByteArray(static_cast<qsizetype>(turned.BytesPerLine) * turned.Height, '\0');
    const char* from = source.Pixels.constData();
    char* to = turned.Pixels.data();
    for (int y = 0; y < source.Height; ++y) {
        for (int x = 0; x < source.Width; ++x) {
            int tx = x;
            int ty = y;
            switch (clockwiseDegrees) {
            case 90: // the left column becomes the top row
                // For 90 degrees on a 4x3 source, pixel (0,0) lands at tx 2, ty 0, which is the
                // top-right corner of the 3x4 result.
                tx = source.Height - 1 - y;
                ty = x;
                break;
            case 180:
                tx = source.Width - 1 - x;
                ty = source.Height - 1 - y;
                break;
            default: // 270: the top row becomes the left column
                tx = y;
                ty = source.Width - 1 - x;
                break;
            }
            const char* pixel =
                from + static_cast<qsizetype>(y) * source.BytesPerLine + x * BytesPerPixel;
            char* target =
                to + static_cast<qsizetype>(ty) * turned.BytesPerLine + tx * BytesPerPixel;
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
        }
    }
    return turned;
}
