// The apex filter: a square integer kernel, normalised by the weights that fall inside
// the image.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Cores.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/KernelLoop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTREL_APEX_PAIRS 1
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTREL_APEX_PAIRS_AVX2 1
#endif

namespace {
// Kernel rows with the same weights share one row of summed image rows (a class), and
// the cells of one row with the same weight share one multiply. Integer sums do not
// depend on the order of the terms, so this gives the plain sum exactly.
struct ApexTap {
    int32_t weight;
    std::vector<int32_t> cols;
};

// Two neighbouring cells of one class's kernel row: the first weight at column col, the
// second at col + 1, packed as one 32-bit lane of 16-bit halves (the first in the low half).
struct PairTap {
    size_t offset; // of the cell at col in the class rows: class * row length + col
    int32_t weights;
};

// Outputs summed at a time by the 16-bit lanes: the AVX loop takes 64, the SSE2 one 16.
constexpr int32_t kPairBlock = 16;

struct ApexPlan {
    int32_t classes = 0;
    std::vector<int32_t> rowClass;          // kernel row -> its class, numbered in order
    std::vector<std::vector<ApexTap>> taps; // per class
    // The class rows' cells by pairs along the row, for the 16-bit lanes, where byPairs
    // says the kernel fits them; their rows of sums are pairRowLength long.
    bool byPairs = false;
    size_t pairRowLength = 0;
    std::vector<PairTap> pairs;
};

// narrow: the kernel's sums fit 32 bits.
ApexPlan planApex(int32_t n, const int32_t* kernel, int32_t width, bool narrow) {
    ApexPlan plan;
    plan.rowClass.resize(size_t(n));
    std::vector<int32_t> first, members;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t* k = kernel + size_t(i) * size_t(n);
        int32_t c = 0;
        while (c < plan.classes && !std::equal(k, k + n, kernel + size_t(first[size_t(c)]) * size_t(n)))
            ++c;
        plan.rowClass[size_t(i)] = c;
        if (c < plan.classes) {
            ++members[size_t(c)];
            continue;
        }
        ++plan.classes;
        first.push_back(i);
        members.push_back(1);
        auto& taps = plan.taps.emplace_back();
        for (int32_t j = 0; j < n; ++j) {
            if (k[j] == 0) continue;
            auto t =
                std::find_if(taps.begin(), taps.end(), [&](const ApexTap& a) { return a.weight == k[j]; });
            if (t == taps.end())
                taps.push_back({k[j], {j}});
            else
                t->cols.push_back(j);
        }
    }
#if defined(VANTREL_APEX_PAIRS)
    // A class of at most 128 image rows sums its pixels within 16 bits.
    const bool sixteen = std::all_of(kernel, kernel + size_t(n) * size_t(n),
                                     [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; });
    plan.byPairs = narrow && sixteen && *std::max_element(members.begin(), members.end()) <= 128;
    if (!plan.byPairs) return plan;
    // The outputs rounded up to whole blocks, and the kernel's columns beyond the last.
    plan.pairRowLength = size_t((width + kPairBlock - 1) / kPairBlock * kPairBlock) + size_t(n);
    for (int32_t c = 0; c < plan.classes; ++c) {
        const int32_t* k = kernel + size_t(first[size_t(c)]) * size_t(n);
        for (int32_t j = 0; j < n; j += 2) {
            const int32_t left = k[j], right = j + 1 < n ? k[j + 1] : 0;
            if (left == 0 && right == 0) continue;
            plan.pairs.push_back({size_t(c) * plan.pairRowLength + size_t(j),
                                  int32_t(uint32_t(uint16_t(left)) | (uint32_t(uint16_t(right)) << 16))});
        }
    }
#else
    (void)width, (void)narrow;
#endif
    return plan;
}

// acc[t] += weight * (sum of q[c + t] over the tap's columns); tmp is scratch of len.
template <class Acc>
VANTREL_KERNEL_LOOP void addTapRow(Acc* __restrict acc, const int32_t* q, const ApexTap& tap,
                                   Acc* __restrict tmp, int32_t len) {
    const Acc v = tap.weight;
    const int32_t* a = q + tap.cols[0];
    if (tap.cols.size() == 1) {
        for (int32_t t = 0; t < len; ++t)
            acc[t] += v * Acc(a[t]);
        return;
    }
    const int32_t* b = q + tap.cols[1];
    if (tap.cols.size() == 2) {
        for (int32_t t = 0; t < len; ++t)
            acc[t] += v * (Acc(a[t]) + Acc(b[t]));
        return;
    }
    for (int32_t t = 0; t < len; ++t)
        tmp[t] = Acc(a[t]) + Acc(b[t]);
    for (size_t c = 2; c < tap.cols.size(); ++c) {
        const int32_t* e = q + tap.cols[c];
        for (int32_t t = 0; t < len; ++t)
            tmp[t] += Acc(e[t]);
    }
    for (int32_t t = 0; t < len; ++t)
        acc[t] += v * tmp[t];
}

// q = a + b, or q += a + b: two image rows at a time, which halves the passes over q. One
// body for both widths of q, inlined into each so that each is a kernel loop of its own.
template <class Q>
inline void addRowPair(Q* __restrict q, const uint8_t* __restrict a, const uint8_t* __restrict b, bool first,
                       int32_t len) {
    if (first)
        for (int32_t t = 0; t < len; ++t)
            q[t] = Q(a[t] + b[t]);
    else
        for (int32_t t = 0; t < len; ++t)
            q[t] = Q(q[t] + a[t] + b[t]);
}
VANTREL_KERNEL_LOOP void sumIntoRow(int32_t* q, const uint8_t* a, const uint8_t* b, bool first, int32_t len) {
    addRowPair(q, a, b, first, len);
}
VANTREL_KERNEL_LOOP void sumIntoRow(int16_t* q, const uint8_t* a, const uint8_t* b, bool first, int32_t len) {
    addRowPair(q, a, b, first, len);
}

// dst = acc * scale + offset, truncated and held to 0..255 as truncClamp does.
VANTREL_KERNEL_LOOP void scaleToBytes(uint8_t* __restrict dst, const int32_t* __restrict acc, double scale,
                                      double offset, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        dst[x] = uint8_t(int32_t(std::min(std::max(double(acc[x]) * scale + offset, 0.0), 255.0)));
}

#if defined(VANTREL_APEX_PAIRS)
// acc[x] = sum over taps of w0 * rows[offset + x] + w1 * rows[offset + x + 1] for x from x0
// up to len, a multiple of kPairBlock; the rows carry zeros for the columns read beyond the
// image's. pmaddwd makes both products of a pair and their sum at once, exactly: the row
// sums and the weights are 16-bit numbers, the sums fit 32 bits. Its lanes pair the 16-bit
// cells 2m and 2m + 1, so a load from the tap's column serves the even outputs and one from
// the next column the odd ones; no lane is moved until the outputs are stored.
void pairSumsSse2(int32_t* acc, const int16_t* rows, const PairTap* taps, size_t count, int32_t x0,
                  int32_t len) {
    const __m128i zero = _mm_setzero_si128();
    const auto at = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (int32_t x = x0; x < len; x += 16) {
        __m128i e0 = zero, o0 = zero, e1 = zero, o1 = zero;
        for (size_t t = 0; t < count; ++t) {
            const int16_t* q = rows + taps[t].offset + x;
            const __m128i w = _mm_set1_epi32(taps[t].weights);
            e0 = _mm_add_epi32(e0, _mm_madd_epi16(at(q), w));
            o0 = _mm_add_epi32(o0, _mm_madd_epi16(at(q + 1), w));
            e1 = _mm_add_epi32(e1, _mm_madd_epi16(at(q + 8), w));
            o1 = _mm_add_epi32(o1, _mm_madd_epi16(at(q + 9), w));
        }
        auto* out = reinterpret_cast<__m128i*>(acc + x);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(e0, o0));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(e0, o0));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(e1, o1));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(e1, o1));
    }
}
#endif

#if defined(VANTREL_APEX_PAIRS_AVX2)
// The same in AVX registers from x = 0, 64 outputs at a time, so that each tap's offset and
// weights serve eight accumulators; the first output not done is returned. Unpacking works
// within each 16-byte half: the low unpack of a pair of accumulators gives outputs x..x+3
// and x+8..x+11, the high one x+4..x+7 and x+12..x+15.
__attribute__((target("avx2"))) int32_t pairSumsAvx2(int32_t* acc, const int16_t* rows, const PairTap* taps,
                                                     size_t count, int32_t len) {
    const __m256i zero = _mm256_setzero_si256();
    const auto at = [](const int16_t* p) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    int32_t x = 0;
    for (; x + 64 <= len; x += 64) {
        __m256i a[8];
        for (auto& v : a)
            v = zero;
        for (size_t t = 0; t < count; ++t) {
            const int16_t* q = rows + taps[t].offset + x;
            const __m256i w = _mm256_set1_epi32(taps[t].weights);
            for (int k = 0; k < 4; ++k) {
                a[2 * k] = _mm256_add_epi32(a[2 * k], _mm256_madd_epi16(at(q + 16 * k), w));
                a[2 * k + 1] = _mm256_add_epi32(a[2 * k + 1], _mm256_madd_epi16(at(q + 16 * k + 1), w));
            }
        }
        auto* out = reinterpret_cast<__m256i*>(acc + x);
        for (int k = 0; k < 4; ++k) {
            const __m256i lo = _mm256_unpacklo_epi32(a[2 * k], a[2 * k + 1]);
            const __m256i hi = _mm256_unpackhi_epi32(a[2 * k], a[2 * k + 1]);
            _mm256_storeu_si256(out + 2 * k, _mm256_permute2x128_si256(lo, hi, 0x20));
            _mm256_storeu_si256(out + 2 * k + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
        }
    }
    return x;
}
#endif
#if defined(VANTREL_APEX_PAIRS_AVX2)
constexpr bool kApexHasAvx2 = true;
#else
constexpr bool kApexHasAvx2 = false;
#endif
// Known to the kernel registry, so the check that every kernel runs its AVX2 copy covers it.
[[maybe_unused]] const bool apexRegistered = RegisterKernel("apex filter", kApexHasAvx2);

#if defined(VANTREL_APEX_PAIRS)
void pairSums(int32_t* acc, const int16_t* rows, const PairTap* taps, size_t count, int32_t len) {
    int32_t x = 0;
#if defined(VANTREL_APEX_PAIRS_AVX2)
    if (KernelTakesAvx2(true)) x = pairSumsAvx2(acc, rows, taps, count, len);
#endif
    pairSumsSse2(acc, rows, taps, count, x, len);
}
#endif

// One row of summed image rows per class of equal kernel rows, for one output row at a
// time; a class none of whose rows lies inside the image sums nothing.
template <class Q> class ClassRows {
public:
    // length: at least the padded rows' width.
    ClassRows(const ApexPlan& plan, size_t length)
        : m_plan(plan), m_length(length), m_q(size_t(plan.classes) * length, 0), m_zeros(length, 0),
          m_pending(size_t(plan.classes)), m_first(size_t(plan.classes)) {}
    // Kernel rows i0 ... i1 - 1 lie over the image, kernel row i over padded row top + i.
    void fold(const uint8_t* padded, int32_t pw, int32_t top, int32_t i0, int32_t i1) {
        std::fill(m_pending.begin(), m_pending.end(), nullptr);
        std::fill(m_first.begin(), m_first.end(), 1);
        const auto add = [&](int32_t c, const uint8_t* a, const uint8_t* b) {
            sumIntoRow(row(c), a, b, m_first[size_t(c)], pw);
            m_first[size_t(c)] = 0;
        };
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t c = m_plan.rowClass[size_t(i)];
            const uint8_t* p = padded + size_t(top + i) * size_t(pw);
            const uint8_t*& pending = m_pending[size_t(c)];
            if (pending == nullptr) {
                pending = p;
                continue;
            }
            add(c, pending, p);
            pending = nullptr;
        }
        for (int32_t c = 0; c < m_plan.classes; ++c) {
            if (m_pending[size_t(c)] != nullptr) add(c, m_pending[size_t(c)], m_zeros.data());
            if (m_first[size_t(c)]) std::fill_n(row(c), pw, Q(0));
        }
    }
    Q* row(int32_t c) { return m_q.data() + size_t(c) * m_length; }

private:
    const ApexPlan& m_plan;
    size_t m_length;
    std::vector<Q> m_q;
    std::vector<uint8_t> m_zeros;
    std::vector<const uint8_t*> m_pending; // a row of the class waiting for a second
    std::vector<char> m_first;             // nothing summed into the class yet
};

// The sums of one output row by the plan's taps, in Acc.
template <class Acc> class TapSums {
public:
    TapSums(const ApexPlan& plan, int32_t n, int32_t w)
        : m_plan(plan), m_w(w), m_rows(plan, size_t(w + n - 1)), m_acc(size_t(w)), m_tmp(size_t(w)) {}
    const Acc* sums(const uint8_t* padded, int32_t pw, int32_t top, int32_t i0, int32_t i1) {
        m_rows.fold(padded, pw, top, i0, i1);
        std::fill(m_acc.begin(), m_acc.end(), 0);
        // In blocks of columns, so that the rows summed stay in the first-level cache.
        constexpr int32_t block = 512;
        for (int32_t x0 = 0; x0 < m_w; x0 += block) {
            const int32_t len = std::min(block, m_w - x0);
            for (int32_t c = 0; c < m_plan.classes; ++c)
                for (const ApexTap& tap : m_plan.taps[size_t(c)])
                    addTapRow(m_acc.data() + x0, m_rows.row(c) + x0, tap, m_tmp.data(), len);
        }
        return m_acc.data();
    }

private:
    const ApexPlan& m_plan;
    int32_t m_w;
    ClassRows<int32_t> m_rows;
    std::vector<Acc> m_acc, m_tmp;
};

#if defined(VANTREL_APEX_PAIRS)
// The sums of one output row by pairs of cells in 16-bit lanes.
class PairSums {
public:
    PairSums(const ApexPlan& plan, int32_t w)
        : m_plan(plan), m_len((w + kPairBlock - 1) / kPairBlock * kPairBlock),
          m_rows(plan, plan.pairRowLength), m_acc(size_t(m_len)) {}
    const int32_t* sums(const uint8_t* padded, int32_t pw, int32_t top, int32_t i0, int32_t i1) {
        m_rows.fold(padded, pw, top, i0, i1);
        pairSums(m_acc.data(), m_rows.row(0), m_plan.pairs.data(), m_plan.pairs.size(), m_len);
        return m_acc.data();
    }

private:
    const ApexPlan& m_plan;
    int32_t m_len;
    ClassRows<int16_t> m_rows;
    std::vector<int32_t> m_acc;
};
#endif

// The weights of kernel rows i0 ... i1 - 1 summed by column, and their prefix sums: the
// weight sum of an output whose kernel rows are those and whose columns are j0 ... j1 - 1
// is prefix[j1] - prefix[j0].
class InsideWeights {
public:
    InsideWeights(int32_t n, const int32_t* kernel)
        : m_n(n), m_kernel(kernel), m_colw(size_t(n)), m_prefix(size_t(n) + 1) {}
    const std::vector<int64_t>& forRows(int32_t i0, int32_t i1) {
        if (i0 == m_i0 && i1 == m_i1) return m_prefix;
        std::fill(m_colw.begin(), m_colw.end(), 0);
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = 0; j < m_n; ++j)
                m_colw[size_t(j)] += m_kernel[size_t(i) * size_t(m_n) + size_t(j)];
        for (int32_t j = 0; j < m_n; ++j)
            m_prefix[size_t(j) + 1] = m_prefix[size_t(j)] + m_colw[size_t(j)];
        m_i0 = i0, m_i1 = i1;
        return m_prefix;
    }

private:
    int32_t m_n;
    const int32_t* m_kernel;
    std::vector<int64_t> m_colw, m_prefix;
    int32_t m_i0 = -1, m_i1 = -1;
};

// One output row from its sums: each pixel normalised by the weights of the kernel part
// inside the image.
template <class Acc>
void writeRow(uint8_t* dst, const Acc* acc, const std::vector<int64_t>& prefix, int32_t n, int32_t w,
              double factor, int32_t offset) {
    const int32_t half = n / 2;
    int64_t lastW = 0;
    double scale = 0.0;
    // Columns whose kernel lies inside share one weight sum.
    int32_t in0 = half, in1 = w - n + half + 1;
    if constexpr (sizeof(Acc) == 4) {
        const double inner = prefix[size_t(n)] == 0 ? 0.0 : factor / double(prefix[size_t(n)]);
        // A scale that is not finite can make a NaN, which only truncClamp handles.
        if (in1 > in0 && prefix[size_t(n)] != 0 && std::isfinite(inner))
            scaleToBytes(dst + in0, acc + in0, inner, offset, in1 - in0);
        else
            in0 = in1 = w;
    } else
        in0 = in1 = w;
    for (int32_t x = 0; x < w; ++x) {
        if (x == in0) x = in1;
        if (x >= w) break;
        const int32_t j0 = std::max(0, half - x), j1 = std::min(n, w - x + half);
        const int64_t wsum = prefix[size_t(j1)] - prefix[size_t(j0)];
        if (wsum == 0) {
            dst[x] = 0;
            continue;
        }
        if (wsum != lastW) lastW = wsum, scale = factor / double(wsum);
        dst[x] = truncClamp(double(acc[size_t(x)]) * scale + offset);
    }
}

// Output rows yBegin ... yEnd - 1: the image copy carries half columns of zeros on each
// side, so cells off the left or right edge add nothing to the sum, and the kernel rows
// off the top or bottom are left out; the weights inside come from column prefix sums.
template <class Sums>
void apexRows(CZZimage& image, int32_t n, const int32_t* kernel, Sums sums, const uint8_t* padded,
              double factor, int32_t offset, int32_t yBegin, int32_t yEnd) {
    const int32_t w = image.width(), h = image.height(), half = n / 2, pw = w + n - 1;
    InsideWeights inside(n, kernel);
    for (int32_t y = yBegin; y < yEnd; ++y) {
        const int32_t i0 = std::max(0, half - y), i1 = std::min(n, h - y + half);
        writeRow(image.row(y), sums.sums(padded, pw, y - half, i0, i1), inside.forRows(i0, i1), n, w, factor,
                 offset);
    }
}
} // namespace

void CZZimage::apexfilter(int32_t n, const int32_t* kernel, double factor, int32_t offset) {
    if (m_pixels == nullptr || kernel == nullptr || n < 1) return;
    const int32_t w = m_width, h = m_height, half = n / 2;
    if (w < n || h < n) return;
    // The one copy of the image, with zero margins left and right.
    const int32_t pw = w + n - 1;
    // Left unset where the rows are copied: a camera frame's worth of zeros would cost as
    // much as the copy.
    const std::unique_ptr<uint8_t[]> padded(new uint8_t[size_t(pw) * size_t(h)]);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = padded.get() + size_t(y) * size_t(pw);
        std::fill_n(p, half, uint8_t(0));
        std::copy(row(y), row(y) + w, p + half);
        std::fill_n(p + half + w, pw - half - w, uint8_t(0));
    }
    int64_t wabs = 0;
    for (int32_t i = 0; i < n * n; ++i)
        wabs += std::abs(int64_t(kernel[i]));
    // No partial sum exceeds the weights' absolute sum times 255, so 32 bits hold it when that does.
    const bool narrow = wabs * 255 < int64_t(INT32_MAX);
    const ApexPlan plan = planApex(n, kernel, w, narrow);
    auto rows = [&](int32_t y0, int32_t y1) {
#if defined(VANTREL_APEX_PAIRS)
        if (plan.byPairs)
            return apexRows(*this, n, kernel, PairSums(plan, w), padded.get(), factor, offset, y0, y1);
#endif
        if (narrow)
            apexRows(*this, n, kernel, TapSums<int32_t>(plan, n, w), padded.get(), factor, offset, y0, y1);
        else
            apexRows(*this, n, kernel, TapSums<int64_t>(plan, n, w), padded.get(), factor, offset, y0, y1);
    };
    // A large kernel on a camera frame is the longest step of capillary finding: its rows
    // are independent (each reads only the padded copy), so bands of them run side by side.
    // The sums are exact integers, so the result does not depend on the split.
    const int64_t work = int64_t(w) * h * n * n;
    const int32_t cores = UsableCores();
    const int32_t bands = work < (int64_t(1) << 26) ? 1 : std::min({cores, int32_t(8), h / 64});
    RunBandsSideBySide(bands, [&](int32_t b, bool) {
        rows(int32_t(int64_t(h) * b / bands), int32_t(int64_t(h) * (b + 1) / bands));
        return true;
    });
}
