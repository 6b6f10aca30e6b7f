#pragma once
// The arithmetic of the correlograms, shared by every element class: window
// starts, the ring read of the sliding vector and the two ways of summing.

#include <cstdint>
#include <vector>

class CdataVect;

struct CorrelogramWindows {
    int32_t xs; // first x position
    int32_t ys; // first y position of lag 0
};

// Window starts: forward x at start and y at otherStart; backward x at start - n
// and y at otherStart - 2n, each wrapped once.
CorrelogramWindows correlogramWindows(int32_t start, uint32_t count, int32_t otherStart, uint32_t otherCount,
                                      int32_t n, bool backward);
// m values of v from position first on, wrapping at v's count, by getValue.
void readRing(const CdataVect* v, int32_t first, int32_t m, std::vector<double>& dst);
// 1000 (n Sxy - Sx Sy)^2 / ((n Sxx - Sx^2)(n Syy - Sy^2)); 0 without variance.
// Inline and without a branch, so that a loop over lags vectorises.
inline double correlationValue(double n, double sx, double sy, double sxx, double syy, double sxy) {
    const double num = n * sxy - sx * sy;
    const double den = (n * sxx - sx * sx) * (n * syy - sy * sy);
    // A flat window correlates with nothing; the formula alone would divide by zero.
    return den > 0.0 ? 1000.0 * num * num / den : 0.0;
}
// Lags 0 ... n - 1 of x[0..n) against y[k..k+n), with Sy and Syy carried
// from lag to lag; one putNext per lag.
void correlogramSliding(const double* x, const double* y, int32_t n, CdataVect* out);
// Lags 0, step, ... below n, every sum from scratch.
void correlogramStepped(const double* x, const double* y, int32_t n, int32_t step, CdataVect* out);

namespace correlogramsums {

inline double dot(const double* a, const double* b, int32_t n) {
    // Four lanes: the compiler keeps them in registers without reassociating.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

inline void sums(const double* v, int32_t n, double& s, double& ss) {
    s = 0;
    ss = 0;
    for (int32_t i = 0; i < n; ++i) {
        s += v[i];
        ss += v[i] * v[i];
    }
}

} // namespace correlogramsums

// The sums of the sliding correlogram: those of x, and those of the y window at the
// last lag done (at the start: of lag 0's window, no lag done).
struct SlidingSums {
    double sx = 0, sxx = 0, sy = 0, syy = 0;
};
// out[j] = correlogramsums::dot(x, y + j, n) for j < lags, with the same bits; y
// holds lags - 1 + n values. Several lags at a time (KernelDispatch.h).
void slidingDots(const double* x, const double* y, int32_t n, int32_t lags, double* out);
// The values of lags k0 ... k0 + lags - 1 of x[0..n) against y[k..k+n), as the lag
// by lag form gives them: Sy and Syy carried in s from lag k0 - 1 (none before lag 0)
// and left at the last lag; Sxy by slidingDots.
void slidingValues(const double* x, const double* y, int32_t n, int32_t k0, int32_t lags, SlidingSums& s,
                   double* out);
constexpr int32_t kSlidingChunk = 64; // lags the kernel takes at a time

// The two summations with the values handed to put(value) one lag at a time,
// so a caller with a plain row gets exactly the values of the vector forms.
template <class Put> void correlogramSlidingEach(const double* x, const double* y, int32_t n, Put&& put) {
    SlidingSums s;
    // Both windows in one loop: two chains of additions run side by side (each
    // sum in the order sums() takes).
    for (int32_t i = 0; i < n; ++i) {
        s.sx += x[i];
        s.sxx += x[i] * x[i];
        s.sy += y[i];
        s.syy += y[i] * y[i];
    }
    double values[kSlidingChunk];
    for (int32_t k0 = 0; k0 < n; k0 += kSlidingChunk) {
        const int32_t lags = n - k0 < kSlidingChunk ? n - k0 : kSlidingChunk;
        slidingValues(x, y, n, k0, lags, s, values);
        for (int32_t j = 0; j < lags; ++j)
            put(values[j]);
    }
}

template <class Put>
void correlogramSteppedEach(const double* x, const double* y, int32_t n, int32_t step, Put&& put) {
    using namespace correlogramsums;
    double sx, sxx;
    sums(x, n, sx, sxx);
    for (int32_t k = 0; k < n; k += step) {
        double sy, syy;
        sums(y + k, n, sy, syy);
        put(correlationValue(n, sx, sy, sxx, syy, dot(x, y + k, n)));
    }
}
