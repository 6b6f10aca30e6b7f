/*
 * Computes correlograms between this vector and another, both read as rings: correlogramWindows
 * picks the window starts from the given starts, lengths, n and direction, n values of this vector
 * and 2n - 1 of the other are converted to double, and correlogramSliding or correlogramStepped
 * writes the result into out. A backward run reverses out afterwards. An empty vector, a null
 * other or out, or n < 1 writes nothing.
 */
#pragma once
// CTypedVect: correlograms. Included only where the element classes are instantiated.

#include <vector>

#include "signal/CTypedVect.h"
#include "signal/Correlogram.h"

template <SampleType E>
void CTypedVect<E>::correlogram(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out,
                                int32_t n, bool backward) const {
    if (!other || !out || n < 1 || count == 0 || other->count == 0) return;
    const CorrelogramWindows w = correlogramWindows(start, count, otherStart, other->count, n, backward);
    std::vector<double> x(static_cast<size_t>(n)), y;
    // Indices wrap modulo count; with count 100, w.xs 98 and n 4 the values read are items 98, 99,
    // 0 and 1.
    for (int32_t i = 0; i < n; ++i)
        x[size_t(i)] = convertSample<double>(elements[(uint32_t(w.xs) + uint32_t(i)) % count]);
    // readRing fills y with the 2n - 1 values of other from w.ys, set against the n values of x.
    readRing(other, w.ys, 2 * n - 1, y);
    correlogramSliding(x.data(), y.data(), n, out);
    if (backward) out->reverse();
}

template <SampleType E>
void CTypedVect<E>::correlogramStep(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out,
                                    int32_t n, int32_t step, bool backward) const {
    // A step below 1 is rejected as well, before any window is read.
    if (!other || !out || n < 1 || step < 1 || count == 0 || other->count == 0) return;
    const CorrelogramWindows w = correlogramWindows(start, count, otherStart, other->count, n, backward);
    std::vector<double> x(static_cast<size_t>(n)), y;
    for (int32_t i = 0; i < n; ++i)
        x[size_t(i)] = convertSample<double>(elements[(uint32_t(w.xs) + uint32_t(i)) % count]);
    readRing(other, w.ys, 2 * n - 1, y);
    correlogramStepped(x.data(), y.data(), n, step, out);
    if (backward) out->reverse();
}
