/*
 * Neighbourhood filters on byte images: a running box sum over a ring of column sums, a mean or
 * high-pass window filter, a 3x3 and an n x n weighted kernel, a separable Gaussian blur, and two
 * 2:1 reductions. Filters that read neighbours work from a copy or a line buffer, so pixels
 * already written never feed later ones. Results are clamped to 0..255 and truncated, not rounded.
 */
#include "image/Kernels_WindowFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/ZZchildimage.h"

namespace {
uint8_t clampByte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Truncates toward zero after clamping in double, so huge products cannot overflow the cast.
uint8_t clampByte(double v) {
    // NaN fails the comparison and gives 0, like every value not above zero. 12.9 gives 12.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint8_t(int32_t(v));
}
} // namespace

// ---------------------------------------------------------------- CBoxSum

CBoxSum::CBoxSum(CZZimage* image, int32_t size)
    : m_bounds(0, 0, image->width(), image->height()), m_n(2 * (size / 2) + 1), m_half(m_n / 2),
      m_image(image) {
    // The window size is made odd: 4 gives 5, with half 2. A negative size can give m_n below 1;
    // for example, -3 gives 2*(-1)+1 = -1, so the window falls back to one pixel.
    if (m_n < 1) m_n = 1, m_half = 0;
}

// Holds one sum per window column. It must exist before startrow, which clears and fills it.
void CBoxSum::allocring() { m_ring = std::make_unique<uint32_t[]>(size_t(m_n)); }

void CBoxSum::clip() {
    m_clipped = CRect(std::max(m_window.left, m_bounds.left), std::max(m_window.top, m_bounds.top),
                      std::min(m_window.right, m_bounds.right), std::min(m_window.bottom, m_bounds.bottom));
    // Counts the window pixels that lie on the image. Example: half 2 at x 0 gives window columns
    // -2..2, clipped to 0..2, so three columns.
    m_count = m_clipped.IsRectEmpty() ? 0 : m_clipped.Width() * m_clipped.Height();
}

void CBoxSum::startrow(int32_t y) {
    m_window = CRect(-m_half, y - m_half, m_n - m_half, y - m_half + m_n);
    clip();
    // m_column walks along the top clipped row. addcolumn reads down from it and moves it one
    // column right each time a column enters.
    m_column = m_image->row(m_clipped.top);
    m_sum = 0;
    m_position = 0;
    std::fill(m_ring.get(), m_ring.get() + m_n, 0u);
    for (int32_t x = m_clipped.left; x < m_clipped.right; ++x) addcolumn(x);
}

void CBoxSum::addcolumn(int32_t x) {
    uint32_t entering = 0;
    if (x + m_half < m_image->width()) {
        const int32_t stride = m_image->stride();
        const uint8_t* p = m_column;
        for (int32_t r = m_clipped.top; r < m_clipped.bottom; ++r, p += stride) entering += *p;
        ++m_column;
    }
    // The ring slot at m_position holds the leaving column. Unsigned wraparound in the subtraction
    // still leaves the exact sum. Past the right edge a zero column enters, so the sum shrinks as
    // the window slides off the image.
    m_sum += entering - m_ring[size_t(m_position)];
    m_ring[size_t(m_position)] = entering;
    m_position = (m_position + 1) % m_n;
}

void CBoxSum::advance(int32_t x) {
    // x 0 is the position startrow sets up, so nothing is added here.
    if (x <= 0) return;
    m_window.OffsetRect(1, 0);
    clip();
    addcolumn(x);
}

// ---------------------------------------------------------------- window filter

// Separable running sums: one column sum per x kept across rows, so a pixel costs
// two additions and two subtractions whatever the window size.
void CZZimage::windowfilter(bool highpass, CZZimage* source, CRect rect, int32_t size) {
    if (source == nullptr || m_pixels == nullptr) return;
    CZZimage copyholder;
    // In-place filtering would read pixels it has already overwritten, so the source becomes a
    // private copy.
    if (source == this) {
        if (!copyholder.copy(this)) return;
        source = &copyholder;
    }
    // A negative size asks for the low-pass filter whatever highpass says, with the size made
    // positive.
    if (size < 0) {
        highpass = false;
        size = -size;
    }
    auto target = childROI(rect);
    auto from = source->childROI(rect);
    const int32_t w = target->width(), h = target->height();
    // A zero size, or a window not smaller than the region's shorter side, leaves the target
    // unchanged. So does a source region smaller than the target's.
    if (size == 0 || size >= std::min(w, h)) return;
    if (from->width() < w || from->height() < h || !from->hasPixels()) return;
    const int32_t n = 2 * (size / 2) + 1, half = n / 2;
    // A 1x1 high-pass has no other pixel to compare with: the image is left as it is.
    if (highpass && n == 1) return;

    std::vector<uint32_t> colsum(size_t(w), 0);
    // Column sums start over rows 0..half, which is the clipped window of row 0.
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r) {
        const uint8_t* s = from->row(r);
        for (int32_t x = 0; x < w; ++x) colsum[size_t(x)] += s[x];
    }
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            // Row y+half enters and row y-half-1 leaves, each only if inside the region, so edge
            // windows simply hold fewer rows.
            const int32_t in = y + half, out = y - half - 1;
            if (in < h) {
                const uint8_t* s = from->row(in);
                for (int32_t x = 0; x < w; ++x) colsum[size_t(x)] += s[x];
            }
            if (out >= 0) {
                const uint8_t* s = from->row(out);
                for (int32_t x = 0; x < w; ++x) colsum[size_t(x)] -= s[x];
            }
        }
        // Rows covered by the clipped window. Together with cols this gives the true pixel count,
        // so edges are averaged, not darkened.
        const int32_t rows = std::min(h - 1, y + half) - std::max(0, y - half) + 1;
        const uint8_t* src = from->row(y);
        uint8_t* dst = target->row(y);
        uint32_t sum = 0;
        for (int32_t x = 0; x <= std::min(w - 1, half); ++x) sum += colsum[size_t(x)];
        for (int32_t x = 0; x < w; ++x) {
            if (x > 0) {
                if (x + half < w) sum += colsum[size_t(x + half)];
                if (x - half - 1 >= 0) sum -= colsum[size_t(x - half - 1)];
            }
            const int32_t cols = std::min(w - 1, x + half) - std::max(0, x - half) + 1;
            const int32_t count = cols * rows;
            const int32_t p = src[x];
            int32_t v;
            // High-pass is the pixel minus the mean of the other pixels in its window, centred on
            // 128; n is at least 3 here, so count - 1 is at least 3. Example 3x3: a pixel of 100
            // with eight neighbours of 90 gives sum 820 and (820-100)/8 = 90, so the result is
            // 138. Low-pass gives 820/9 = 91, truncated.
            if (highpass) v = p - (int32_t(sum) - p) / (count - 1) + 128;
            else v = int32_t(sum / uint32_t(count));
            dst[x] = clampByte(int64_t(v));
        }
    }
}

// ---------------------------------------------------------------- 3x3 custom filter

void CZZimage::customfilter(const int32_t weights[9], double factor, int32_t offset) {
    // Weights run row by row over the 3x3 neighbourhood. Edge pixels reuse the nearest row and
    // column, so every pixel gets nine terms. The sum is scaled by factor, offset is added, and
    // the result is clamped.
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
                for (int32_t j = 0; j < 3; ++j) sum += int64_t(weights[3 * i + j]) * rows[i][xs[j]];
            dst[x] = clampByte(double(sum) * factor + offset);
        }
    }
}

void CZZimage::laplacian() {
    // The weights total -4, so a flat area of 100 gives 4*100 - 8*100 = -400, clamped to 0.
    static const int32_t weights[9] = {-1, -1, -1, -1, 4, -1, -1, -1, -1};
    customfilter(weights, 1.0, 0);
}

// ---------------------------------------------------------------- apex filter

namespace {
// The apex filter's inner loop; vectorised even when the build does not vectorise elsewhere.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
void addScaledRow(int32_t* __restrict acc, const uint8_t* __restrict p, int32_t k, int32_t len) {
    // __restrict tells the compiler that acc and p do not overlap, which lets the loop vectorise.
    for (int32_t t = 0; t < len; ++t) acc[t] += k * int32_t(p[t]);
}
} // namespace

// Applies an n x n kernel stored row by row and centred at n/2. The result is divided by the
// weight total, or near the edges by the weights over the image, then scaled by factor with offset
// added.
void CZZimage::apexfilter(int32_t n, const int32_t* kernel, double factor, int32_t offset) {
    if (m_pixels == nullptr || kernel == nullptr || n < 1) return;
    const int32_t w = m_width, h = m_height, half = n / 2;
    if (w < n || h < n) return;
    CZZimage copyimage;
    if (!copyimage.copy(this)) return;
    int64_t wall = 0, wabs = 0;
    for (int32_t i = 0; i < n * n; ++i) wall += kernel[i], wabs += std::abs(int64_t(kernel[i]));
    // Interior pixels by whole shifted rows, which vectorises; only when 32-bit sums cannot overflow.
    const bool rowsum = wabs * 255 < int64_t(INT32_MAX) && wall != 0;
    // These are the columns where the whole kernel lies on the image. Example with n 5 and w 10:
    // half 2, x0 2 and x1 7, and column 7 covers 5..9.
    const int32_t x0 = half, x1 = w - n + half; // interior columns, inclusive
    std::vector<int32_t> acc(rowsum ? size_t(std::max(0, x1 - x0 + 1)) : 0);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dst = row(y);
        const bool yinside = y >= half && y + n - half <= h;
        const bool fast = rowsum && yinside && x1 >= x0;
        if (fast) {
            std::fill(acc.begin(), acc.end(), 0);
            const int32_t len = x1 - x0 + 1;
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* src = copyimage.row(y - half + i);
                for (int32_t j = 0; j < n; ++j) {
                    const int32_t k = kernel[size_t(i) * size_t(n) + size_t(j)];
                    // acc[t] is column x0 + t. Since x0 equals half, its cell j lies at column t +
                    // j, so each kernel cell adds one shifted row.
                    addScaledRow(acc.data(), src + j, k, len); // column x0 - half + j for acc[0]
                }
            }
            const double scale = factor / double(wall);
            for (int32_t t = 0; t < len; ++t) dst[x0 + t] = clampByte(double(acc[size_t(t)]) * scale + offset);
        }
        for (int32_t x = 0; x < w; ++x) {
            const bool inside = yinside && x >= half && x + n - half <= w;
            if (fast && inside) continue;
            // Only the kernel cells over the image take part, and only their weights normalise.
            const int32_t i0 = std::max(0, half - y), i1 = std::min(n, h - y + half);
            const int32_t j0 = std::max(0, half - x), j1 = std::min(n, w - x + half);
            int64_t s = 0, wsum = 0;
            for (int32_t i = i0; i < i1; ++i) {
                const int32_t* k = kernel + size_t(i) * size_t(n);
                const uint8_t* p = copyimage.row(y - half + i) + (x - half);
                int64_t rs = 0, rw = 0;
                for (int32_t j = j0; j < j1; ++j) {
                    rs += int64_t(k[j]) * p[j];
                    rw += k[j];
                }
                s += rs;
                wsum += rw;
            }
            if (inside) wsum = wall;
            // Weights over the image that sum to zero give 0 rather than a division by zero.
            if (wsum == 0) {
                dst[x] = 0;
                continue;
            }
            dst[x] = clampByte(double(s) * (factor / double(wsum)) + offset);
        }
    }
}

// ---------------------------------------------------------------- Gaussian blur

namespace {
// f and out hold the line at the given element step, so a strip of columns can be
// filtered in place of one gathered column at a time.
void blurLine(const float* f, int32_t L, int32_t step, const std::vector<float>& k, const std::vector<float>& t,
              float* out) {
    // Convolves one line with the symmetric kernel k, where k[0] is the centre and k[j] applies at
    // ±j. Taps falling off an end are summed in t and applied to the end pixel, as if that pixel
    // repeated. The caller keeps n below L/2, so no window reaches both ends.
    const int32_t n = int32_t(k.size());
    auto F = [&](int32_t i) { return f[int64_t(i) * step]; };
    for (int32_t i = 0; i < L; ++i) {
        float acc = k[0] * F(i);
        if (i < n) {
            // At position i, taps j > i fall off the left end, and their total is t[i]. Example
            // with n 3 at i 0: taps 1 and 2 both fall off, and t[0] = k[1] + k[2].
            acc += t[size_t(i)] * F(0);
            for (int32_t j = 1; j < n; ++j) acc += k[size_t(j)] * (F(i + j) + (i - j >= 0 ? F(i - j) : 0.0f));
        } else if (i < L - n) {
            for (int32_t j = 1; j < n; ++j) acc += k[size_t(j)] * (F(i + j) + F(i - j));
        } else {
            // This mirrors the start: taps beyond L-1 total t[L-1-i].
            acc += t[size_t(L - 1 - i)] * F(L - 1);
            for (int32_t j = 1; j < n; ++j) acc += k[size_t(j)] * ((i + j < L ? F(i + j) : 0.0f) + F(i - j));
        }
        out[int64_t(i) * step] = acc;
    }
}
uint8_t truncByte(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(int32_t(v)); }
} // namespace

void CZZimage::blur(float sigma) {
    if (m_pixels == nullptr || !(sigma > 0.0f)) return;
    // Taps run from the centre out to 3 sigma: sigma 1 gives n 4, and sigma 2.5 gives ceil(7.5)+1
    // = 9.
    const int32_t n = int32_t(std::ceil(3.0 * double(sigma)) + 1.0);
    std::vector<float> k(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) k[size_t(i)] = float(std::exp(-0.5 * i * i / (double(sigma) * sigma)));
    // Longer kernels get a reshaped tail. Scanning from the last tap inward, kept is the smallest
    // sqrt(k[i])/(n-i) seen while that ratio keeps falling. Taps from stop+2 on become (n-j)^2 *
    // kept^2, which falls to zero at j = n.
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
        for (int32_t j = stop + 2; j < n; ++j) k[size_t(j)] = float((n - j) * (n - j)) * kept * kept;
    }
    // The kernel is normalised over both sides, so k[0] + 2*(k[1]+...+k[n-1]) = 1.
    float total = k[0];
    for (int32_t i = 1; i < n; ++i) total += 2.0f * k[size_t(i)];
    for (auto& v : k) v /= total;
    std::vector<float> t(static_cast<size_t>(n));
    float cum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        cum += k[size_t(i)];
        // Since the total is 1, (k[0]+1)/2 equals k[0] plus one side's taps. So t[i] is the sum of
        // the taps beyond i, the weight lost past a line end at distance i.
        t[size_t(i)] = (k[0] + 1.0f) / 2.0f - cum;
    }
    const int32_t w = m_width, h = m_height;
    std::vector<float> f(size_t(std::max(w, h))), out(size_t(std::max(w, h)));
    // Each pass runs only when the kernel is shorter than half the line, so a narrow image is not
    // blurred in that direction. The row pass writes truncated bytes back, and the column pass
    // then reads those.
    if (n < w / 2) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* p = row(y);
            for (int32_t x = 0; x < w; ++x) f[size_t(x)] = p[x];
            blurLine(f.data(), w, 1, k, t, out.data());
            for (int32_t x = 0; x < w; ++x) p[x] = truncByte(out[size_t(x)]);
        }
    }
    if (n < h / 2) {
        // Columns in strips: gathering a strip row by row reads the image along its rows.
        constexpr int32_t strip = 16;
        // Each strip holds 16 columns interleaved row by row, and each column is filtered with
        // element step 16.
        std::vector<float> fs(size_t(h) * strip), os(size_t(h) * strip);
        for (int32_t x0 = 0; x0 < w; x0 += strip) {
            const int32_t cols = std::min(strip, w - x0);
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* p = row(y) + x0;
                for (int32_t c = 0; c < cols; ++c) fs[size_t(y) * strip + size_t(c)] = p[c];
            }
            for (int32_t c = 0; c < cols; ++c) blurLine(fs.data() + c, h, strip, k, t, os.data() + c);
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* p = row(y) + x0;
                for (int32_t c = 0; c < cols; ++c) p[c] = truncByte(os[size_t(y) * strip + size_t(c)]);
            }
        }
    }
}

// ---------------------------------------------------------------- 2:1 reductions

void CZZimage::binfrom(const CZZimage* source) {
    // This image is resized before source is read, so the two must differ.
    if (source == nullptr || source == this) return;
    // An odd width or height drops its last column or row.
    if (!setsize(source->width() / 2, source->height() / 2)) return;
    if (m_pixels == nullptr || !source->hasPixels()) return;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* a = source->row(2 * y);
        const uint8_t* b = source->row(2 * y + 1);
        uint8_t* d = row(y);
        // Each output averages the vertical pair in the left column of its 2x2 block, truncated,
        // so 10 and 13 give 11. The right column is not read.
        for (int32_t x = 0; x < m_width; ++x) d[x] = uint8_t((a[2 * x] + b[2 * x]) / 2);
    }
}

void CZZimage::bin() {
    if (!m_buffer) return; // a view cannot replace its pixels
    const int32_t w2 = m_width / 2, h2 = m_height / 2;
    // The row stride rounds the new width up to a multiple of four, times m_bpp: width 5 gives
    // 8*m_bpp.
    const int32_t stride = ((w2 + 3) / 4) * 4 * m_bpp;
    const size_t bytes = size_t(stride) * size_t(h2);
    std::unique_ptr<uint8_t[]> buffer;
    if (bytes > 0) {
        // The buffer is zero-filled, so stride padding is defined. If allocation fails, the image
        // is left as it was.
        buffer.reset(new (std::nothrow) uint8_t[bytes]());
        if (!buffer) return;
    }
    // The reduced image is built completely before the swap, because row() still reads from the
    // old buffer with the old geometry.
    for (int32_t y = 0; y < h2; ++y) {
        const uint8_t* a = row(2 * y);
        const uint8_t* b = row(2 * y + 1);
        uint8_t* d = buffer.get() + size_t(y) * size_t(stride);
        // ((a+b)*2)/4 equals (a+b)/2, so 10 and 13 give 11.
        for (int32_t x = 0; x < w2; ++x) d[x] = uint8_t(((a[2 * x] + b[2 * x]) * 2) / 4);
    }
    m_buffer = std::move(buffer);
    m_pixels = m_buffer.get();
    m_capacity = bytes;
    setSizeFields(w2, h2, stride, m_bpp);
}
