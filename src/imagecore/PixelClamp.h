#pragma once
// Pixel values from wider arithmetic, held to 0..255.

#include <cstdint>

inline uint8_t clampByte(int64_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// trunc(v), 255 from 255 on, 0 below 0 and for not-a-number. Compared in double first,
// so an out-of-range value is never converted to an integer.
inline uint8_t truncClamp(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint8_t(int32_t(v));
}
