#pragma once

// The picture effects; degrees: 0 = 90, 1 = 180, 2 = 270 degrees.
struct EffectSettings {
    bool vFlip = false;
    bool hFlip = false;
    bool negate = false;
    bool deinterlace = false;
    bool rotate = false;
    int degrees = 0;
};
