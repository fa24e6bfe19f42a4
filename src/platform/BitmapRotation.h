#pragma once

#include "platform/FrameDecoder.h"

// The picture turned clockwise by 90, 180 or 270 degrees (any other angle: unchanged), as a
// player shows a clip whose stream asks to be displayed rotated.
TBitmap RotatedBitmap(const TBitmap& source, int clockwiseDegrees);

// Whether a turn swaps width and height.
inline bool SwapsSides(int clockwiseDegrees) {
    return clockwiseDegrees == 90 || clockwiseDegrees == 270;
}
