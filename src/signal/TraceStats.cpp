#include "signal/TraceStats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/base/KernelDispatch.h"
#include "signal/C2DTrace.h"
#include "signal/TraceSpans.h"

namespace {

bool hasData(const ZZTrace* t) {
    return t && t->data && t->data->count > 0;
}

bool is2D(const ZZTrace& t) {
    return dynamic_cast<const C2DTrace*>(&t) != nullptr;
}

// The samples from start up to end in ring order; start = end, and an end that
// is never met, give one turn.
uint32_t ringLength(uint32_t count, uint32_t start, int end) {
    if (end < 0 || uint32_t(end) >= count || uint32_t(end) == start) return count;
    return uint32_t((uint64_t(end) + count - start) % count);
}

// 8- and 16-bit elements are summed exactly in integers: every partial sum of
// the double loop they stand for is exact as well, so the result is the same.
template <class E> constexpr bool kWholeSum = std::is_integral_v<E> && sizeof(E) <= 2;

// Sum, extremes and number of the values used.
template <class E> struct UsedStats {
    std::conditional_t<kWholeSum<E>, int64_t, double> sum = 0;
    double max = -std::numeric_limits<double>::max();
    double min = std::numeric_limits<double>::max();
    uint64_t used = 0;

    // One value; a filtered one is always some sample's value, so it is whole
    // where the elements are.
    void add(double v) {
        if constexpr (kWholeSum<E>)
            sum += int64_t(v);
        else
            sum += v;
        if (v > max) max = v;
        if (v < min) min = v;
        ++used;
    }
    double total() const { return double(sum); }
};

// Fixed limits for whole elements of 8 or 16 bits: x passes when lo <= x <= hi
// and x != marker, which is what the comparisons in double decide for them
// (limits beyond the element's range, infinite or NaN included, become values
// just outside it).
struct WholeLimits {
    int32_t lo = 0, hi = 0, marker = 0;
};

template <class E> WholeLimits wholeLimits(double lo, double hi, double marker) {
    if constexpr (kWholeSum<E>) {
        constexpr int32_t below = int32_t(std::numeric_limits<E>::lowest()) - 1;
        constexpr int32_t above = int32_t(std::numeric_limits<E>::max()) + 1;
        WholeLimits w;
        w.lo = !(lo > below) ? below : lo > above ? above : int32_t(std::ceil(lo));
        w.hi = !(hi < above) ? above : hi < below ? below : int32_t(std::floor(hi));
        w.marker = marker == std::floor(marker) && marker > below && marker < above ? int32_t(marker) : above;
        return w;
    } else {
        return {};
    }
}

template <class E>
using ScanRun = void (*)(std::span<const E> run, UsedStats<E>& acc, ArtifactFilterRun& filter);

// Entry points of one copy of the kernels: the scan per element type.
struct StatsKernels {
    std::tuple<ScanRun<int8_t>, ScanRun<uint8_t>, ScanRun<int16_t>, ScanRun<uint16_t>, ScanRun<int32_t>,
               ScanRun<uint32_t>, ScanRun<float>, ScanRun<double>>
        scan;
};

#define VANTREL_KERNEL_FILE "signal/TraceStats_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(statsKernels, StatsKernels, statsTable, "trace statistics");

} // namespace

SelectionStats TraceSelectionStatsOf(const ArtifactFilterSettings* s, const ZZTrace& trace, int start,
                                     int end) {
    if (is2D(trace)) return TraceSelectionStats2DOf(trace, start, end);
    SelectionStats out;
    if (!hasData(&trace)) return out;
    const uint32_t count = trace.data->count;
    if (start < 0 || uint32_t(start) >= count) return out;
    const uint32_t visited = ringLength(count, uint32_t(start), end);
    visitTyped(*static_cast<const CdataVect*>(trace.data), [&](const auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        UsedStats<E> acc;
        ArtifactFilterRun filter(s);
        filter.last = double(v.elements[start]);
        const ScanRun<E> scanRun = std::get<ScanRun<E>>(statsKernels.get().scan);
        forEachRun(v, uint32_t(start), visited, [&](std::span<const E> run) { scanRun(run, acc, filter); });
        if (acc.used == 0) return;
        const double a = trace.yScale, b = trace.yOffset, sum = acc.total();
        out.average = a * sum / double(acc.used) + b;
        out.max = a * acc.max + b;
        out.min = a * acc.min + b;
        out.percentUsed = double(acc.used) * 100.0 / visited;
        out.sum = a * sum + b;
    });
    return out;
}

SelectionStats TraceSelectionStats2DOf(const ZZTrace& trace, int start, int end) {
    SelectionStats out;
    if (!hasData(&trace) || start < 0) return out;
    const uint32_t rows = trace.data->count;
    visitTyped(*static_cast<const CdataVect*>(trace.data), [&](const auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        UsedStats<E> acc;
        acc.max = 0.0;
        int64_t r = start;
        for (uint32_t walked = 0; r != end && walked < rows; ++walked) {
            if (r >= int64_t(rows)) r = 0;
            const std::span<const E> row = rowOf(v, uint32_t(r));
            for (size_t c = 1; c < row.size(); ++c)
                acc.add(double(row[c]));
            ++r;
        }
        const uint64_t n = acc.used;
        out.average = n ? acc.total() / double(n) : 0.0;
        out.max = acc.max;
        out.min = acc.min;
        out.percentUsed = n ? 100.0 : 0.0;
        out.sum = acc.total();
    });
    return out;
}

double RcAlpha(double sampleInterval, float timeConstant) {
    return timeConstant > 0 ? 1.0 - std::exp(-sampleInterval / double(timeConstant)) : 1.0;
}

void TraceRcSmooth(const ArtifactFilterSettings* s, ZZTrace* trace, int start, int end, float timeConstant) {
    if (!hasData(trace)) return;
    const double alpha = RcAlpha(trace->sampleInterval, timeConstant);
    if (is2D(*trace))
        TraceRcSmooth2D(trace->data, start, end, alpha);
    else
        TraceRcSmooth1D(s, trace->data, start, end, alpha);
}

void TraceRcSmooth1D(const ArtifactFilterSettings* s, CdataVect* data, int start, int end, double alpha) {
    if (!data || data->count == 0 || start < 0 || uint32_t(start) >= data->count) return;
    const uint32_t count = data->count, first = uint32_t(start);
    // The samples after start: up to end when it is met before the wrap or
    // after it, else the rest of the ring.
    uint32_t after = count - 1;
    if (end > start && uint32_t(end) <= count)
        after = uint32_t(end) - first - 1;
    else if (end >= 1 && end <= start)
        after = count - first + uint32_t(end) - 1;
    visitTyped(*data, [&](auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        double y = double(v.elements[first]);
        v.elements[first] = convertSample<E>(y);
        ArtifactFilterRun filter(s);
        filter.last = double(v.elements[(first + 1) % count]);
        forEachRun(v, first + 1, after, [&](std::span<E> run) {
            for (E& x : run) {
                double value = double(x);
                if (filter.sample(&value)) {
                    y += (value - y) * alpha;
                    x = convertSample<E>(y);
                } else {
                    x = convertSample<E>(value);
                }
            }
        });
    });
}

void TraceRcSmooth2D(CdataVect* data, int start, int end, double alpha) {
    if (!data || data->count == 0 || start < 0 || !(alpha > 0)) return;
    const uint32_t rows = data->count;
    const double factor = 1.0 / alpha;
    int64_t r = int64_t(start) % rows;
    for (uint32_t walked = 0; walked < rows; ++walked) {
        data->smoothElement(int32_t(r), factor);
        if (r == end) break;
        if (++r >= int64_t(rows)) r = 0;
    }
}

void TraceRowSums(ZZTrace* dst, C2DTrace* src) {
    if (!hasData(dst) || !hasData(src) || dst->data->count != src->data->count) return;
    visitTyped(*static_cast<const CdataVect*>(src->data), [&](const auto& v) {
        for (uint32_t r = 0; r < v.count; ++r) {
            const auto row = rowOf(v, r);
            double sum = 0.0;
            for (size_t c = 1; c < row.size(); ++c)
                sum += double(row[c]);
            dst->data->set(r, sum);
        }
    });
    dst->setHead(src->head);
}
