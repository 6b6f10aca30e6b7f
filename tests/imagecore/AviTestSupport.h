#pragma once
// Frames that tell themselves apart after lossy coding, for the AVI tests.

#include <cstdint>

#include "support/ImageTestSupport.h"

// Grey frame i: a pattern unique to i with a bright 4-pixel bar at column 4 i.
inline void barFrame(CZZimage& image, int width, int height, int i) {
    fillGrey(image, width, height, [&](int x, int y) {
        if (x >= 4 * i && x < 4 * i + 4) return 250;
        return (x + 3 * y + 7 * i) % 120;
    });
}

// The column whose pixels are brightest on average.
inline int brightestColumn(const CZZimage& image) {
    int best = 0;
    long bestSum = -1;
    for (int x = 0; x < image.width(); ++x) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            sum += image.row(y)[x];
        if (sum > bestSum) {
            bestSum = sum;
            best = x;
        }
    }
    return best;
}
