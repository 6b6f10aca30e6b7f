#pragma once
// Small arithmetic the chart mapping and the view share.

#include <cmath>
#include <cstdint>
#include <limits>

namespace chartmath {

// A scale the mapping may divide by.
inline bool usableScale(double s) {
    return std::isfinite(s) && s > 0.0;
}

// Truncated toward zero and held within the 32-bit range (0 for not a number).
inline int32_t clampedTrunc(double v) {
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

} // namespace chartmath
