#include "signal/TraceFilters.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <vector>

#include "platform/framework/Ui.h"
#include "signal/C2DTrace.h"
#include "signal/FirFilterData.h"
#include "signal/TraceSpectra.h"

namespace {

bool hasData(const ZZTrace* t) {
    return t && t->data && t->data->count > 0;
}

uint32_t wrapStep(uint32_t i, uint32_t count) {
    return i + 1 >= count ? 0 : i + 1;
}

struct Span {
    int minOff = 0, maxOff = 0, length = 1, lead = 0;
};

Span spanOf(const int* offsets, int taps) {
    Span s;
    for (int t = 0; t < taps; ++t) {
        s.maxOff = std::max(s.maxOff, offsets[t]);
        s.minOff = std::min(s.minOff, offsets[t]);
    }
    s.length = s.maxOff - s.minOff + 1;
    s.lead = -s.minOff;
    return s;
}

} // namespace

const int kLowPass21Offsets[21] = {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double kLowPass21Coefs[21] = {0.02137, 0.02789, 0.03439, 0.04068, 0.04659, 0.05194, 0.05656,
                                    0.06032, 0.06308, 0.06478, 0.06478, 0.06478, 0.06308, 0.06032,
                                    0.05656, 0.05194, 0.04659, 0.04068, 0.03439, 0.02789, 0.02137};

int ReadFirCoefficients(const std::string& path, double* out, int max) {
    std::ifstream in(path);
    if (!in.is_open()) return -1;
    int count = 0;
    double v;
    // every number counts, the last one too when no line break follows it
    while (count < max && in >> v)
        out[count++] = v;
    return count;
}

void FirFileOffsets(int* offsets, int n) {
    for (int i = 0; i < n; ++i)
        offsets[i] = i - n / 2;
}

double FirTapSum(const double* x, const int* offsets, const double* coefs, int taps) {
    double sum = 0.0;
    for (int t = 0; t < taps; ++t)
        sum += coefs[t] * x[offsets[t]];
    return sum;
}

void TraceFirFilter(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n) {
    int taps = 0;
    std::string path;
    std::vector<double> coefs(kMaxFirTaps);
    {
        CFirFilterDlgData dlg;
        dlg.Load();
        if (ui().DoModal(dlg) != IDOK) return;
        dlg.Save();
        path = dlg.fileName;
        CWaitCursor wait;
        taps = ReadFirCoefficients(path, coefs.data(), kMaxFirTaps);
        if (taps > 0) {
            std::vector<int> offsets(static_cast<size_t>(taps));
            FirFileOffsets(offsets.data(), taps);
            if (dynamic_cast<C2DTrace*>(src))
                TraceFir2D(src, dst, srcIdx, dstIdx, n, offsets.data(), coefs.data(), taps);
            else
                TraceFir1D(src, dst, srcIdx, dstIdx, n, offsets.data(), coefs.data(), taps);
        }
    }
    if (taps < 0)
        ui().MessageBox("The FIR filter file \"" + path + "\" cannot be opened.");
    else if (taps == 0)
        ui().MessageBox("The FIR filter file \"" + path + "\" holds no coefficients.");
}

void TraceFir1D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n, const int* offsets,
                const double* coefs, int taps) {
    if (!hasData(src) || !hasData(dst) || n <= 0 || taps < 1 || srcIdx < 0 || dstIdx < 0) return;
    const uint32_t srcCount = src->data->count, dstCount = dst->data->count;
    uint32_t rp = uint32_t(srcIdx) % srcCount, wp = uint32_t(dstIdx) % dstCount;
    try {
        const Span s = spanOf(offsets, taps);
        const int L = s.length, k = s.lead;
        // two copies of the ring, so every window is contiguous
        std::vector<double> ring(size_t(2) * size_t(L), 0.0);
        int64_t rel = 0; // source samples read so far, relative to srcIdx
        auto readNext = [&]() {
            const double v = src->data->getValue(rp);
            const size_t slot = size_t(rel % L);
            ring[slot] = ring[slot + size_t(L)] = v;
            ++rel;
            rp = wrapStep(rp, srcCount);
            return v;
        };
        const int lead = std::min(k, n);
        for (int j = 0; j < lead; ++j) {
            dst->data->set(wp, readNext());
            wp = wrapStep(wp, dstCount);
        }
        if (lead == n) return;
        while (rel < L)
            readNext();
        for (int j = k; j < n; ++j) {
            const size_t start = size_t((j - k) % L);
            dst->data->set(wp, FirTapSum(ring.data() + start + size_t(k), offsets, coefs, taps));
            wp = wrapStep(wp, dstCount);
            if (j + 1 < n) readNext();
        }
    } catch (const std::exception&) {
        // dst keeps what was written
    }
}

void TraceFir2D(ZZTrace* src, ZZTrace* dst, int srcRow, int dstRow, int nRows, const int* offsets,
                const double* coefs, int taps) {
    if (!hasData(src) || !hasData(dst) || nRows <= 0 || taps < 1 || srcRow < 0 || dstRow < 0) return;
    const Span s = spanOf(offsets, taps);
    const int width = src->data->width;
    if (s.length >= width) return;
    const uint32_t srcRows = src->data->count, dstRows = dst->data->count;
    uint32_t sr = uint32_t(srcRow) % srcRows, dr = uint32_t(dstRow) % dstRows;
    try {
        // elements 1 .. width-1 with zeros on both sides
        std::vector<double> padded(size_t(width - 1 + s.length), 0.0);
        for (int r = 0; r < nRows; ++r) {
            std::vector<double> row = ReadVectRow(*src->data, sr);
            std::fill(padded.begin(), padded.end(), 0.0);
            std::copy(row.begin() + 1, row.end(), padded.begin() + s.lead);
            for (int e = 1; e < width; ++e)
                row[size_t(e)] = FirTapSum(padded.data() + s.lead + (e - 1), offsets, coefs, taps);
            WriteVectRow(*dst->data, dr, row.data(), uint32_t(row.size()));
            sr = wrapStep(sr, srcRows);
            dr = wrapStep(dr, dstRows);
        }
    } catch (const std::exception&) {
        // dst keeps the rows written
    }
}

void TraceLowPass21(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n) {
    TraceFir1D(src, dst, srcIdx, dstIdx, n, kLowPass21Offsets, kLowPass21Coefs, 21);
    TraceFir1D(dst, dst, dstIdx, dstIdx, n, kLowPass21Offsets, kLowPass21Coefs, 21);
    TraceFir1D(dst, dst, dstIdx, dstIdx, n, kLowPass21Offsets, kLowPass21Coefs, 21);
}

void TraceFillZerosForward(ZZTrace* t) {
    if (!hasData(t)) return;
    const uint32_t count = t->data->count;
    uint32_t i = t->head % count;
    double last = 0.0;
    for (uint32_t step = 0; step < count; ++step) {
        const double v = t->data->getValue(i);
        if (v == 0.0)
            t->data->set(i, last);
        else
            last = v;
        i = wrapStep(i, count);
    }
}

void TraceFillZerosBackward(ZZTrace* t) {
    if (!hasData(t)) return;
    const uint32_t count = t->data->count;
    uint32_t i = t->head % count;
    double last = 0.0;
    for (uint32_t step = 0; step < count; ++step) {
        i = i == 0 ? count - 1 : i - 1;
        const double v = t->data->getValue(i);
        if (v == 0.0)
            t->data->set(i, last);
        else
            last = v;
    }
}

void TraceInterpolateZeros(ZZTrace* t) {
    if (!hasData(t)) return;
    const uint32_t count = t->data->count, head = t->head % count;
    auto at = [&](uint32_t pos) { return (head + pos) % count; };
    bool seen = false;
    uint32_t lastPos = 0;
    double lastVal = 0.0;
    for (uint32_t pos = 0; pos < count; ++pos) {
        const double v = t->data->getValue(at(pos));
        if (v == 0.0) continue;
        if (seen && pos - lastPos > 1) {
            const double step = (v - lastVal) / double(pos - lastPos);
            double filled = lastVal;
            for (uint32_t p = lastPos + 1; p < pos; ++p) {
                filled += step;
                t->data->set(at(p), filled);
            }
        }
        seen = true;
        lastPos = pos;
        lastVal = v;
    }
}

void TraceDiffRatio(ZZTrace* a, ZZTrace* b, ZZTrace* c, ZZTrace* out) {
    if (!hasData(a) || !hasData(b) || !hasData(c) || !hasData(out)) return;
    const uint32_t n = std::min({a->data->count, b->data->count, c->data->count, out->data->count});
    for (uint32_t i = 0; i < n; ++i) {
        const double cv = c->data->getValue(i);
        out->data->set(i, cv == 0.0 ? 0.0 : (a->data->getValue(i) - b->data->getValue(i)) / cv * 1000.0);
    }
}

void TraceGateBelow(ZZTrace* target, ZZTrace* gate, double level, int targetIdx, int gateIdx, int n) {
    if (!hasData(target) || !hasData(gate) || targetIdx < 0 || gateIdx < 0) return;
    const uint32_t tc = target->data->count, gc = gate->data->count;
    uint32_t ti = uint32_t(targetIdx) % tc, gi = uint32_t(gateIdx) % gc;
    for (int i = 0; i < n; ++i) {
        if (gate->data->getValue(gi) < level) target->data->set(ti, 0.0);
        ti = wrapStep(ti, tc);
        gi = wrapStep(gi, gc);
    }
}
