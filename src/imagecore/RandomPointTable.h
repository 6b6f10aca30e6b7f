#pragma once
// Sample points of the movement-correction block match, drawn once per block geometry
// from the C runtime's pseudo-random sequence and kept by the image that matches.

#include <cstdint>
#include <vector>

#include "platform/framework/Geometry.h"

// The C runtime's 15-bit linear congruential generator (0..32767), our own so that the
// points are the same on every platform, which the system's rand would not give. One
// sequence for the whole process, from seed 1 until crtSrand sets another.
int32_t crtRand();
void crtSrand(uint32_t seed);

class CRandomPointTable {
public:
    // Fills an empty table with width x height / step^2 samples of a block of that size
    // in rows of stride bytes; a table built for other values is emptied first. A step
    // below 1 or an empty block leaves the table empty.
    void build(int32_t step, int32_t width, int32_t height, int32_t stride);
    void clear();
    bool builtFor(int32_t s, int32_t w, int32_t h, int32_t str) const {
        return step == s && width == w && height == h && stride == str;
    }
    int32_t count() const { return int32_t(points.size()); }
    // Bytes from the block's first pixel, as drawn.
    int64_t offset(size_t i) const { return int64_t(points[i].y) * stride + points[i].x; }

    int32_t step = -1; // -1: empty
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    // Each drawn byte offset split at the stride: x may pass the block's width, which then
    // reads on into the next row, as the offset always did.
    std::vector<CPoint> points;
};
