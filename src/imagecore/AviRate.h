#pragma once
// The frame rate of an AVI stream as the two whole numbers the file keeps (rate / scale).

#include <cstdint>

struct AviRate {
    int32_t rate = 1;
    int32_t scale = 1;

    double fps() const { return double(rate) / double(scale); }
    bool operator==(const AviRate&) const = default;
};

// The nearest rate a file can state simply for frames per second: a whole number when
// fps lies within 0.01 % of one (a camera's measured 29.999945 is 30), the video rate
// N x 1000 / 1001 when fps is that (29.97...), otherwise fps to the thousandth of a
// frame, in lowest terms. Anything not above 0 or not finite gives 1 / 1.
AviRate aviRateOf(double fps);
