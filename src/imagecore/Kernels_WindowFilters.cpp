/*
 * Neighbourhood filters on 8-bit images. CBoxSum keeps a clipped square window sum that slides
 * along a row: allocring runs before startrow, and advance is then called for x = 1, 2, and so on
 * in order. windowfilter computes a box mean or high-pass from running column sums and per-row
 * prefix sums. It hands the full-window stretch of each row to dispatched kernels and handles the
 * clipped edges itself. customfilter and laplacian apply a 3x3 kernel with replicated edges, blur
 * builds a normalised half Gaussian and its tail sums for the dispatched passes, and binfrom and
 * bin halve an image.
 */
#include "imagecore/Kernels_WindowFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZchildimage.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/KernelLoop.h"

// ---------------------------------------------------------------- CBoxSum

CBoxSum::CBoxSum(CZZimage* image, int32_t size)
    : m_bounds(0, 0, image->width(), image->height()), m_n(2 * (size / 2) + 1), m_half(m_n / 2),
      m_image(image) {
    // A size of -4 gives n = -3 here, and such a window falls back to one pixel.
    if (m_n < 1) m_n = 1, m_half = 0;
}

void CBoxSum::allocring() {
    // Ring of the n column sums in the window; startrow fills it, so this must run first.
    m_ring = std::make_unique<uint32_t[]>(size_t(m_n));
}

void CBoxSum::clip() {
    m_clipped = CRect(std::max(m_window.left, m_bounds.left), std::max(m_window.top, m_bounds.top),
                      std::min(m_window.right, m_bounds.right), std::min(m_window.bottom, m_bounds.bottom));
    // An empty intersection counts 0 pixels rather than a negative product.
    m_count = m_clipped.IsRectEmpty() ? 0 : m_clipped.Width() * m_clipped.Height();
}

void CBoxSum::startrow(int32_t y) {
    // The window starts centred on column 0: with n = 5 it spans columns -2..2 and rows y-2..y+2,
    // of which clip keeps columns 0..2.
    m_window = CRect(-m_half, y - m_half, m_n - m_half, y - m_half + m_n);
    clip();
    m_column = m_image->row(m_clipped.top);
    m_sum = 0;
    m_position = 0;
    // The ring and sum start empty, then the clipped columns enter one by one at ring positions 0,
    // 1, and so on.
    std::fill(m_ring.get(), m_ring.get() + m_n, 0u);
    for (int32_t x = m_clipped.left; x < m_clipped.right; ++x)
        addcolumn(x);
}

void CBoxSum::addcolumn(int32_t x) {
    uint32_t entering = 0;
    // A column past the right edge enters as 0, so the oldest column still leaves and the sum
    // shrinks as the window slides off the image.
    if (x + m_half < m_image->width()) {
        const int32_t stride = m_image->stride();
        const uint8_t* p = m_column;
        for (int32_t r = m_clipped.top; r < m_clipped.bottom; ++r, p += stride)
            entering += *p;
        ++m_column;
    }
    // Unsigned arithmetic: the difference may wrap, but the running sum stays exact modulo 2^32.
    m_sum += entering - m_ring[size_t(m_position)];
    m_ring[size_t(m_position)] = entering;
    m_position = (m_position + 1) % m_n;
}

void CBoxSum::advance(int32_t x) {
    // x = 0 is the position startrow already set up.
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
    // Finds the smallest k with 2^k >= 255 d^2. For d = 9 the bound is 20655, so k = 15 and m =
    // ceil(32768 / 9) = 3641.
    while ((uint64_t(1) << r.k) < bound)
        ++r.k;
    r.m = uint32_t(((uint64_t(1) << r.k) + d - 1) / d);
    r.usable = true;
    return r;
}

// Entry points of one copy of the kernels.
struct WindowMeanKernels {
    void (*addBytes)(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len);
    void (*subtractBytes)(uint32_t* __restrict sum, const uint8_t* __restrict p, int32_t len);
    void (*meanRun)(uint8_t* __restrict dst, const uint32_t* hi, const uint32_t* lo, Divider div,
                    int32_t len);
    void (*highpassRun)(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint32_t* hi,
                        const uint32_t* lo, Divider div, int32_t len);
};

#define VANTREL_KERNEL_FILE "imagecore/Kernels_WindowMean_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(windowMeanKernels, WindowMeanKernels, windowMeanTable, "window mean");
} // namespace

// Separable running sums: one column sum per x kept across rows, so a pixel costs
// a few additions whatever the window size. Along a row the window sum is the
// difference of two prefix sums; where the window is not clipped the division by its
// constant count becomes a multiply.
void CZZimage::windowfilter(bool highpass, CZZimage* source, CRect rect, int32_t size) {
    if (source == nullptr || m_pixels == nullptr) return;
    CZZimage copyholder;
    if (source == this) {
        // Filtering in place would read pixels already written, so the source becomes a copy.
        if (!copyholder.copy(this)) return;
        source = &copyholder;
    }
    // A negative size asks for the mean with the same window.
    if (size < 0) {
        highpass = false;
        size = -size;
    }
    auto target = childROI(rect);
    auto from = source->childROI(rect);
    const int32_t w = target->width(), h = target->height();
    // Nothing is done for size 0 or for a window as large as the region's smaller side.
    if (size == 0 || size >= std::min(w, h)) return;
    if (from->width() < w || from->height() < h || !from->hasPixels()) return;
    // Size rounds up to odd: 4 and 5 both give n = 5 and half = 2.
    const int32_t n = 2 * (size / 2) + 1, half = n / 2;
    // A 1x1 high-pass has no other pixel to compare with: the image is left as it is.
    if (highpass && n == 1) return;

    const WindowMeanKernels& loops = windowMeanKernels.get();
    // colsum[x] sums column x over the rows in the current vertical window, and prefix[x + 1] sums
    // colsum[0..x], so a horizontal window sum is one subtraction.
    std::vector<uint32_t> colsum(static_cast<size_t>(w), 0), prefix(static_cast<size_t>(w) + 1, 0);
    // Rows 0..half form the window of row 0, clipped at the top.
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r)
        loops.addBytes(colsum.data(), from->row(r), w);
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            // Moving to row y adds row y + half and drops row y - half - 1, each only if it lies
            // inside the region.
            const int32_t in = y + half, out = y - half - 1;
            if (in < h) loops.addBytes(colsum.data(), from->row(in), w);
            if (out >= 0) loops.subtractBytes(colsum.data(), from->row(out), w);
        }
        uint32_t run = 0;
        for (int32_t x = 0; x < w; ++x)
            prefix[size_t(x) + 1] = run += colsum[size_t(x)];
        // Rows in the clipped window: with h = 100 and half = 2, row 0 has 3 and row 2 has 5.
        const int32_t rows = std::min(h - 1, y + half) - std::max(0, y - half) + 1;
        const uint8_t* src = from->row(y);
        uint8_t* dst = target->row(y);
        // Columns whose window lies inside the region, all with n columns.
        const int32_t x0 = half, x1 = w - half; // exclusive
        // The high-pass compares a pixel with the mean of the others, so its divisor leaves the
        // centre out. With n = 5 and 3 rows, the mean divides by 15 and the high-pass by 14.
        const Divider div = divider(uint32_t(n * rows - (highpass ? 1 : 0)));
        const bool fast = div.usable && x1 > x0;
        if (fast) {
            // hi[i] - lo[i] is prefix[x + half + 1] - prefix[x - half] for x = x0 + i, which is
            // the sum of columns x - half .. x + half.
            const uint32_t* hi = prefix.data() + x0 + half + 1;
            const uint32_t* lo = prefix.data() + x0 - half;
            if (highpass)
                loops.highpassRun(dst + x0, src + x0, hi, lo, div, x1 - x0);
            else
                loops.meanRun(dst + x0, hi, lo, div, x1 - x0);
        }
        for (int32_t x = 0; x < w; ++x) {
            // The run the kernels wrote is skipped, so only the clipped edge columns are done
            // here.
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
    // Every output reads its unfiltered neighbours from the copy.
    if (!copyimage.copy(this)) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y) {
        // The edge rows stand in for rows above the first and below the last, and xs does the same
        // for columns.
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

// Entry points of one copy of the kernels.
struct GaussianKernels {
    void (*passes)(CZZimage& image, const std::vector<float>& k, const std::vector<float>& t);
};

#define VANTREL_KERNEL_FILE "imagecore/Kernels_Gaussian_loops.h"
#include "platform/base/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(gaussianKernels, GaussianKernels, gaussianTable, "gaussian");
} // namespace

void CZZimage::blur(float sigma) {
    if (m_pixels == nullptr || !(sigma > 0.0f)) return;
    // Taps run from the centre outward, centre included: sigma 1 gives n = 4, and sigma 1.5 gives
    // n = 6.
    const int32_t n = int32_t(std::ceil(3.0 * double(sigma)) + 1.0);
    std::vector<float> k(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        k[size_t(i)] = float(std::exp(-0.5 * i * i / (double(sigma) * sigma)));
    // For more than 3 taps the tail is reshaped. Walking in from the last tap, r = sqrt(k[i]) / (n
    // - i) is kept while it falls, and the search stops where it first rises. Taps from stop + 2
    // onward then become kept^2 (n - j)^2, a parabola that reaches 0 at tap n.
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
    // Taps other than the centre appear on both sides, so they count twice and the normalised
    // kernel sums to 1.
    float total = k[0];
    for (int32_t i = 1; i < n; ++i)
        total += 2.0f * k[size_t(i)];
    for (auto& v : k)
        v /= total;
    std::vector<float> t(static_cast<size_t>(n));
    float cum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        cum += k[size_t(i)];
        // After normalising, t[i] = (1 - k[0]) / 2 - (k[1] + ... + k[i]), which is the weight of
        // one side's taps beyond i and falls to 0 at the last tap.
        t[size_t(i)] = (k[0] + 1.0f) / 2.0f - cum;
    }
    gaussianKernels.get().passes(*this, k, t);
}

// ---------------------------------------------------------------- 2:1 reductions

void CZZimage::binfrom(const CZZimage* source) {
    // Resizing this image would discard the pixels it reads.
    if (source == nullptr || source == this) return;
    // An odd last row or column is dropped.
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
    // Rows are padded to a multiple of 4 pixels: w2 = 5 with 1 byte per pixel gives a stride of 8.
    const int32_t stride = ((w2 + 3) / 4) * 4 * m_bpp;
    const size_t bytes = size_t(stride) * size_t(h2);
    std::unique_ptr<uint8_t[]> buffer;
    if (bytes > 0) {
        // Zero-filled, so the padding bytes are 0.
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
    // The old pixels are replaced only after the loop, which read them through the old geometry;
    // setSizeFields then switches row() to the new stride.
    m_buffer = std::move(buffer);
    m_pixels = m_buffer.get();
    m_capacity = bytes;
    setSizeFields(w2, h2, stride, m_bpp);
}
