/*
 * Spectrum clean-up runs on plain arrays of doubles; the Trace wrappers reach trace data through
 * DoubleRing. walkRows serves the pedestal, spike and histogram wrappers: it hands each row to a
 * callback, in place when doubleRow gives a pointer and otherwise through a buffer that is written
 * back converted. TraceCutToAverage picks the row form or the sample form, and the histogram
 * wrapper keeps one count array across all rows.
 */
#include "signal/SpectrumCleanup.h"

#include <algorithm>
#include <vector>

#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/TraceSpans.h"

namespace {

int nextIndex(int i, uint32_t count) {
    // Wraps to 0 after the last row: with count 4, index 3 goes to 0.
    return i + 1 >= int(count) ? 0 : i + 1;
}

bool hasRows(const ZZTrace* t) {
    return t && t->data && t->data->count > 0;
}

// Treats each row as doubles and writes it back; bounded by nRows. Rows of
// doubles are treated where they lie, others through one buffer.
template <class F> void walkRows(C2DTrace* t, int row, int nRows, F&& treat) {
    if (!hasRows(t) || nRows <= 0) return;
    const uint32_t count = t->data->count, width = t->data->width;
    // A start row out of range does nothing rather than wrapping.
    if (row < 0 || uint32_t(row) >= count) return;
    const DoubleRing rows(*t->data);
    std::vector<double> buf(rows.holdsDoubles() ? 0 : width);
    // nRows may exceed count and revisits rows: count 3, row 2, nRows 4 treats rows 2, 0, 1, 2.
    for (int i = 0; i < nRows; ++i) {
        if (double* s = rows.doubleRow(uint32_t(row))) {
            treat(s, int(width));
        } else {
            rows.readRow(uint32_t(row), width, buf.data());
            treat(buf.data(), int(width));
            rows.writeRow(uint32_t(row), width, buf.data());
        }
        row = nextIndex(row, count);
    }
}

bool is2D(const ZZTrace* t) {
    // A trace wider than one element counts as two-dimensional even when it is not a C2DTrace.
    return t->data->width > 1 || dynamic_cast<const C2DTrace*>(t) != nullptr;
}

} // namespace

PedestalParams pedestalParams(const DopplerSettings& d) {
    return PedestalParams{d.nOverThresh, d.ped1, d.ped2, d.ped3};
}

void CutToAverage(const double* in, double* out, int n) {
    if (n <= 0) return;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += in[i];
    // Every sum is taken before any write, so in and out may be the same array. For example,
    // {1,2,3,6} has mean 3 and becomes {0,0,3,6}.
    const double mean = sum / n;
    for (int i = 0; i < n; ++i)
        out[i] = in[i] >= mean ? in[i] : 0.0;
}

void TraceCutToAverage(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n) {
    if (!hasRows(src) || !hasRows(dst)) return;
    if (is2D(src))
        TraceCutToAverage2D(src, dst, srcIdx, dstIdx, n);
    else
        TraceCutToAverage1D(src, dst, srcIdx, dstIdx, n);
}

void TraceCutToAverage2D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n) {
    if (!hasRows(src) || !hasRows(dst) || n <= 0) return;
    const uint32_t srcRows = src->data->count, dstRows = dst->data->count;
    if (srcIdx < 0 || dstIdx < 0 || uint32_t(srcIdx) >= srcRows || uint32_t(dstIdx) >= dstRows) return;
    const DoubleRing from(*src->data), to(*dst->data);
    std::vector<double> buf(src->data->width);
    // A wider dst keeps its extra elements; a narrower one gets only its width.
    const size_t written = std::min<size_t>(buf.size(), dst->data->width);
    for (int i = 0; i < n; ++i) {
        from.readRow(uint32_t(srcIdx), buf.size(), buf.data());
        if (buf.size() > 1) CutToAverage(buf.data() + 1, buf.data() + 1, int(buf.size()) - 1);
        to.writeRow(uint32_t(dstIdx), written, buf.data());
        srcIdx = nextIndex(srcIdx, srcRows);
        dstIdx = nextIndex(dstIdx, dstRows);
    }
}

void TraceCutToAverage1D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n) {
    if (!hasRows(src) || !hasRows(dst) || n <= 0 || srcIdx < 0 || dstIdx < 0) return;
    // Widening to int64 keeps count minus index from overflowing.
    const int64_t srcLeft = int64_t(src->data->count) - srcIdx, dstLeft = int64_t(dst->data->count) - dstIdx;
    // Clipped and never wrapped: src count 10 at 7, dst count 20 at 0, n 5 gives len 3.
    const int64_t len = std::min<int64_t>({int64_t(n), srcLeft, dstLeft});
    if (len <= 0) return;
    std::vector<double> buf(size_t(len), 0.0);
    DoubleRing(*src->data).read(uint32_t(srcIdx), size_t(len), buf.data());
    CutToAverage(buf.data(), buf.data(), int(len));
    DoubleRing(*dst->data).write(uint32_t(dstIdx), size_t(len), buf.data());
}

int CutSpectrumPedestal(double* s, int n, double threshold, const PedestalParams& p) {
    if (n <= 0) return 0;
    int run = 0, top = 0;
    // A setting below 1 would accept a band of no bins.
    const int need = std::max(1, int(p.nOverThresh));
    // Scans down from the top bin and never tests bin 0. Because of the break, run equals need
    // only when a band is found.
    for (int k = n - 1; k >= 1; --k) {
        if (s[k] > threshold) {
            // A broken run resets, so top is the highest bin of the first full run met.
            if (run == 0) top = k;
            if (++run >= need) break;
        } else {
            run = 0;
        }
    }
    if (run != need) {
        // With no band, bin 0 is zeroed too.
        std::fill(s, s + n, 0.0);
        return 0;
    }
    const double t = top;
    const int q1 = top / 4, h = top / 2, q3 = (3 * top) / 4;
    // Bin 0 always becomes 0 here, since its gain is multiplied by i = 0.
    for (int i = 0; i < q1; ++i)
        s[i] = (i * s[i]) * (p.ped1 * 0.04 / t);
    // The gain matches the first segment at q1 when top is a multiple of 4. With top 8, ped1 50
    // and ped2 20, bin 2 gets 0.2 + 0.3 = 0.5, the same as 2·50·0.04/8.
    for (int i = q1; i < h; ++i)
        s[i] = (i * (p.ped2 * 0.04 / t) + (p.ped1 - p.ped2) * 0.01) * s[i];
    for (int i = h; i < q3; ++i)
        s[i] = (i * (p.ped3 * 0.04 / t) + (p.ped2 - p.ped3) * 0.01) * s[i];
    // Bins from q3 through top keep their values.
    for (int i = top + 1; i < n; ++i)
        s[i] = 0.0;
    return top + 1;
}

void TraceCutPedestal(C2DTrace* t, int row, int nRows, double threshold, const PedestalParams& p) {
    walkRows(t, row, nRows, [&](double* s, int n) { CutSpectrumPedestal(s, n, threshold, p); });
}

void CutSpectrumSpikes(double* s, int n, double factor) {
    if (n <= 3) return;
    // Because the left value is kept from before the write, a replaced bin is not used against its
    // right neighbour. With factor 2, {·,1,10,1} makes bin 2 equal to 1.
    double left = s[1]; // the entry value of the left neighbour
    for (int i = 2; i <= n - 2; ++i) {
        const double here = s[i];
        if (here > factor * left && here > factor * s[i + 1]) s[i] = (left + s[i + 1]) * 0.5;
        left = here;
    }
}

void TraceCutPsdArtifacts(C2DTrace* t, int row, int nRows, double factor) {
    walkRows(t, row, nRows, [&](double* s, int n) { CutSpectrumSpikes(s, n, factor); });
}

void DpsHistogram(const double* in, double* out, int n) {
    if (n <= 0) return;
    // The maximum covers bins 1 onward only.
    double max = 0.0;
    for (int i = 1; i < n; ++i)
        max = std::max(max, in[i]);
    out[0] = in[0];
    if (!(max > 0.0)) return; // no scale: nothing to count
    for (int i = 1; i < n; ++i) {
        const double b = n * in[i] / max;
        // the largest element and negative ones fall at the ends
        const int bin = b <= 0.0 ? 0 : std::min(int(b), n - 1);
        // out is added to, never cleared. With n 4 and in {x,1,2,4}, bins 1, 2 and 3 each gain 1.
        out[bin] += 1.0;
    }
}

void TraceDpsHistogram(C2DTrace* t, int row, int nRows) {
    if (!hasRows(t)) return;
    // Zeroed once, so counts accumulate across rows; only element 0 is reset on each row.
    std::vector<double> hist(t->data->width, 0.0);
    walkRows(t, row, nRows, [&](double* s, int n) {
        DpsHistogram(s, hist.data(), n);
        std::copy(hist.begin(), hist.end(), s);
    });
}

void TraceBinRows(C2DTrace* src, C2DTrace* dst, int nRows, int factor) {
    if (!hasRows(src) || !hasRows(dst) || factor < 1 || nRows <= 0) return;
    const uint32_t dw = dst->data->width, sw = src->data->width;
    // A 64-bit product avoids overflow. With sw 9, dw 4 and factor 2, element j averages src 2j
    // and 2j+1, so src 1 and 8 go unused.
    if (uint64_t(dw) * uint64_t(factor) > sw) return;
    // Rows start at 0, do not wrap, and stop at the shorter trace.
    const uint32_t rows = std::min<uint32_t>({uint32_t(nRows), src->data->count, dst->data->count});
    const DoubleRing from(*src->data), to(*dst->data);
    std::vector<double> in(sw), out(dw);
    for (uint32_t r = 0; r < rows; ++r) {
        from.readRow(r, sw, in.data());
        out[0] = in[0];
        for (uint32_t j = 1; j < dw; ++j) {
            double sum = 0;
            for (int k = 0; k < factor; ++k)
                sum += in[j * uint32_t(factor) + uint32_t(k)];
            out[j] = sum / factor;
        }
        to.writeRow(r, dw, out.data());
    }
}
