/*
 * Draws the block-match sample points from one process-wide copy of the C runtime's linear
 * congruential generator. build fills the table once per geometry, and clear marks it empty.
 */
#include "imagecore/RandomPointTable.h"

#include <algorithm>

namespace {
uint32_t crtState = 1;
} // namespace

int32_t crtRand() {
    crtState = crtState * 214013u + 2531011u;
    return int32_t((crtState >> 16) & 0x7FFF);
}

void crtSrand(uint32_t seed) {
    crtState = seed;
}

void CRandomPointTable::clear() {
    step = -1;
    width = height = stride = 0;
    points.clear();
}

void CRandomPointTable::build(int32_t s, int32_t w, int32_t h, int32_t str) {
    if (!builtFor(s, w, h, str)) clear();
    if (!points.empty() || s < 1 || w < 1 || h < 1 || str < w) return;
    // 64-bit count of points, e.g. 64x48 with step 4 gives 3072 / 16 = 192.
    const int64_t n = int64_t(w) * int64_t(h) / (int64_t(s) * int64_t(s));
    step = s;
    width = w;
    height = h;
    stride = str;
    points.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        const double r1 = crtRand();
        const double r2 = crtRand();
        // r1 and r2 lie in 0..32767, so off runs from 0 to str*(h-1)+(w-1).
        const auto off = int64_t(r1 * str * (h - 1) / 32767.0 + r2 * (w - 1) / 32767.0);
        points.emplace_back(int32_t(off % str), int32_t(off / str));
    }
}
