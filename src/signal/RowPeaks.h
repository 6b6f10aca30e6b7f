#pragma once
// The two searches along a row that the vectors and the line-scan velocities
// share: the largest element, and the largest local maximum.

#include <cstdint>
#include <limits>

template <class E> struct RowBest {
    E best = std::numeric_limits<E>::lowest();
    int32_t pos = 0;
};

// The first of equal maxima of x[start..count).
template <class E> RowBest<E> rowMaximum(const E* x, int32_t start, int32_t count) {
    RowBest<E> r;
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i)
        if (x[i] > r.best) {
            r.best = x[i];
            r.pos = i;
        }
    return r;
}

// The largest element reached by a strict rise and followed by one not above it;
// the first and the last element are never peaks.
template <class E> RowBest<E> rowLocalPeak(const E* x, int32_t start, int32_t count) {
    RowBest<E> r;
    if (start < 0 || start >= count) return r;
    E prev = x[start];
    bool rising = false;
    for (int32_t i = start + 1; i < count; ++i) {
        const bool up = x[i] > prev;
        if (!up && rising && prev > r.best) {
            r.best = prev;
            r.pos = i - 1;
        }
        rising = up;
        prev = x[i];
    }
    return r;
}
