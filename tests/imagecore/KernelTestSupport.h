#pragma once
// Pixel readers, random grey images and a display fixture shared by the image tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imagecore/ZZimage.h"
#include "support/ImageTestSupport.h"

inline int32_t px(const CZZimage& im, int32_t x, int32_t y) {
    return im.row(y)[x];
}

// The pixels row after row, without the stride's padding (one byte per pixel).
inline std::vector<uint8_t> pixelsOf(const CZZimage& im) {
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < im.height(); ++y)
        v.insert(v.end(), im.row(y), im.row(y) + im.width());
    return v;
}

// Grey pixels drawn from levels evenly spaced values; the same seed gives the same image.
inline void randomGrey(CZZimage& image, int32_t w, int32_t h, uint32_t seed, int32_t levels = 256) {
    std::mt19937 rng(seed);
    fillGrey(image, w, h,
             [&](int32_t, int32_t) { return int32_t(rng() % uint32_t(levels)) * (256 / levels); });
}

// No automatic contrast, so grey palettes are the plain ramp.
class PlainDisplayTest : public ::testing::Test {
protected:
    const DisplayContrast plain{.autoContrast = false};
};
