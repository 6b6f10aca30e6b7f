/*
 * Turns a measured frame rate into the rate and scale pair an AVI header stores, trying a whole
 * number first, then N x 1000 / 1001, then thousandths of a frame.
 */
#include "imagecore/AviRate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

AviRate aviRateOf(double fps) {
    // Beyond these no camera records; the bounds keep every product within 32 bits.
    constexpr double kSlowest = 0.001, kFastest = 1.0e6;
    if (!std::isfinite(fps) || fps <= 0.0) return {};
    fps = std::clamp(fps, kSlowest, kFastest);
    const double whole = std::round(fps);
    if (whole >= 1.0 && std::fabs(fps - whole) <= whole * 1.0e-4) return {int32_t(whole), 1};
    const double ntsc = std::round(fps * 1.001);
    if (ntsc >= 1.0 && std::fabs(fps - ntsc * 1000.0 / 1001.0) <= fps * 1.0e-5 && ntsc * 1000.0 < 2.0e9)
        return {int32_t(ntsc) * 1000, 1001};
    // 12.5 fps gives 12500 / 1000, which the common divisor 500 reduces to 25 / 2.
    const int64_t milli = std::max<int64_t>(std::llround(fps * 1000.0), 1);
    const int64_t common = std::gcd(milli, int64_t(1000));
    return {int32_t(milli / common), int32_t(1000 / common)};
}
