/*
 * Runs the correlogram arithmetic: the dot-product kernels come from a table picked at run time
 * among the copies built from Correlogram_loops.h, and the wrappers here feed them. slidingValues
 * splits the lags into kernel-sized chunks while s carries Sy and Syy from one chunk to the next,
 * so the chunks must run in lag order. The row forms append each value with putNext, and the
 * CdataVect auto-correlograms reset out's cursor before filling it.
 */
#include "signal/Correlogram.h"

#include <algorithm>
#include <cstring>

#include "platform/base/KernelDispatch.h"
#include "signal/CdataVect.h"

namespace {

struct CorrelogramKernels {
    void (*slidingDots)(const double* x, const double* y, int32_t n, int32_t lags, double* out);
    void (*slidingValues)(const double* x, const double* y, int32_t n, int32_t k0, int32_t lags,
                          SlidingSums& s, double* out);
};

#define VANTREL_KERNEL_FILE "signal/Correlogram_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(correlogramKernels, CorrelogramKernels, kernelTable, "correlogram");

} // namespace

void slidingDots(const double* x, const double* y, int32_t n, int32_t lags, double* out) {
    correlogramKernels.get().slidingDots(x, y, n, lags, out);
}

void slidingValues(const double* x, const double* y, int32_t n, int32_t k0, int32_t lags, SlidingSums& s,
                   double* out) {
    const CorrelogramKernels& kernels = correlogramKernels.get();
    // Example: lags 150 runs chunks of 64, 64 and 22 from k0, k0 + 64 and k0 + 128, each writing
    // at out + done; the kernel's arrays hold no more than kSlidingChunk lags.
    for (int32_t done = 0; done < lags; done += kSlidingChunk)
        kernels.slidingValues(x, y, n, k0 + done, std::min(kSlidingChunk, lags - done), s, out + done);
}

CorrelogramWindows correlogramWindows(int32_t start, uint32_t count, int32_t otherStart, uint32_t otherCount,
                                      int32_t n, bool backward) {
    CorrelogramWindows w{start, otherStart};
    if (backward) {
        w.xs = start - n;
        // Example: start 3, n 5, count 100 gives -2, which wraps to 98.
        if (w.xs < 0) w.xs += int32_t(count);
        w.ys = otherStart - 2 * n;
        if (w.ys < 0) w.ys += int32_t(otherCount);
    }
    return w;
}

void readRing(const CdataVect* v, int32_t first, int32_t m, std::vector<double>& dst) {
    dst.resize(size_t(m));
    const uint32_t c = v->count;
    uint32_t p = uint32_t(first) % c;
    for (int32_t i = 0; i < m; ++i) {
        dst[size_t(i)] = v->getValue(p);
        // Wraps by comparison rather than a modulo per value.
        p = p + 1 == c ? 0 : p + 1;
    }
}

void correlogramSliding(const double* x, const double* y, int32_t n, CdataVect* out) {
    correlogramSlidingEach(x, y, n, [out](double v) { out->putNext(v); });
}

void correlogramStepped(const double* x, const double* y, int32_t n, int32_t step, CdataVect* out) {
    correlogramSteppedEach(x, y, n, step, [out](double v) { out->putNext(v); });
}

void CdataVect::autoCorrelogram(const CdataVect* other, CdataVect* out, bool twoSided) const {
    if (!out) return;
    out->cursor = 0;
    const int32_t half = int32_t(count / 2);
    // A count below 2 leaves out empty, with its cursor at 0.
    if (half < 1) return;
    // The two-sided form writes the run starting at half first, then the run from 0, into the same
    // out.
    if (twoSided) correlogram(half, other, 0, out, half, false);
    correlogram(0, other, 0, out, half, false);
}

void CdataVect::autoCorrelogramStep(const CdataVect* other, CdataVect* out, int32_t step,
                                    bool twoSided) const {
    if (!out) return;
    out->cursor = 0;
    const int32_t half = int32_t(count / 2);
    if (half < 1) return;
    if (twoSided) correlogramStep(half, other, 0, out, half, step, false);
    correlogramStep(0, other, 0, out, half, step, false);
}
