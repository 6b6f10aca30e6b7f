/*
 * Turns traces into rows of a two-dimensional trace: power spectra of successive 2n-sample blocks
 * of a ring, correlograms of each non-empty scan row with the one before it, and the shift of each
 * row's minimum from the row's middle. Element types are resolved once per call through visitTyped
 * or DoubleRing. Row indices wrap at the row count through nextRow.
 */
#include "signal/TraceSpectra.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <type_traits>
#include <vector>

#include "signal/C2DTrace.h"
#include "signal/Fft.h"
#include "signal/TraceSpans.h"

// The vector starts as width zeros, so a row of unresolved element type comes back as zeros, since
// readRow then converts nothing.
std::vector<double> ReadVectRow(const CdataVect& v, uint32_t row) {
    std::vector<double> out(v.width);
    DoubleRing(v).readRow(row, out.size(), out.data());
    return out;
}

// n is clipped to the row width, so values beyond it are never written.
void WriteVectRow(CdataVect& v, uint32_t row, const double* values, uint32_t n) {
    DoubleRing(v).writeRow(row, std::min<uint32_t>(n, v.width), values);
}

namespace {

// Expects row in [0, count); for example, row 4 with count 5 gives 0.
int nextRow(int row, uint32_t count) {
    return row + 1 >= int(count) ? 0 : row + 1;
}

} // namespace

void TracePowerSpectrum(C2DTrace* dst, ZZTrace* src, int n) {
    if (!dst || !src || !dst->data || !src->data || !dst->rowValues) return;
    CFft fft;
    // An n that Init refuses returns before any row is touched.
    if (!fft.Init(n)) return;
    try {
        const uint32_t srcCount = src->data->count;
        if (srcCount == 0) return;
        // The frequency at the top of each spectrum row; a sample interval of 0.001 gives 500.
        const double rowValue = 1.0 / (2.0 * src->sampleInterval);
        const size_t block = size_t(2) * size_t(n);
        const uint32_t bins = std::min<uint32_t>(uint32_t(n), dst->data->width);
        const DoubleRing rows(*dst->data);
        // Gathered samples, and the spectrum of a row that is not doubles.
        std::vector<double> buffer(block);
        const uint32_t count = dst->data->count;
        visitTyped(*static_cast<const CdataVect*>(src->data), [&](const auto& v) {
            using E = typename std::remove_cvref_t<decltype(v)>::element_type;
            const E* const samples = v.elements;
            uint32_t pos = src->head;
            for (uint32_t r = 0; r < count; ++r) {
                pos %= srcCount;
                // A row is filled where it lies only when all n bins fit and its elements are
                // doubles. Otherwise the spectrum goes to buffer and is converted at writeRow.
                double* row = bins == uint32_t(n) ? rows.doubleRow(r) : nullptr;
                double* out = row ? row : buffer.data();
                // For example, with a count of 1000, a block of 256 and pos 900, first is 100 and
                // the other 156 samples come from samples[0].
                if (block <= srcCount) {
                    // The block as it lies: up to the end of the ring, then from its start.
                    const size_t first = std::min<size_t>(block, srcCount - pos);
                    fft.realPowerOfSpans(samples + pos, int32_t(first), samples, out);
                } else {
                    // A ring shorter than a block goes round more than once.
                    double* to = buffer.data();
                    forEachRun(v, pos, block, [&](std::span<const E> run) {
                        convertSamples(to, run.data(), run.size());
                        to += run.size();
                    });
                    fft.RealPowerSpectrum(buffer.data(), out);
                }
                if (!row) rows.writeRow(r, bins, buffer.data());
                dst->rowValues->set(r, rowValue);
                // pos may pass the count here; the modulo at the top of the next turn brings it
                // back.
                pos += uint32_t(block);
            }
        });
    } catch (const std::exception&) {
        // a failed block leaves the rows made so far
    }
}

// Pearson correlation from running sums. The sums of x are taken once. The sums of y slide with
// the window, dropping y[k-1] and adding y[k+n-1]. Only the cross sum is recomputed for each k.
// For example, r = 0.8734 is stored as 873.
void RowCorrelation(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    if (n < 1) return;
    double sx = 0, sxx = 0, sy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sxx += double(x[i]) * x[i];
        sy += y[i];
        syy += double(y[i]) * y[i];
    }
    const double dn = n;
    const double dx = dn * sxx - sx * sx;
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            const double in = y[k + n - 1], gone = y[k - 1];
            sy += in - gone;
            syy += in * in - gone * gone;
        }
        double sxy = 0;
        for (int i = 0; i < n; ++i)
            sxy += double(x[i]) * y[k + i];
        // A negative coefficient also gives 0.
        const double r = (dn * sxy - sx * sy) * 1000.0 / std::sqrt((dn * syy - sy * sy) * dx);
        // NaN and infinities (constant rows) fail this test and give 0
        out[k] = (r > 0 && r <= 65535.0) ? uint16_t(r) : 0;
    }
}

// For example, with n = 8 and h = 4, out[0..3] correlates x[4..7] with y, and out[4..7] correlates
// x[0..3]. An odd n leaves out[n-1] unwritten.
void RowCorrelogram(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    const int h = n / 2;
    RowCorrelation(x + h, y, out, h);
    RowCorrelation(x, y, out + h, h);
}

// Rows are read and written as unsigned 16-bit elements of the destination's width. The first
// destination row gets row value 0, since it has no predecessor. prev only moves to a source row
// whose row value is not 0. Correlated rows get row value n.
void TraceRowCorrelograms(C2DTrace* src, C2DTrace* dst, int srcRow, int dstRow, int nRows) {
    if (!src || !dst || !src->data || !dst->data || !src->rowValues || !dst->rowValues) return;
    const uint32_t srcRows = src->data->count, dstRows = dst->data->count;
    if (srcRows == 0 || dstRows == 0) return;
    const int n = dst->data->width;
    dst->rowValues->set(uint32_t(dstRow), 0.0);
    int prev = srcRow;
    srcRow = nextRow(srcRow, srcRows);
    dstRow = nextRow(dstRow, dstRows);
    for (int i = 1; i < nRows; ++i) {
        if (src->rowValues->getValue(uint32_t(srcRow)) == 0.0) {
            dst->rowValues->set(uint32_t(dstRow), 0.0);
        } else {
            dst->rowValues->set(uint32_t(dstRow), double(n));
            RowCorrelogram(static_cast<const uint16_t*>(src->data->getAddress(uint32_t(prev))),
                           static_cast<const uint16_t*>(src->data->getAddress(uint32_t(srcRow))),
                           static_cast<uint16_t*>(dst->data->getAddress(uint32_t(dstRow))), n);
            prev = srcRow;
        }
        srcRow = nextRow(srcRow, srcRows);
        dstRow = nextRow(dstRow, dstRows);
    }
}

// The sum wraps modulo 2^32 and is divided as a signed value. For example, differences of 3 with n
// = 4 give 36 / 4 = 9.
void RowMeanSquareDiff(const uint16_t* x, const uint16_t* y, uint16_t* out, int n) {
    if (n < 1) return;
    const int h = n / 2;
    for (int k = 0; k < n; ++k) {
        // unsigned sums wrap like the 32-bit integer arithmetic they stand for
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t d = int32_t(x[h + i]) - int32_t(y[k + i]);
            sum += uint32_t(d) * uint32_t(d);
        }
        out[k] = uint16_t(uint32_t(int32_t(sum) / n));
    }
}

void TraceRowMinimumShift(C2DTrace* src, ZZTrace* dst, int srcRow, int dstIdx, int n) {
    if (!src || !dst || !src->data || !dst->data) return;
    const uint32_t srcRows = src->data->count, dstCount = dst->data->count;
    if (srcRows == 0 || dstCount == 0) return;
    const uint32_t w = src->data->width;
    // Integer halving: a width of 9 gives a centre of 4.
    const double centre = double((int(w) - 1) / 2);
    visitTyped(*static_cast<const CdataVect*>(src->data), [&](const auto& v) {
        double gap = 1;
        for (int r = 0; r < n; ++r) {
            const auto row = rowOf(v, uint32_t(srcRow));
            // An empty row, where element 0 is 0, writes 0 and widens gap, so the next shift is
            // spread over the rows since the last non-empty one.
            if (w == 0 || double(row[0]) == 0.0) {
                dst->data->set(uint32_t(dstIdx), 0.0);
                gap += 1;
            } else {
                double least = 9.9e+31;
                uint32_t position = 0;
                for (uint32_t j = 1; j < w; ++j) {
                    const double x = double(row[j]);
                    if (x < least) {
                        least = x;
                        position = j;
                    }
                }
                // Element 0 is skipped, so j counts from 1. For example, with w = 9, a minimum at
                // j = 5 and two empty rows before it, the result is ((5 - 1) - 4) / 3 = 0. Ties
                // keep the first minimum.
                dst->data->set(uint32_t(dstIdx), ((double(position) - 1.0) - centre) / gap);
                gap = 1;
            }
            srcRow = nextRow(srcRow, srcRows);
            dstIdx = nextRow(dstIdx, dstCount);
        }
    });
}
