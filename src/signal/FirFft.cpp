#include "signal/FirFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/KernelDispatch.h"

namespace {

constexpr int kSizes[] = {16, 64, 256, 1024, 4096};

// Work for m outputs by transforms of `size` points: two transforms (of size log4(size)
// stages) and three passes of size points per pair of blocks. Units of one radix-4 point.
double fftWork(int size, int span, size_t m) {
    const size_t block = size_t(size - span + 1);
    const size_t pairs = (m + 2 * block - 1) / (2 * block);
    const double stages = std::log2(double(size)) / 2;
    return double(pairs) * double(size) * (2 * stages + 3);
}

// Time of one direct multiply-add and of one unit of fftWork, in the same (arbitrary)
// unit, from bench_traces' BM_FirCrossover on AVX2 (0.075 ns and 0.35 ns): about 30
// contiguous taps cost the same both ways over long runs.
constexpr double kDirectCost = 1.0;
constexpr double kFftCost = 4.7;

// Entry points of one copy of the passes.
struct FirFftKernels {
    bool (*centred)(double* dst, const double* src, size_t count, double offset, size_t size);
    void (*multiply)(double* re, double* im, const double* wr, const double* wi, size_t n);
    void (*shifted)(double* dst, const double* src, size_t count, double add);
};

#define VANTREL_KERNEL_FILE "signal/FirFft_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(firFftKernels, FirFftKernels, kernelTable, "fir fft");

} // namespace

int FirFftSize(int span, size_t m) {
    int best = 0;
    double bestWork = 0.0;
    for (int size : kSizes) {
        if (size - span + 1 < 1) continue;
        const double work = fftWork(size, span, std::max<size_t>(m, 1));
        if (best == 0 || work < bestWork) best = size, bestWork = work;
    }
    return best;
}

bool FirFftPays(int taps, int span, size_t m) {
    if (taps < kFirFftMinTaps || m == 0) return false;
    const int size = FirFftSize(span, m);
    if (size == 0) return false;
    return kFftCost * fftWork(size, span, m) < kDirectCost * double(taps) * double(m);
}

int FirTapSpan(const int* offsets, int taps) {
    if (taps < 1) return 0;
    const auto [lo, hi] = std::minmax_element(offsets, offsets + taps);
    const long long span = (long long)*hi - *lo + 1;
    return span > 1 << 30 ? 1 << 30 : int(span);
}

bool FirFftFilter::prepare(const int* offsets, const double* coefs, int taps, size_t m) {
    if (taps < 1) return false;
    const int minOff = *std::min_element(offsets, offsets + taps);
    const int span = FirTapSpan(offsets, taps);
    const int size = FirFftSize(span, m);
    if (size == 0) return false;
    if (size != m_size) {
        m_size = 0;
        m_fft = std::make_unique<CFft>();
        if (!m_fft->InitExact(size)) return false;
        m_size = size;
    }
    m_offsets.assign(offsets, offsets + taps);
    m_coefs.assign(coefs, coefs + taps);
    m_minOff = minOff;
    m_span = span;
    m_block = size_t(size - m_span + 1);
    m_re.assign(size_t(size), 0.0);
    m_im.assign(size_t(size), 0.0);
    // g[u] = the coefficient at offset minOff + u (taps at one offset add up).
    m_gain = 0.0;
    for (int t = 0; t < taps; ++t) {
        m_re[size_t(offsets[t] - minOff)] += coefs[t];
        m_gain += coefs[t];
    }
    m_fft->Transform(m_re.data(), m_im.data(), false);
    m_wRe.resize(size_t(size));
    m_wIm.resize(size_t(size));
    for (int k = 0; k < size; ++k) {
        m_wRe[size_t(k)] = m_re[size_t(k)] * size;
        m_wIm[size_t(k)] = -m_im[size_t(k)] * size;
    }
    return true;
}

void FirFftFilter::outputs(const double* x, double* out, size_t m, FirDirectForm direct) {
    const double* xs = x + m_minOff; // the first sample output 0 reads
    const size_t span = size_t(m_span), block = m_block;
    double* re = m_re.data();
    double* im = m_im.data();
    const FirFftKernels& k = firFftKernels.get();
    const size_t size = size_t(m_size);
    for (size_t s = 0; s < m; s += 2 * block) {
        // Block a gives outputs s ..., block b the next `block` ones; each reads its outputs'
        // samples only, the rest of the transform is zeros. Each is taken less its first
        // sample, so an offset in the samples costs no precision.
        const size_t ma = std::min(block, m - s);
        const size_t mb = s + block < m ? std::min(block, m - s - block) : 0;
        const size_t na = ma + span - 1, nb = mb ? mb + span - 1 : 0;
        const double offsetA = xs[s], offsetB = mb ? xs[s + block] : 0.0;
        const bool finiteA = k.centred(re, xs + s, na, offsetA, size);
        const bool finiteB = k.centred(im, xs + s + block, nb, offsetB, size);
        if (!finiteA || !finiteB) {
            direct(x + s, out + s, ma + mb, m_offsets.data(), m_coefs.data(), int(m_offsets.size()));
            continue;
        }
        m_fft->Transform(re, im, false);
        k.multiply(re, im, m_wRe.data(), m_wIm.data(), size);
        m_fft->Transform(re, im, true);
        k.shifted(out + s, re, ma, offsetA * m_gain);
        if (mb) k.shifted(out + s + block, im, mb, offsetB * m_gain);
    }
}
