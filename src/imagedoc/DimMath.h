#pragma once
// Arithmetic of the dimensions on integer pixels. Points come from files, so no
// coordinate may lead to undefined behaviour: sums wrap as 32-bit integers do on
// the Windows side, and reals are truncated by the one conversion rule.

#include <cmath>
#include <cstdint>

#include "platform/framework/Geometry.h"
#include "signal/SampleConvert.h"

namespace dimmath {

// A real converted to an integer by dropping the fraction.
inline int32_t truncated(double v) {
    return fromDouble<int32_t>(v);
}

inline int32_t wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

inline int32_t wrapAdd(int32_t v, int64_t d) {
    return wrap(int64_t(v) + d);
}

// Calibrated length of the step from a to b.
inline double stepLength(CPoint a, CPoint b, double sx, double sy) {
    const double dx = (double(b.x) - a.x) * sx, dy = (double(b.y) - a.y) * sy;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace dimmath
