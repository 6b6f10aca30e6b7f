/*
 * Runs a golden-section search for a maximum over integer positions. Start places the first probe
 * at the golden fraction of [low, high] (0 and 100 give 38), and each Next narrows the range
 * around inner, the best position so far, and returns the next probe.
 */
#include "signal/GoldenSearch.h"

#include <cmath>

namespace {
constexpr double kGolden = 0.38196601125; // (3 - sqrt 5) / 2

// Positions are computed in doubles so that no range of 32-bit ends overflows; a result
// always lies between two 32-bit ends.
int32_t truncated(double v) {
    return int32_t(std::trunc(v));
}
} // namespace

int32_t CGoldenSearch::Start(int32_t lo, int32_t hi) {
    low = lo;
    high = hi;
    inner = probe = truncated((double(high) - low) * kGolden + low);
    best = 0.0;
    firstValue = true;
    return probe;
}

int32_t CGoldenSearch::Next(double value) {
    if (firstValue) {
        firstValue = false;
        best = value;
        probe = truncated(high - (double(high) - low) * kGolden);
        return probe;
    }
    if (int64_t(high) - low <= minRange) {
        probe = int32_t(low + (int64_t(high) - low) / 2);
        return probe;
    }
    // The branches take the probe to lie in the larger side of inner: a worse value cuts the range
    // at the probe, while a better one becomes inner and the range is cut at the old inner.
    const bool rightLarger = int64_t(high) - inner > int64_t(inner) - low;
    double next;
    // Written as a negation so that a NaN value counts as worse.
    if (!(value >= best)) {
        if (rightLarger) {
            high = probe;
            next = (double(probe) - low) * kGolden + low;
        } else {
            low = probe;
            next = high - (double(high) - probe) * kGolden;
        }
    } else {
        best = value;
        const int32_t oldInner = inner;
        inner = probe;
        if (rightLarger) {
            low = oldInner;
            next = high - (double(high) - oldInner) * kGolden;
        } else {
            high = oldInner;
            next = (double(oldInner) - low) * kGolden + low;
        }
    }
    probe = truncated(next);
    return probe;
}
