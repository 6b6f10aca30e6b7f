#pragma once
// The one-line correlation of two rows in its direct form, every lag's product sum
// taken by its own dot product: the reference the faster sliding form must match bit
// for bit (tests), and the speed it is measured against (benchmarks).

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "signal/Correlogram.h"
#include "signal/LineScanCorrelation.h"
#include "signal/SampleConvert.h"

namespace directcorrelogram {

// Lags 0 ... n - 1 of x[0..n) against y[k..k+n) (y holds 2n - 1 values), Sy and Syy
// carried from lag to lag.
inline void sliding(const double* x, const double* y, int32_t n, std::vector<double>& out) {
    using namespace correlogramsums;
    out.resize(size_t(std::max(n, 0)));
    if (n < 1) return;
    double sx, sxx, sy, syy;
    sums(x, n, sx, sxx);
    sums(y, n, sy, syy);
    out[0] = correlationValue(n, sx, sy, sxx, syy, dot(x, y, n));
    for (int32_t k = 1; k < n; ++k) {
        const double oldV = y[k - 1], newV = y[k - 1 + n];
        sy += newV - oldV;
        syy += newV * newV - oldV * oldV;
        out[size_t(k)] = correlationValue(n, sx, sy, sxx, syy, dot(x, y + k, n));
    }
}

// linescan::twoSidedShiftCorrelogram with step 1: shift -k at column zero - k, shift k
// at zero + k, truncated; work holds the values of one way.
inline void twoSided(std::span<const double> earlier, std::span<const double> later, std::span<uint16_t> out,
                     std::vector<double>& work) {
    std::fill(out.begin(), out.end(), uint16_t(0));
    const int32_t half = int32_t(std::min(earlier.size(), later.size()) / 2);
    if (out.empty() || half < 1) return;
    const int32_t size = int32_t(out.size()), zero = linescan::ZeroShiftColumn(size);
    const auto stored = [](double v) { return uint16_t(sampleconv::truncToInt64(v)); };
    sliding(later.data(), earlier.data(), half, work);
    for (int32_t k = 0; k < std::min(half, zero + 1); ++k)
        out[size_t(zero - k)] = stored(work[size_t(k)]);
    sliding(earlier.data(), later.data(), half, work);
    for (int32_t k = 0; k < std::min(half, size - zero); ++k)
        out[size_t(zero + k)] = stored(work[size_t(k)]);
}

} // namespace directcorrelogram
