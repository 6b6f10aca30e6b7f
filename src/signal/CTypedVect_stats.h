#pragma once
// CTypedVect: statistics and in-place arithmetic. Values are computed in
// double and stored back by the conversion rule unless an operation clamps.
// Included only where the element classes are instantiated.

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "signal/CTypedVect.h"

namespace vectstats {

template <class E> constexpr E lowest() {
    return std::numeric_limits<E>::lowest();
}
template <class E> constexpr E highest() {
    return std::numeric_limits<E>::max();
}

// 8- and 16-bit elements are summed exactly in integers, a block at a time in
// 32 bits, so the loop vectorises; the others are summed in double as they come.
template <class E> constexpr bool kIntegerSum = std::is_integral_v<E> && sizeof(E) <= 2;

template <class E> struct Summary {
    std::conditional_t<kIntegerSum<E>, int64_t, double> sum = 0;
    E lo = highest<E>();
    E hi = lowest<E>();
    // Sum of squares, exact, for the standard deviation of 8- and 16-bit elements.
    unsigned __int128 squares = 0;
};

// One pass for the sum, minimum and maximum (and, when asked, the sum of squares
// of 8- and 16-bit elements). The blocks have a fixed length so the compiler
// vectorises them without -O3.
template <bool withSquares, class E> void scanRun(const E* p, size_t n, Summary<E>& s) {
    size_t i = 0;
    if constexpr (kIntegerSum<E>) {
        using Block = std::conditional_t<std::is_signed_v<E>, int32_t, uint32_t>;
        // |x| <= 65535, so x^2 fits 32 bits; 64 of them fit 32 bits for bytes only.
        using Squares = std::conditional_t<sizeof(E) == 1, uint32_t, uint64_t>;
        constexpr size_t kBlock = 64;
        for (; i + kBlock <= n; i += kBlock) {
            Block bs = 0;
            Squares bq = 0;
            E lo = s.lo, hi = s.hi;
            for (size_t k = 0; k < kBlock; ++k) {
                const E x = p[i + k];
                bs += x;
                if constexpr (withSquares) {
                    const uint32_t a = uint32_t(x < 0 ? -int32_t(x) : int32_t(x));
                    bq += Squares(a * a);
                }
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
            s.sum += bs;
            s.squares += bq;
            s.lo = lo;
            s.hi = hi;
        }
    }
    for (; i < n; ++i) {
        const E x = p[i];
        s.sum += x;
        if constexpr (withSquares && kIntegerSum<E>) s.squares += uint64_t(int64_t(x) * int64_t(x));
        if (x > s.hi) s.hi = x;
        if (x < s.lo) s.lo = x;
    }
}

// Sum of (x - mean)^2 over a run, in eight lanes of doubles.
template <class E> double squaredDeviations(const E* p, size_t n, double mean) {
    constexpr size_t kLanes = 8;
    double acc[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (size_t k = 0; k < kLanes; ++k) {
            const double d = double(p[i + k]) - mean;
            acc[k] += d * d;
        }
    }
    double total = 0.0;
    for (size_t k = 0; k < kLanes; ++k)
        total += acc[k];
    for (; i < n; ++i) {
        const double d = double(p[i]) - mean;
        total += d * d;
    }
    return total;
}

// The result of an integer operation cut to the element width.
template <class E> E wrapInt(int64_t v) {
    return static_cast<E>(v);
}

} // namespace vectstats

template <SampleType E> bool CTypedVect<E>::ringRuns(int32_t start, int32_t end, Runs& runs) const {
    const int64_t total = int64_t(count) * width;
    if (total == 0 || !elements) return false;
    // Callers keep start and end inside the ring; a position outside it (end = count
    // included) is taken modulo the ring rather than walked forever.
    const auto wrap = [total](int64_t pos) { return ((pos % total) + total) % total; };
    const int64_t s = wrap(int64_t(start) * width);
    const int64_t e = wrap(int64_t(end) * width);
    if (s < e) {
        runs = {{size_t(s), 0}, {size_t(e), 0}, 1};
    } else {
        // start = end walks the whole ring once.
        runs = {{size_t(s), 0}, {size_t(total), size_t(e)}, 2};
    }
    return true;
}

namespace vectstats {

// Sum, minimum, maximum (and squares) over the ring runs; the elements visited.
template <bool withSquares, class E>
size_t scanRuns(const E* elements, const size_t* first, const size_t* last, int parts, Summary<E>& s) {
    size_t n = 0;
    for (int r = 0; r < parts; ++r) {
        scanRun<withSquares>(elements + first[r], last[r] - first[r], s);
        n += last[r] - first[r];
    }
    return n;
}

// What getStats reports of a summary: the mean always, minimum and maximum only
// when some element moved them from their start values.
template <class E> void report(const Summary<E>& s, size_t n, double* mean, double* min, double* max) {
    if (mean) *mean = n ? double(s.sum) / double(n) : 0.0;
    if (max && s.hi != lowest<E>()) *max = double(s.hi);
    if (min && s.lo != highest<E>()) *min = double(s.lo);
}

} // namespace vectstats

template <SampleType E>
int32_t CTypedVect<E>::getStats(double* mean, double* min, double* max, int32_t start, int32_t end) const {
    Runs runs;
    if (!ringRuns(start, end, runs)) {
        if (mean) *mean = 0.0;
        return 0;
    }
    vectstats::Summary<E> s;
    const size_t n = vectstats::scanRuns<false>(elements, runs.first, runs.last, runs.parts, s);
    vectstats::report(s, n, mean, min, max);
    return int32_t(n);
}

template <SampleType E>
int32_t CTypedVect<E>::getMeanSD(double* mean, double* min, double* max, double* sd, int32_t start,
                                 int32_t end) const {
    Runs runs;
    if (!ringRuns(start, end, runs)) {
        if (mean) *mean = 0.0;
        if (sd) *sd = 0.0;
        return 0;
    }
    vectstats::Summary<E> s;
    if constexpr (vectstats::kIntegerSum<E>) {
        // Small integers: exact sums of x and x^2 in the same pass, and the population
        // variance from them, (n * sum(x^2) - sum(x)^2) / n^2, with an exact numerator.
        const size_t n = vectstats::scanRuns<true>(elements, runs.first, runs.last, runs.parts, s);
        vectstats::report(s, n, mean, min, max);
        const unsigned __int128 magnitude =
            s.sum < 0 ? (unsigned __int128)(-(__int128)s.sum) : (unsigned __int128)s.sum;
        const unsigned __int128 spread = (unsigned __int128)n * s.squares - magnitude * magnitude;
        if (sd) *sd = std::sqrt(double(spread) / double(n) / double(n));
        return int32_t(n);
    } else {
        double m = 0.0;
        const size_t n = vectstats::scanRuns<false>(elements, runs.first, runs.last, runs.parts, s);
        vectstats::report(s, n, &m, min, max);
        double squares = 0.0;
        for (int r = 0; r < runs.parts; ++r)
            squares +=
                vectstats::squaredDeviations(elements + runs.first[r], runs.last[r] - runs.first[r], m);
        if (sd) *sd = std::sqrt(squares / double(n));
        if (mean) *mean = m;
        return int32_t(n);
    }
}

template <SampleType E> double CTypedVect<E>::mean() const {
    if (count == 0) return 0.0; // nothing to divide by
    vectstats::Summary<E> s;
    vectstats::scanRun<false>(elements, count, s);
    return double(s.sum) / double(count);
}

template <SampleType E> void CTypedVect<E>::scale(double factor) {
    const size_t n = size_t(count) * width;
    for (size_t i = 0; i < n; ++i)
        elements[i] = fromDouble<E>(double(elements[i]) * factor);
}

template <SampleType E> void CTypedVect<E>::subtract(double value) {
    const size_t n = size_t(count) * width;
    for (size_t i = 0; i < n; ++i)
        elements[i] = fromDouble<E>(double(elements[i]) - value);
}

template <SampleType E> void CTypedVect<E>::linear(double a, double b) {
    const size_t n = size_t(count) * width;
    for (size_t i = 0; i < n; ++i)
        elements[i] = fromDouble<E>(a * double(elements[i]) + b);
}

template <SampleType E> void CTypedVect<E>::clipNegative() {
    if constexpr (std::is_signed_v<E> || std::is_floating_point_v<E>) {
        const size_t n = size_t(count) * width;
        for (size_t i = 0; i < n; ++i) {
            if (!(elements[i] >= E(0))) elements[i] = E(0); // NaN too
        }
    }
}

template <SampleType E> void CTypedVect<E>::square() {
    const size_t n = size_t(count) * width;
    for (size_t i = 0; i < n; ++i) {
        const E x = elements[i];
        if constexpr (std::is_integral_v<E>) {
            // The low bits of the product, the same for either signedness; unsigned
            // arithmetic so that no product overflows.
            const uint64_t w = uint64_t(int64_t(x));
            elements[i] = static_cast<E>(w * w);
        } else {
            elements[i] = x * x;
        }
    }
}

namespace vectstats {

// out[i] := a[i] - b[i] or a[i] + b[i] for i < n.
template <class E>
void subtractOrAdd(E* out, uint32_t n, const CdataVect* a, const CdataVect* b, bool subtract) {
    if (!a || !b) return;
    for (uint32_t i = 0; i < n; ++i) {
        E va, vb;
        a->get(i, va);
        b->get(i, vb);
        if constexpr (std::is_integral_v<E>) {
            // Unsigned classes keep a difference of zero in the middle of their range.
            const int64_t offset = std::is_unsigned_v<E> ? 128 : 0;
            out[i] = subtract ? wrapInt<E>(int64_t(va) - int64_t(vb) + offset)
                              : wrapInt<E>(int64_t(va) + int64_t(vb) - offset);
        } else {
            out[i] = subtract ? va - vb : va + vb;
        }
    }
}

} // namespace vectstats

template <SampleType E> void CTypedVect<E>::difference(const CdataVect* a, const CdataVect* b) {
    vectstats::subtractOrAdd(elements, count, a, b, true);
}

template <SampleType E> void CTypedVect<E>::sum(const CdataVect* a, const CdataVect* b) {
    vectstats::subtractOrAdd(elements, count, a, b, false);
}

template <SampleType E> void CTypedVect<E>::smoothElement(int32_t index, double factor) {
    if (index < 0 || uint32_t(index) >= count) return;
    const E prev = index > 0 ? elements[index - 1] : elements[count - 1];
    const double p = double(prev);
    elements[index] = fromDouble<E>(p + (double(elements[index]) - p) / factor);
}

template <SampleType E> void CTypedVect<E>::differenceAt(int32_t index) {
    if (index < 0 || uint32_t(index) >= count) return;
    const E prev = index > 0 ? elements[index - 1] : elements[count - 1];
    if constexpr (std::is_integral_v<E>)
        elements[index] = vectstats::wrapInt<E>(int64_t(elements[index]) - int64_t(prev));
    else
        elements[index] = elements[index] - prev;
}

template <SampleType E> int32_t CTypedVect<E>::minIndex(int32_t from, int32_t to) const {
    const uint32_t first = from < 0 ? 0 : uint32_t(from);
    const uint32_t last = uint32_t(to) > count ? count : uint32_t(to);
    E best = vectstats::highest<E>();
    int32_t result = 0;
    for (uint32_t i = first; i < last; ++i) {
        if (elements[i] < best) {
            best = elements[i];
            result = int32_t(i);
        }
    }
    return result;
}

template <SampleType E> int32_t CTypedVect<E>::maxIndex(int32_t from, int32_t to) const {
    const uint32_t first = from < 0 ? 0 : uint32_t(from);
    const uint32_t last = uint32_t(to) > count ? count : uint32_t(to);
    E best = vectstats::lowest<E>();
    int32_t result = 0;
    for (uint32_t i = first; i < last; ++i) {
        if (elements[i] > best) {
            best = elements[i];
            result = int32_t(i);
        }
    }
    return result;
}

template <SampleType E> void CTypedVect<E>::derivative() {
    // Needs two elements to read; with two, both get the one difference.
    if (count < 2) return;
    E* x = elements;
    const uint32_t last = count - 1;
    const E beforeLast = x[last - 1];
    if constexpr (std::is_floating_point_v<E>) {
        x[0] = x[1] - x[0];
        for (uint32_t i = 1; i < last; ++i)
            x[i] = E((x[i + 1] - x[i] + x[i - 1]) * E(0.5));
        x[last] = x[last] - beforeLast;
    } else if constexpr (std::is_same_v<E, uint32_t>) {
        // Unsigned 32-bit arithmetic and a logical halving.
        x[0] = x[1] - x[0];
        for (uint32_t i = 1; i < last; ++i)
            x[i] = uint32_t(x[i + 1] - x[i] + x[i - 1]) >> 1;
        x[last] = x[last] - beforeLast;
    } else {
        // 32-bit signed arithmetic (wrapping as the hardware does), halved toward zero.
        const auto int32 = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
        x[0] = vectstats::wrapInt<E>(int32(int64_t(x[1]) - int64_t(x[0])));
        for (uint32_t i = 1; i < last; ++i)
            x[i] = vectstats::wrapInt<E>(int32(int64_t(x[i + 1]) - int64_t(x[i]) + int64_t(x[i - 1])) / 2);
        x[last] = vectstats::wrapInt<E>(int32(int64_t(x[last]) - int64_t(beforeLast)));
    }
}

template <SampleType E> void CTypedVect<E>::normalizeBy(const CdataVect* ref, double factor) {
    if (!ref || ref->count != count) return;
    constexpr double hi = double(vectstats::highest<E>());
    constexpr double lo = double(vectstats::lowest<E>());
    for (uint32_t i = 0; i < count; ++i) {
        const double r = ref->getValue(i);
        if (r == 0.0) {
            elements[i] = E(0);
            continue;
        }
        const double q = double(elements[i]) * factor / r;
        if (q > hi)
            elements[i] = vectstats::highest<E>();
        else if (q < lo)
            elements[i] = vectstats::lowest<E>();
        else
            elements[i] = fromDouble<E>(q);
    }
}

template <SampleType E> void CTypedVect<E>::binFrom(const CdataVect* src, int32_t n) {
    if (!src || n < 1) return;
    if (uint64_t(src->count) < uint64_t(count) * uint64_t(n)) return;
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j < n; ++j)
            s += src->getValue(k++);
        elements[i] = fromDouble<E>(s / double(n));
    }
}

template <SampleType E> void CTypedVect<E>::rescale(double lo, double hi) {
    double mean = 0.0;
    double mn = double(vectstats::highest<E>());
    double mx = double(vectstats::lowest<E>());
    if (getStats(&mean, &mn, &mx, 0, 0) == 0) return;
    if (!(mx > mn)) {
        // A constant vector has no range to stretch: all of it is the minimum, so lo.
        linear(0.0, lo);
        return;
    }
    const double a = (hi - lo) / (mx - mn);
    linear(a, hi - a * mx);
}

template <SampleType E> double CTypedVect<E>::max() const {
    E best = vectstats::lowest<E>();
    const size_t n = size_t(count) * width;
    for (size_t i = 0; i < n; ++i) {
        if (elements[i] > best) best = elements[i];
    }
    return double(best);
}
