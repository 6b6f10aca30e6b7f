/*
 * Finds the maximum or a local peak of the vector and reports it into output vectors, measures the
 * width of a dip around the minimum of the middle half, or of the whole vector, in three ways, and
 * adds samples into another vector along sloped lines. The width measures read the first count
 * values as single values; the derivative-based ones differentiate a CdoubleVect copy, so this
 * vector is not changed. seekLevelRight, seekLevelLeft, rangeMin and rangeMean serve the
 * mean-based width.
 */
#pragma once
// CTypedVect: maxima, peaks, band widths and slope projection. Included only
// where the element classes are instantiated.

#include <cmath>
#include <limits>

#include "signal/CTypedVect.h"
#include "signal/CdoubleVect.h"
#include "signal/RowPeaks.h"

namespace vectpeaks {
// Writes the found value and position as the outputs expect them.
template <class E>
void report(E best, int32_t pos, CdataVect* valOut, int32_t valIndex, CdataVect* posOut, int32_t posIndex,
            double threshold) {
    if (valOut) valOut->set(uint32_t(valIndex), best);
    if (posOut) {
        // The position is written only when the value exceeds threshold, otherwise -1; with
        // threshold 10, a best of 12 writes pos and a best of exactly 10 writes -1.
        if (convertSample<double>(best) > threshold)
            posOut->set(uint32_t(posIndex), uint32_t(pos));
        else
            posOut->set(uint32_t(posIndex), -1.0);
    }
}
} // namespace vectpeaks

template <SampleType E>
void CTypedVect<E>::findMax(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                            int32_t posIndex, double threshold) const {
    const RowBest<E> r = rowMaximum(elements, start, int32_t(count));
    vectpeaks::report(r.best, r.pos, valOut, valIndex, posOut, posIndex, threshold);
}

template <SampleType E>
void CTypedVect<E>::findPeak(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                             int32_t posIndex, double threshold) const {
    const RowBest<E> r = rowLocalPeak(elements, start, int32_t(count));
    vectpeaks::report(r.best, r.pos, valOut, valIndex, posOut, posIndex, threshold);
}

template <SampleType E> bool CTypedVect<E>::isValley(int32_t from, int32_t to) const {
    double a = 0, b = 0, m = 0, lo = 0, hi = 0;
    // getStats reads ring ranges, so the sides are [2, from) and [to, count - 2) and the dip is
    // [from, to), where equal ends read the whole vector; true when the dip's mean is below both
    // sides' means.
    getStats(&a, &lo, &hi, 2, from);
    getStats(&b, &lo, &hi, to, int32_t(count) - 2);
    getStats(&m, &lo, &hi, from, to);
    return m < a && m < b;
}

template <SampleType E>
int32_t CTypedVect<E>::measureWidthEdges(double, int32_t* left, int32_t* right) const {
    const int32_t n = int32_t(count);
    // Too short to have edges: returns 0 and leaves left and right unset; the first argument is
    // ignored.
    if (n <= 5) return 0;
    CdoubleVect d(static_cast<const CdataVect&>(*this));
    // c is the minimum of the middle half; with n 20 it is searched in [5, 15).
    const int32_t c = minIndex(n / 4, 3 * n / 4);
    d.derivative();
    // After one derivative, r1 is the steepest rise right of c and l1 the steepest fall left of
    // it; after the second, each edge is the second derivative's minimum between r1 and its mirror
    // 2 * r1 - c, or between 2 * l1 - c and l1, so with c 10 and r1 13 the right edge is searched
    // in [13, 16).
    const int32_t r1 = d.maxIndex(c, n - 2);
    const int32_t l1 = d.minIndex(2, c);
    d.derivative();
    int32_t e = 2 * r1 - c;
    if (uint32_t(e) > uint32_t(n - 2)) e = n - 2; // a negative e counts as large
    *right = d.minIndex(r1, e);
    int32_t s = 2 * l1 - c;
    if (s < 2) s = 2;
    *left = d.minIndex(s, l1);
    return *right - *left;
}

template <SampleType E> int32_t CTypedVect<E>::seekLevelRight(int32_t from, double level) const {
    // Returns the first index at or right of the starting one whose value reaches level, or the
    // starting index when none does or it lies outside the vector.
    if (from < 0 || from >= int32_t(count)) return from;
    for (int32_t i = from; i < int32_t(count); ++i)
        if (double(elements[i]) >= level) return i;
    return from;
}

template <SampleType E> int32_t CTypedVect<E>::seekLevelLeft(int32_t from, double level) const {
    // The same search, leftwards down to index 0.
    if (from < 0 || from >= int32_t(count)) return from;
    for (int32_t i = from; i >= 0; --i)
        if (double(elements[i]) >= level) return i;
    return from;
}

template <SampleType E> E CTypedVect<E>::rangeMin(int32_t from, int32_t to) const {
    // Minimum over [from, to) clipped to [0, count); an empty range returns the largest E.
    E v = std::numeric_limits<E>::max();
    for (int32_t i = from < 0 ? 0 : from; i < to && i < int32_t(count); ++i)
        if (elements[i] < v) v = elements[i];
    return v;
}

template <SampleType E> double CTypedVect<E>::rangeMean(int32_t from, int32_t n) const {
    // No bounds are checked: callers keep from + n within count and n above zero.
    double s = 0;
    for (int32_t i = 0; i < n; ++i)
        s += double(elements[from + i]);
    return s / n;
}

template <SampleType E>
int32_t CTypedVect<E>::measureWidthMean(double factor, int32_t* left, int32_t* right) const {
    const int32_t n = int32_t(count);
    // Ten items or fewer give width 0 with left and right unset.
    if (n <= 10) return 0;
    const double m = mean();
    const int32_t c = minIndex(n / 4, 3 * n / 4);
    *right = seekLevelRight(c, m);
    *left = seekLevelLeft(c, m);
    // v is the lowest value between the first points left and right of c that reach the mean.
    const double v = double(rangeMin(*left, *right));
    // The final right edge is where the values climb the fraction factor of the way from v to the
    // mean right of the band; v 10, mR 50 and factor 0.5 give level 30.
    const double mR = rangeMean(*right, n - *right);
    *right = seekLevelRight(c, v + factor * (mR - v));
    // Nothing bright left of the band: its mean would be 0 / 0, so there is no width.
    if (*left <= 0) {
        *left = 0;
        return 0;
    }
    const double mL = rangeMean(0, *left);
    *left = seekLevelLeft(c, v + factor * (mL - v));
    // One is taken off a positive width, so edges 4 and 9 give 4.
    int32_t w = *right - *left;
    if (w > 0) --w;
    return w;
}

template <SampleType E>
int32_t CTypedVect<E>::measureWidthValley(double, int32_t* left, int32_t* right) const {
    const int32_t n = int32_t(count);
    if (n <= 5) return 0;
    CdoubleVect d(static_cast<const CdataVect&>(*this));
    const int32_t c = minIndex(0, n);
    d.derivative();
    *right = d.maxIndex(c, n - 2);
    *left = d.minIndex(2, c);
    // Edges are the steepest fall before and steepest rise after the overall minimum; -1 when
    // isValley finds the span no lower than both sides.
    return isValley(*left, *right) ? *right - *left : -1;
}

template <SampleType E> void CTypedVect<E>::addAt(int32_t index, int32_t component, double value) {
    // The component lies at index * width + component, and the sum is stored back through
    // fromDouble.
    E& x = elements[size_t(index) * width + size_t(component)];
    x = fromDouble<E>(double(x) + value);
}

template <SampleType E>
void CTypedVect<E>::projectSlopes(CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                                  int32_t limit) const {
    if (!dst || !slopes) return;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        const double x = double(elements[i]);
        for (int32_t j = 1; j < n; ++j) {
            // For each slope j from 1 (slope 0 is never used) the sample at i lands
            // trunc(slopes[j] * i) rows before centre; offsets at or past limit are dropped.
            const int32_t off = int32_t(sampleconv::truncToInt64(slopes[j] * i));
            if (off >= limit) continue;
            // Rows before zero wrap to the end of dst: with centre 5, off 8 and a dst count of
            // 100, the row is 97.
            const int32_t row = centre >= off ? centre - off : int32_t(dst->count) - off + centre;
            dst->addAt(row, j, x);
        }
    }
}
