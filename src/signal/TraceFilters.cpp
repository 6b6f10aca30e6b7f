#include "signal/TraceFilters.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <locale>
#include <sstream>
#include <type_traits>
#include <vector>

#include "platform/base/KernelDispatch.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/Ui.h"
#include "signal/C2DTrace.h"
#include "signal/FirFft.h"
#include "signal/FirFilterData.h"
#include "signal/TraceSpans.h"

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

// Lanes of doubles: two fill an SSE register, four an AVX one (a build without
// AVX keeps four-lane vectors in memory, so the default path takes two).
typedef double FirLanes2 __attribute__((vector_size(16)));
typedef double FirLanes4 __attribute__((vector_size(32)));

// acc += c times the lanes of doubles at p (any double's address).
template <class V> [[gnu::always_inline]] inline void firAdd(V& acc, double c, const double* p) {
    V v;
    std::memcpy(&v, p, sizeof(v));
    acc += v * c;
}

// out[j] = FirTapSum(x + j, ...) for j < m, six vectors of outputs side by
// side in registers; each lane adds its products in tap order, as FirTapSum
// does, so the results are the same.
template <class V>
[[gnu::always_inline]] inline void firOutputsIn(const double* x, double* out, size_t m, const int* offsets,
                                                const double* coefs, int taps) {
    constexpr size_t kLanes = sizeof(V) / sizeof(double), kOutputs = 6 * kLanes;
    size_t j = 0;
    for (; j + kOutputs <= m; j += kOutputs) {
        V a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {};
        for (int t = 0; t < taps; ++t) {
            const double c = coefs[t];
            const double* p = x + j + offsets[t];
            firAdd(a0, c, p);
            firAdd(a1, c, p + kLanes);
            firAdd(a2, c, p + 2 * kLanes);
            firAdd(a3, c, p + 3 * kLanes);
            firAdd(a4, c, p + 4 * kLanes);
            firAdd(a5, c, p + 5 * kLanes);
        }
        double* o = out + j;
        std::memcpy(o, &a0, sizeof(V));
        std::memcpy(o + kLanes, &a1, sizeof(V));
        std::memcpy(o + 2 * kLanes, &a2, sizeof(V));
        std::memcpy(o + 3 * kLanes, &a3, sizeof(V));
        std::memcpy(o + 4 * kLanes, &a4, sizeof(V));
        std::memcpy(o + 5 * kLanes, &a5, sizeof(V));
    }
    for (; j < m; ++j)
        out[j] = FirTapSum(x + j, offsets, coefs, taps);
}

// The outputs in two copies: AVX registers where the processor has them, SSE ones
// elsewhere. AVX2 brings no FMA, so every product is still rounded before it is added.
struct FirKernels {
    void (*outputs)(const double* x, double* out, size_t m, const int* offsets, const double* coefs,
                    int taps);
};

#if VANTREL_HAVE_AVX2_COPY
namespace avx2 {
VANTREL_AVX2_BEGIN
void firOutputs(const double* x, double* out, size_t m, const int* offsets, const double* coefs, int taps) {
    firOutputsIn<FirLanes4>(x, out, m, offsets, coefs, taps);
}
VANTREL_AVX2_END
constexpr FirKernels kernelTable = {&firOutputs};
} // namespace avx2
#endif

namespace plain {
void firOutputs(const double* x, double* out, size_t m, const int* offsets, const double* coefs, int taps) {
    firOutputsIn<FirLanes2>(x, out, m, offsets, coefs, taps);
}
constexpr FirKernels kernelTable = {&firOutputs};
} // namespace plain

VANTREL_DISPATCHED_KERNEL(firKernels, FirKernels, kernelTable, "fir");

// Outputs per block of the one-dimensional filter: in direct form, and by FFT, where a
// block holds several transforms' worth.
constexpr int64_t kFirBlock = 2048;
constexpr int64_t kFirFftBlock = 32768;

// Whether the vector's elements are floating point.
bool holdsFloating(CdataVect& v) {
    bool floating = false;
    visitTyped(v, [&](auto& typed) {
        using E = typename std::remove_cvref_t<decltype(typed)>::element_type;
        floating = std::is_floating_point_v<E>;
    });
    return floating;
}

// The outputs of one filter by the cheaper form for each run: direct, or by FFT for long
// filters over long runs (the same values to rounding). Outputs stored as integers keep the
// direct form: they are truncated, so an output the direct form makes a whole number
// exactly (a mean over whole samples, say) would lose one where the FFT's rounding puts it
// a hair below.
class FirRun {
public:
    FirRun(const int* offsets, const double* coefs, int taps, bool floatingOutputs)
        : m_offsets(offsets), m_coefs(coefs), m_taps(taps), m_span(FirTapSpan(offsets, taps)),
          m_fftAllowed(floatingOutputs), m_direct(firKernels.get()) {}
    bool fftPays(size_t m) const { return m_fftAllowed && FirFftPays(m_taps, m_span, m); }
    void outputs(const double* x, double* out, size_t m) {
        if (fftPays(m) && fftFor(m)) {
            m_fft.outputs(x, out, m, m_direct.outputs);
            return;
        }
        m_direct.outputs(x, out, m, m_offsets, m_coefs, m_taps);
    }

private:
    bool fftFor(size_t m) {
        const int size = FirFftSize(m_span, m);
        if (size == m_size) return m_size != 0;
        m_size = m_fft.prepare(m_offsets, m_coefs, m_taps, m) ? size : 0;
        return m_size != 0;
    }
    const int* m_offsets;
    const double* m_coefs;
    int m_taps, m_span;
    bool m_fftAllowed;
    const FirKernels& m_direct;
    FirFftFilter m_fft;
    int m_size = 0; // transform size m_fft is prepared for, 0 none
};

// Whether writing outputs [j0, j1) before reading source samples [r0, r1) reads
// any of them after an output over it, which one output at a time would have
// read before that output was written. Source and destination are one vector
// of `count` items; sample r lies at rp + r, output j at wp + j (modulo count).
// Sample r is first needed by output r (lead-in copies), else by output
// r - maxOff but not before output `lead`, and one at a time reads it just
// before that output: so only a pair with j below that output matters, which
// needs r - j of at least 1, and of at least maxOff + 1 once r >= lead + maxOff.
bool readsAfterWrite(int64_t r0, int64_t r1, int64_t j0, int64_t j1, uint32_t rp, uint32_t wp, uint32_t count,
                     const Span& s) {
    if (r1 <= r0) return false;
    const int64_t minGap = r0 >= s.lead + s.maxOff ? s.maxOff + 1 : 1;
    const int64_t lo = std::max(minGap, r0 - (j1 - 1)), hi = (r1 - 1) - j0;
    if (lo > hi) return false;
    // Same place: r - j = wp - rp modulo count.
    const int64_t c = count, m = ((int64_t(wp) - int64_t(rp)) % c + c) % c;
    const int64_t first = lo + ((m - lo) % c + c) % c;
    return first <= hi;
}

} // namespace

const int kLowPass21Offsets[21] = {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double kLowPass21Coefs[21] = {0.02137, 0.02789, 0.03439, 0.04068, 0.04659, 0.05194, 0.05656,
                                    0.06032, 0.06308, 0.06478, 0.06478, 0.06478, 0.06308, 0.06032,
                                    0.05656, 0.05194, 0.04659, 0.04068, 0.03439, 0.02789, 0.02137};

int ReadFirCoefficients(const std::string& path, double* out, int max) {
    // The user names this file: a pipe or device there must not hold the program.
    std::string bytes;
    const FileReadResult read = readRegularFile(path, bytes, kMaxFirFileBytes);
    if (!read.ok()) {
        LogPrintf("FIR filter file %s: %s\n", path.c_str(), read.reason().c_str());
        return -1;
    }
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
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

void FirDirectOutputs(const double* x, double* out, size_t m, const int* offsets, const double* coefs,
                      int taps) {
    firKernels.get().outputs(x, out, m, offsets, coefs, taps);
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
    const uint32_t rp = uint32_t(srcIdx) % srcCount, wp = uint32_t(dstIdx) % dstCount;
    try {
        const DoubleRing in(*src->data), out(*dst->data);
        if (!in.valid() || !out.valid()) return;
        const Span s = spanOf(offsets, taps);
        FirRun fir(offsets, coefs, taps, holdsFloating(*dst->data));
        const int64_t blockLength = fir.fftPays(size_t(n)) ? kFirFftBlock : kFirBlock;
        const int64_t k = s.lead, maxOff = s.maxOff;
        const bool inPlace = src->data == dst->data;
        // Source samples that must be read before output j: its own for the
        // lead-in copies, up to maxOff beyond it for the filtered outputs.
        const auto need = [&](int64_t j) { return j < k ? j + 1 : j + maxOff + 1; };
        // Source samples base ... read - 1 as doubles, and the outputs of a block.
        std::vector<double> window(static_cast<size_t>(blockLength + s.length));
        std::vector<double> result(static_cast<size_t>(blockLength));
        int64_t base = 0, read = 0;
        for (int64_t j0 = 0; j0 < n;) {
            int64_t j1 = std::min<int64_t>(n, j0 + blockLength);
            // In place, a block is made shorter where it would read a sample after
            // writing over it; a single output reads everything first, as before.
            while (inPlace && j1 - j0 > 1 && readsAfterWrite(read, need(j1 - 1), j0, j1, rp, wp, srcCount, s))
                j1 = j0 + (j1 - j0) / 2;
            const int64_t lowest = std::max<int64_t>(0, j0 - k);
            if (lowest > base) {
                std::memmove(window.data(), window.data() + (lowest - base),
                             size_t(read - lowest) * sizeof(double));
                base = lowest;
            }
            const int64_t target = need(j1 - 1);
            if (target > read) {
                in.read(uint32_t((rp + uint64_t(read)) % srcCount), size_t(target - read),
                        window.data() + (read - base));
                read = target;
            }
            const int64_t copies = std::min(j1, k), filtered = std::max(j0, k);
            for (int64_t j = j0; j < copies; ++j)
                result[size_t(j - j0)] = window[size_t(j - base)];
            if (filtered < j1)
                fir.outputs(window.data() + (filtered - base), result.data() + (filtered - j0),
                            size_t(j1 - filtered));
            out.write(uint32_t((wp + uint64_t(j0)) % dstCount), size_t(j1 - j0), result.data());
            j0 = j1;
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
        const DoubleRing in(*src->data), out(*dst->data);
        FirRun fir(offsets, coefs, taps, holdsFloating(*dst->data));
        const size_t written = std::min<size_t>(size_t(width), dst->data->width);
        // Elements 1 .. width-1 with zeros on both sides, which stay zero.
        std::vector<double> padded(static_cast<size_t>(width - 1 + s.length), 0.0);
        std::vector<double> row(static_cast<size_t>(width));
        for (int r = 0; r < nRows; ++r) {
            in.readRow(sr, row.size(), row.data());
            std::copy(row.begin() + 1, row.end(), padded.begin() + s.lead);
            fir.outputs(padded.data() + s.lead, row.data() + 1, size_t(width - 1));
            out.writeRow(dr, written, row.data());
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
    visitTyped(*t->data, [&](auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        double last = 0.0;
        forEachRun(v, t->head, v.count, [&](std::span<E> run) {
            for (E& x : run) {
                const double d = double(x);
                if (d == 0.0)
                    x = convertSample<E>(last);
                else
                    last = d;
            }
        });
    });
}

void TraceFillZerosBackward(ZZTrace* t) {
    if (!hasData(t)) return;
    visitTyped(*t->data, [&](auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        double last = 0.0;
        const auto backward = [&](std::span<E> run) {
            for (auto x = run.rbegin(); x != run.rend(); ++x) {
                const double d = double(*x);
                if (d == 0.0)
                    *x = convertSample<E>(last);
                else
                    last = d;
            }
        };
        // From the sample before the head down to 0, then from the end down to the head.
        const uint32_t head = t->head % v.count;
        forEachRun(v, 0, head, backward);
        forEachRun(v, head, v.count - head, backward);
    });
}

void TraceInterpolateZeros(ZZTrace* t) {
    if (!hasData(t)) return;
    visitTyped(*t->data, [&](auto& v) {
        using E = typename std::remove_cvref_t<decltype(v)>::element_type;
        const uint32_t count = v.count, head = t->head % count;
        bool seen = false;
        uint32_t pos = 0, lastPos = 0;
        double lastVal = 0.0;
        forEachRun(v, head, count, [&](std::span<E> run) {
            for (const E& x : run) {
                const double d = double(x);
                if (d != 0.0) {
                    if (seen && pos - lastPos > 1) {
                        const double step = (d - lastVal) / double(pos - lastPos);
                        double filled = lastVal;
                        const uint32_t from = uint32_t((uint64_t(head) + lastPos + 1) % count);
                        forEachRun(v, from, pos - lastPos - 1, [&](std::span<E> gap) {
                            for (E& g : gap) {
                                filled += step;
                                g = convertSample<E>(filled);
                            }
                        });
                    }
                    seen = true;
                    lastPos = pos;
                    lastVal = d;
                }
                ++pos;
            }
        });
    });
}

void TraceDiffRatio(ZZTrace* a, ZZTrace* b, ZZTrace* c, ZZTrace* out) {
    if (!hasData(a) || !hasData(b) || !hasData(c) || !hasData(out)) return;
    const uint32_t n = std::min({a->data->count, b->data->count, c->data->count, out->data->count});
    const DoubleRing ra(*a->data), rb(*b->data), rc(*c->data), ro(*out->data);
    constexpr uint32_t kBlock = 4096;
    std::vector<double> va(kBlock), vb(kBlock), vc(kBlock), vo(kBlock);
    // A block of each read before the block is written: out may be one of the
    // others, but only ever at the same index.
    for (uint32_t i0 = 0; i0 < n; i0 += kBlock) {
        const uint32_t m = std::min(kBlock, n - i0);
        ra.read(i0, m, va.data());
        rb.read(i0, m, vb.data());
        rc.read(i0, m, vc.data());
        for (uint32_t i = 0; i < m; ++i)
            vo[i] = vc[i] == 0.0 ? 0.0 : (va[i] - vb[i]) / vc[i] * 1000.0;
        ro.write(i0, m, vo.data());
    }
}

void TraceGateBelow(ZZTrace* target, ZZTrace* gate, double level, int targetIdx, int gateIdx, int n) {
    if (!hasData(target) || !hasData(gate) || targetIdx < 0 || gateIdx < 0 || n <= 0) return;
    const uint32_t tc = target->data->count, gc = gate->data->count;
    uint32_t ti = uint32_t(targetIdx) % tc, gi = uint32_t(gateIdx) % gc;
    const DoubleRing to(*target->data), from(*gate->data);
    // Gate values a block at a time, unless the gate is the target: then each is
    // read after the zeros written before it.
    const uint32_t block = target->data == gate->data ? 1 : 4096;
    std::vector<double> g(block);
    const double zero = 0.0;
    for (int i0 = 0; i0 < n; i0 += int(block)) {
        const uint32_t m = std::min<uint32_t>(block, uint32_t(n - i0));
        from.read(gi, m, g.data());
        for (uint32_t k = 0; k < m; ++k) {
            if (g[k] < level) to.write(ti, 1, &zero);
            ti = wrapStep(ti, tc);
        }
        gi = uint32_t((uint64_t(gi) + m) % gc);
    }
}
