#include "imagecore/Kernels_WindowFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZchildimage.h"
#include "signal/KernelLoop.h"

// ---------------------------------------------------------------- CBoxSum

CBoxSum::CBoxSum(CZZimage* image, int32_t size)
    : m_bounds(0, 0, image->width(), image->height()), m_n(2 * (size / 2) + 1), m_half(m_n / 2),
      m_image(image) {
    if (m_n < 1) m_n = 1, m_half = 0;
}

void CBoxSum::allocring() {
    m_ring = std::make_unique<uint32_t[]>(size_t(m_n));
}

void CBoxSum::clip() {
    m_clipped = CRect(std::max(m_window.left, m_bounds.left), std::max(m_window.top, m_bounds.top),
                      std::min(m_window.right, m_bounds.right), std::min(m_window.bottom, m_bounds.bottom));
    m_count = m_clipped.IsRectEmpty() ? 0 : m_clipped.Width() * m_clipped.Height();
}

void CBoxSum::startrow(int32_t y) {
    m_window = CRect(-m_half, y - m_half, m_n - m_half, y - m_half + m_n);
    clip();
    m_column = m_image->row(m_clipped.top);
    m_sum = 0;
    m_position = 0;
    std::fill(m_ring.get(), m_ring.get() + m_n, 0u);
    for (int32_t x = m_clipped.left; x < m_clipped.right; ++x)
        addcolumn(x);
}

void CBoxSum::addcolumn(int32_t x) {
    uint32_t entering = 0;
    if (x + m_half < m_image->width()) {
        const int32_t stride = m_image->stride();
        const uint8_t* p = m_column;
        for (int32_t r = m_clipped.top; r < m_clipped.bottom; ++r, p += stride)
            entering += *p;
        ++m_column;
    }
    m_sum += entering - m_ring[size_t(m_position)];
    m_ring[size_t(m_position)] = entering;
    m_position = (m_position + 1) % m_n;
}

void CBoxSum::advance(int32_t x) {
    if (x <= 0) return;
    m_window.OffsetRect(1, 0);
    clip();
    addcolumn(x);
}

// ---------------------------------------------------------------- window filter

namespace {
// floor(x / d) as (x * m) >> k, exact for every x up to 255 * d: with m = ceil(2^k / d)
// the error x * (m * d - 2^k) stays below 2^k once 2^k >= 255 * d * d.
struct Divider {
    uint32_t m = 0;
    int32_t k = 0;
    bool usable = false;
};

Divider divider(uint32_t d) {
    Divider r;
    if (d == 0 || d >= (1u << 22)) return r; // m would not fit 32 bits
    const uint64_t bound = uint64_t(255) * d * d;
    while ((uint64_t(1) << r.k) < bound)
        ++r.k;
    r.m = uint32_t(((uint64_t(1) << r.k) + d - 1) / d);
    r.usable = true;
    return r;
}

VANTREL_KERNEL_LOOP void addBytes(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        sum[x] += p[x];
}
VANTREL_KERNEL_LOOP void subtractBytes(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        sum[x] -= p[x];
}

// Window sums s[x] from prefix sums of the column sums, and the filtered pixel for a
// count that is the same along the run; unsigned differences stay exact even when the
// prefix wraps.
VANTREL_KERNEL_LOOP void meanRun(uint8_t* __restrict dst, const uint32_t* hi, const uint32_t* lo, Divider div,
                                 int32_t len) {
    for (int32_t x = 0; x < len; ++x) {
        const uint32_t q = uint32_t((uint64_t(hi[x] - lo[x]) * div.m) >> div.k);
        dst[x] = uint8_t(q); // a mean of bytes is a byte
    }
}
VANTREL_KERNEL_LOOP void highpassRun(uint8_t* __restrict dst, const uint8_t* __restrict src,
                                     const uint32_t* hi, const uint32_t* lo, Divider div, int32_t len) {
    for (int32_t x = 0; x < len; ++x) {
        const uint32_t p = src[x];
        const int32_t q = int32_t((uint64_t(hi[x] - lo[x] - p) * div.m) >> div.k);
        const int32_t v = int32_t(p) - q + 128;
        dst[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}
} // namespace

// Separable running sums: one column sum per x kept across rows, so a pixel costs
// a few additions whatever the window size. Along a row the window sum is the
// difference of two prefix sums; where the window is not clipped the division by its
// constant count becomes a multiply.
void CZZimage::windowfilter(bool highpass, CZZimage* source, CRect rect, int32_t size) {
    if (source == nullptr || m_pixels == nullptr) return;
    CZZimage copyholder;
    if (source == this) {
        if (!copyholder.copy(this)) return;
        source = &copyholder;
    }
    if (size < 0) {
        highpass = false;
        size = -size;
    }
    auto target = childROI(rect);
    auto from = source->childROI(rect);
    const int32_t w = target->width(), h = target->height();
    if (size == 0 || size >= std::min(w, h)) return;
    if (from->width() < w || from->height() < h || !from->hasPixels()) return;
    const int32_t n = 2 * (size / 2) + 1, half = n / 2;
    // A 1x1 high-pass has no other pixel to compare with: the image is left as it is.
    if (highpass && n == 1) return;

    std::vector<uint32_t> colsum(static_cast<size_t>(w), 0), prefix(static_cast<size_t>(w) + 1, 0);
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r)
        addBytes(colsum.data(), from->row(r), w);
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            const int32_t in = y + half, out = y - half - 1;
            if (in < h) addBytes(colsum.data(), from->row(in), w);
            if (out >= 0) subtractBytes(colsum.data(), from->row(out), w);
        }
        uint32_t run = 0;
        for (int32_t x = 0; x < w; ++x)
            prefix[size_t(x) + 1] = run += colsum[size_t(x)];
        const int32_t rows = std::min(h - 1, y + half) - std::max(0, y - half) + 1;
        const uint8_t* src = from->row(y);
        uint8_t* dst = target->row(y);
        // Columns whose window lies inside the region, all with n columns.
        const int32_t x0 = half, x1 = w - half; // exclusive
        const Divider div = divider(uint32_t(n * rows - (highpass ? 1 : 0)));
        const bool fast = div.usable && x1 > x0;
        if (fast) {
            const uint32_t* hi = prefix.data() + x0 + half + 1;
            const uint32_t* lo = prefix.data() + x0 - half;
            if (highpass)
                highpassRun(dst + x0, src + x0, hi, lo, div, x1 - x0);
            else
                meanRun(dst + x0, hi, lo, div, x1 - x0);
        }
        for (int32_t x = 0; x < w; ++x) {
            if (fast && x == x0) x = x1;
            if (x >= w) break;
            const int32_t left = std::max(0, x - half), right = std::min(w - 1, x + half);
            const uint32_t sum = prefix[size_t(right) + 1] - prefix[size_t(left)];
            const int32_t count = (right - left + 1) * rows;
            const int32_t p = src[x];
            int32_t v;
            if (highpass)
                v = p - int32_t((sum - uint32_t(p)) / uint32_t(count - 1)) + 128;
            else
                v = int32_t(sum / uint32_t(count));
            dst[x] = clampByte(int64_t(v));
        }
    }
}

// ---------------------------------------------------------------- 3x3 custom filter

void CZZimage::customfilter(const int32_t weights[9], double factor, int32_t offset) {
    if (m_pixels == nullptr || m_width < 1 || m_height < 1) return;
    CZZimage copyimage;
    if (!copyimage.copy(this)) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* rows[3] = {copyimage.row(std::max(0, y - 1)), copyimage.row(y),
                                  copyimage.row(std::min(h - 1, y + 1))};
        uint8_t* dst = row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
            int64_t sum = 0;
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t j = 0; j < 3; ++j)
                    sum += int64_t(weights[3 * i + j]) * rows[i][xs[j]];
            dst[x] = truncClamp(double(sum) * factor + offset);
        }
    }
}

void CZZimage::laplacian() {
    static const int32_t weights[9] = {-1, -1, -1, -1, 4, -1, -1, -1, -1};
    customfilter(weights, 1.0, 0);
}

// ---------------------------------------------------------------- Gaussian blur

namespace {
// A sum's level as a byte, or as a float for the ring of the vertical pass. Truncating
// before clamping gives the same level as clamping first for every sum the blur makes
// (they stay within 0 ... 256), and it vectorises to a conversion and a saturating pack
// where a float clamp becomes compares and blends.
template <class Out> inline Out truncTo(float v) {
    return Out(std::clamp(int32_t(v), 0, 255));
}

// The blur sums run over whole rows, one tap at a time, so that they vectorise; every
// output still sees k[0]*f[i], then the tail term, then k[j]*(f[i+j] + f[i-j]) for
// j = 1, 2, ... in that order, which keeps the float result of the tap-by-tap rule.
VANTREL_KERNEL_LOOP void scaleRow(float* __restrict acc, const float* a, float k, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] = k * a[x];
}
VANTREL_KERNEL_LOOP void addScaledRow(float* __restrict acc, const float* a, float k, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] += k * a[x];
}
VANTREL_KERNEL_LOOP void addPairRow(float* __restrict acc, const float* a, const float* b, float k,
                                    int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        acc[x] += k * (a[x] + b[x]);
}
VANTREL_KERNEL_LOOP void bytesToFloats(float* __restrict f, const uint8_t* __restrict p, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        f[x] = p[x];
}
// Each sum truncated to its byte: into the image, or as a float into the ring of the
// vertical pass, which then sees exactly the bytes the horizontal pass would have written.
template <class Out>
VANTREL_KERNEL_LOOP void truncateRow(Out* __restrict p, const float* __restrict f, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        p[x] = truncTo<Out>(f[x]);
}

// One output of a line near its ends, by the same rule and order as blurOutput.
uint8_t blurSample(const float* f, int32_t i, int32_t L, const std::vector<float>& k,
                   const std::vector<float>& t) {
    const int32_t n = int32_t(k.size());
    float acc = k[0] * f[i];
    if (i < n)
        acc += t[size_t(i)] * f[0];
    else if (i >= L - n)
        acc += t[size_t(L - 1 - i)] * f[L - 1];
    for (int32_t j = 1; j < n; ++j) {
        if (i - j < 0)
            acc += k[size_t(j)] * f[i + j];
        else if (i + j >= L)
            acc += k[size_t(j)] * f[i - j];
        else
            acc += k[size_t(j)] * (f[i + j] + f[i - j]);
    }
    return truncTo<uint8_t>(acc);
}

// The same sum for outputs with every tap inside, all taps in one pass and straight to
// bytes; centre[x], plus[j][x] and minus[j][x] are the samples at offsets 0, +j and -j.
template <int N, class Out>
VANTREL_KERNEL_LOOP void blurInterior(Out* __restrict dst, const float* centre, const float* const* plus,
                                      const float* const* minus, const float* k, int32_t len) {
    const float* a[N];
    const float* b[N];
    float kk[N];
    for (int32_t j = 0; j < N; ++j)
        a[j] = plus[j], b[j] = minus[j], kk[j] = k[j];
    for (int32_t x = 0; x < len; ++x) {
        float acc = kk[0] * centre[x];
#pragma GCC unroll 16
        for (int32_t j = 1; j < N; ++j)
            acc += kk[j] * (a[j][x] + b[j][x]);
        dst[x] = truncTo<Out>(acc);
    }
}

// False when n has no one-pass version; the caller then sums tap by tap.
template <int N = 2, class Out>
bool blurInteriorFor(int32_t n, Out* dst, const float* centre, const float* const* plus,
                     const float* const* minus, const float* k, int32_t len) {
    if constexpr (N > 16)
        return false;
    else {
        if (n != N) return blurInteriorFor<N + 1>(n, dst, centre, plus, minus, k, len);
        blurInterior<N>(dst, centre, plus, minus, k, len);
        return true;
    }
}

// Two neighbouring output rows of the vertical pass at once, each summed as blurInterior
// does; they share all but two of their input lines, which halves the loads. lines[0 ...
// 2N) are the rows from N - 1 above the first output to N below it.
template <int N>
VANTREL_KERNEL_LOOP void blurInteriorPair(uint8_t* __restrict first, uint8_t* __restrict second,
                                          const float* const* lines, const float* k, int32_t len) {
    const float* l[2 * N];
    float kk[N];
    for (int32_t j = 0; j < 2 * N; ++j)
        l[j] = lines[j];
    for (int32_t j = 0; j < N; ++j)
        kk[j] = k[j];
    for (int32_t x = 0; x < len; ++x) {
        float a = kk[0] * l[N - 1][x];
        float b = kk[0] * l[N][x];
#pragma GCC unroll 16
        for (int32_t j = 1; j < N; ++j) {
            a += kk[j] * (l[N - 1 + j][x] + l[N - 1 - j][x]);
            b += kk[j] * (l[N + j][x] + l[N - j][x]);
        }
        first[x] = truncTo<uint8_t>(a);
        second[x] = truncTo<uint8_t>(b);
    }
}

template <int N = 2>
bool blurInteriorPairFor(int32_t n, uint8_t* first, uint8_t* second, const float* const* lines,
                         const float* k, int32_t len) {
    if constexpr (N > 16)
        return false;
    else {
        if (n != N) return blurInteriorPairFor<N + 1>(n, first, second, lines, k, len);
        blurInteriorPair<N>(first, second, lines, k, len);
        return true;
    }
}

// Output i of a line of length L (n <= i < L - n is the caller's) from the rows or
// samples that row(r) gives; taps beyond an end take the end's value through the tail
// weight t, which the terms missing on that side would otherwise carry.
template <class Row>
void blurOutput(float* acc, int32_t i, int32_t L, const std::vector<float>& k, const std::vector<float>& t,
                Row row, int32_t len) {
    const int32_t n = int32_t(k.size());
    scaleRow(acc, row(i), k[0], len);
    if (i < n)
        addScaledRow(acc, row(0), t[size_t(i)], len);
    else if (i >= L - n)
        addScaledRow(acc, row(L - 1), t[size_t(L - 1 - i)], len);
    for (int32_t j = 1; j < n; ++j) {
        // A missing term adds 0.0f to a non-negative sample, which leaves it as it is.
        if (i - j < 0)
            addScaledRow(acc, row(i + j), k[size_t(j)], len);
        else if (i + j >= L)
            addScaledRow(acc, row(i - j), k[size_t(j)], len);
        else
            addPairRow(acc, row(i + j), row(i - j), k[size_t(j)], len);
    }
}
} // namespace

void CZZimage::blur(float sigma) {
    if (m_pixels == nullptr || !(sigma > 0.0f)) return;
    const int32_t n = int32_t(std::ceil(3.0 * double(sigma)) + 1.0);
    std::vector<float> k(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        k[size_t(i)] = float(std::exp(-0.5 * i * i / (double(sigma) * sigma)));
    if (n > 3) {
        float kept = 0.0f;
        int32_t stop = n / 2;
        bool first = true;
        for (int32_t i = n - 1; i >= n / 2; --i) {
            const float r = std::sqrt(k[size_t(i)]) / float(n - i);
            if (first || r < kept) {
                kept = r;
                first = false;
            } else {
                stop = i;
                break;
            }
        }
        for (int32_t j = stop + 2; j < n; ++j)
            k[size_t(j)] = float((n - j) * (n - j)) * kept * kept;
    }
    float total = k[0];
    for (int32_t i = 1; i < n; ++i)
        total += 2.0f * k[size_t(i)];
    for (auto& v : k)
        v /= total;
    std::vector<float> t(static_cast<size_t>(n));
    float cum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        cum += k[size_t(i)];
        t[size_t(i)] = (k[0] + 1.0f) / 2.0f - cum;
    }
    const int32_t w = m_width, h = m_height;
    const bool rows = n < w / 2, columns = n < h / 2;
    // Row y blurred along itself into dst: the image's own row, or a line of the ring.
    std::vector<float> f(static_cast<size_t>(w)), out(static_cast<size_t>(w));
    std::vector<const float*> hplus(static_cast<size_t>(n)), hminus(static_cast<size_t>(n));
    const auto blurRow = [&](int32_t y, auto* dst) {
        bytesToFloats(f.data(), row(y), w);
        for (int32_t i = 0; i < n; ++i)
            dst[i] = blurSample(f.data(), i, w, k, t);
        for (int32_t i = w - n; i < w; ++i)
            dst[i] = blurSample(f.data(), i, w, k, t);
        // Interior samples all at once, as shifted copies of the line.
        for (int32_t j = 0; j < n; ++j)
            hplus[size_t(j)] = f.data() + n + j, hminus[size_t(j)] = f.data() + n - j;
        if (blurInteriorFor(n, dst + n, f.data() + n, hplus.data(), hminus.data(), k.data(), w - 2 * n))
            return;
        scaleRow(out.data() + n, f.data() + n, k[0], w - 2 * n);
        for (int32_t j = 1; j < n; ++j)
            addPairRow(out.data() + n, f.data() + n + j, f.data() + n - j, k[size_t(j)], w - 2 * n);
        truncateRow(dst + n, out.data() + n, w - 2 * n);
    };
    if (!columns) {
        if (rows)
            for (int32_t y = 0; y < h; ++y)
                blurRow(y, row(y));
        return;
    }
    // Whole rows at a time; a ring keeps the 2n rows around the output rows, blurred along
    // themselves when the rows are blurred, as they were before any output row overwrote
    // them: row r enters before rows r - n and r - n + 1 are written. The ring's lines lie a
    // little more than a row apart, so the lines one output reads do not share cache sets.
    const int32_t ringRows = 2 * n;
    const size_t lineFloats = size_t(w) + 16;
    std::vector<float> ring(size_t(ringRows) * lineFloats);
    std::vector<const float*> lines(static_cast<size_t>(ringRows)), plus(static_cast<size_t>(n)),
        minus(static_cast<size_t>(n));
    auto line = [&](int32_t r) { return ring.data() + size_t(r % ringRows) * lineFloats; };
    int32_t entered = 0;
    const auto enterTo = [&](int32_t last) {
        for (; entered <= last && entered < h; ++entered) {
            // The next row is fetched meanwhile: its first touch would stall the conversion.
            if (entered + 1 < h)
                for (int32_t x = 0; x < w; x += 64)
                    __builtin_prefetch(row(entered + 1) + x);
            if (rows)
                blurRow(entered, line(entered));
            else
                bytesToFloats(line(entered), row(entered), w);
        }
    };
    for (int32_t i = 0; i < h;) {
        if (i >= n && i + 1 < h - n) {
            enterTo(i + n);
            for (int32_t j = 0; j < ringRows; ++j)
                lines[size_t(j)] = line(i - n + 1 + j);
            if (blurInteriorPairFor(n, row(i), row(i + 1), lines.data(), k.data(), w)) {
                i += 2;
                continue;
            }
        }
        enterTo(i + n - 1);
        if (i >= n && i < h - n) {
            for (int32_t j = 0; j < n; ++j)
                plus[size_t(j)] = line(i + j), minus[size_t(j)] = line(i - j);
            if (blurInteriorFor(n, row(i), line(i), plus.data(), minus.data(), k.data(), w)) {
                ++i;
                continue;
            }
        }
        blurOutput(out.data(), i, h, k, t, line, w);
        truncateRow(row(i), out.data(), w);
        ++i;
    }
}

// ---------------------------------------------------------------- 2:1 reductions

void CZZimage::binfrom(const CZZimage* source) {
    if (source == nullptr || source == this) return;
    if (!setsize(source->width() / 2, source->height() / 2)) return;
    if (m_pixels == nullptr || !source->hasPixels()) return;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* a = source->row(2 * y);
        const uint8_t* b = source->row(2 * y + 1);
        uint8_t* d = row(y);
        for (int32_t x = 0; x < m_width; ++x)
            d[x] = uint8_t((a[2 * x] + b[2 * x]) / 2);
    }
}

void CZZimage::bin() {
    if (!m_buffer) return; // a view cannot replace its pixels
    const int32_t w2 = m_width / 2, h2 = m_height / 2;
    const int32_t stride = ((w2 + 3) / 4) * 4 * m_bpp;
    const size_t bytes = size_t(stride) * size_t(h2);
    std::unique_ptr<uint8_t[]> buffer;
    if (bytes > 0) {
        buffer.reset(new (std::nothrow) uint8_t[bytes]());
        if (!buffer) return;
    }
    for (int32_t y = 0; y < h2; ++y) {
        const uint8_t* a = row(2 * y);
        const uint8_t* b = row(2 * y + 1);
        uint8_t* d = buffer.get() + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < w2; ++x)
            d[x] = uint8_t(((a[2 * x] + b[2 * x]) * 2) / 4);
    }
    m_buffer = std::move(buffer);
    m_pixels = m_buffer.get();
    m_capacity = bytes;
    setSizeFields(w2, h2, stride, m_bpp);
}
