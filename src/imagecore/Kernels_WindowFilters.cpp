#include "imagecore/Kernels_WindowFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZchildimage.h"
#include "signal/KernelDispatch.h"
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
#include "signal/KernelCopies.h"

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

    const WindowMeanKernels& loops = windowMeanKernels.get();
    std::vector<uint32_t> colsum(static_cast<size_t>(w), 0), prefix(static_cast<size_t>(w) + 1, 0);
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r)
        loops.addBytes(colsum.data(), from->row(r), w);
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            const int32_t in = y + half, out = y - half - 1;
            if (in < h) loops.addBytes(colsum.data(), from->row(in), w);
            if (out >= 0) loops.subtractBytes(colsum.data(), from->row(out), w);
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
                loops.highpassRun(dst + x0, src + x0, hi, lo, div, x1 - x0);
            else
                loops.meanRun(dst + x0, hi, lo, div, x1 - x0);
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

// ---------------------------------------------------------------- apex filter

namespace {
// Kernel rows with the same weights share one pass over their summed image rows, and
// the cells of one row with the same weight share one multiply. Integer sums do not
// depend on the order of the terms, so this gives the plain sum exactly.
struct ApexTap {
    int32_t weight;
    std::vector<int32_t> cols;
};

struct ApexPlan {
    std::vector<int32_t> rowClass;          // kernel row -> index of its first equal row
    std::vector<std::vector<ApexTap>> taps; // per kernel row that starts a class
};

ApexPlan planApex(int32_t n, const int32_t* kernel) {
    ApexPlan plan;
    plan.rowClass.resize(size_t(n));
    plan.taps.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t* k = kernel + size_t(i) * size_t(n);
        int32_t c = 0;
        while (c < i && !std::equal(k, k + n, kernel + size_t(c) * size_t(n)))
            ++c;
        plan.rowClass[size_t(i)] = c;
        if (c != i) continue;
        auto& taps = plan.taps[size_t(i)];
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

VANTREL_KERNEL_LOOP void sumIntoRow(int32_t* __restrict q, const uint8_t* __restrict p, bool first,
                                    int32_t len) {
    if (first)
        for (int32_t t = 0; t < len; ++t)
            q[t] = p[t];
    else
        for (int32_t t = 0; t < len; ++t)
            q[t] += p[t];
}

// dst = acc * scale + offset, truncated and held to 0..255 as truncClamp does.
VANTREL_KERNEL_LOOP void scaleToBytes(uint8_t* __restrict dst, const int32_t* __restrict acc, double scale,
                                      double offset, int32_t len) {
    for (int32_t x = 0; x < len; ++x)
        dst[x] = uint8_t(int32_t(std::min(std::max(double(acc[x]) * scale + offset, 0.0), 255.0)));
}

// Every output row in one pass: the image copy carries half columns of zeros on each
// side, so cells off the left or right edge add nothing to the sum, and the kernel rows
// off the top or bottom are left out; the weights inside come from column prefix sums.
template <class Acc>
void apexRows(CZZimage& image, int32_t n, const int32_t* kernel, const ApexPlan& plan,
              const std::vector<uint8_t>& padded, double factor, int32_t offset, int32_t yBegin,
              int32_t yEnd) {
    const int32_t w = image.width(), h = image.height(), half = n / 2, pw = w + n - 1;
    std::vector<int32_t> q(size_t(n) * size_t(pw));
    std::vector<Acc> acc(static_cast<size_t>(w)), tmp(static_cast<size_t>(w));
    std::vector<int64_t> colw(static_cast<size_t>(n)), prefix(static_cast<size_t>(n) + 1);
    std::vector<char> used(static_cast<size_t>(n));
    int32_t lastI0 = -1, lastI1 = -1;
    for (int32_t y = yBegin; y < yEnd; ++y) {
        const int32_t i0 = std::max(0, half - y), i1 = std::min(n, h - y + half);
        if (i0 != lastI0 || i1 != lastI1) {
            std::fill(colw.begin(), colw.end(), 0);
            for (int32_t i = i0; i < i1; ++i)
                for (int32_t j = 0; j < n; ++j)
                    colw[size_t(j)] += kernel[size_t(i) * size_t(n) + size_t(j)];
            for (int32_t j = 0; j < n; ++j)
                prefix[size_t(j) + 1] = prefix[size_t(j)] + colw[size_t(j)];
            lastI0 = i0, lastI1 = i1;
        }
        std::fill(used.begin(), used.end(), 0);
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t c = plan.rowClass[size_t(i)];
            sumIntoRow(q.data() + size_t(c) * size_t(pw), padded.data() + size_t(y - half + i) * size_t(pw),
                       !used[size_t(c)], pw);
            used[size_t(c)] = 1;
        }
        std::fill(acc.begin(), acc.end(), 0);
        // In blocks of columns, so that the rows summed stay in the first-level cache.
        constexpr int32_t block = 512;
        for (int32_t x0 = 0; x0 < w; x0 += block) {
            const int32_t len = std::min(block, w - x0);
            for (int32_t c = 0; c < n; ++c) {
                if (!used[size_t(c)]) continue;
                const int32_t* qc = q.data() + size_t(c) * size_t(pw) + x0;
                for (const ApexTap& tap : plan.taps[size_t(c)])
                    addTapRow(acc.data() + x0, qc, tap, tmp.data(), len);
            }
        }
        uint8_t* dst = image.row(y);
        int64_t lastW = 0;
        double scale = 0.0;
        // Columns whose kernel lies inside share one weight sum.
        int32_t in0 = half, in1 = w - n + half + 1;
        if constexpr (sizeof(Acc) == 4) {
            const double inner = prefix[size_t(n)] == 0 ? 0.0 : factor / double(prefix[size_t(n)]);
            // A scale that is not finite can make a NaN, which only truncClamp handles.
            if (in1 > in0 && prefix[size_t(n)] != 0 && std::isfinite(inner))
                scaleToBytes(dst + in0, acc.data() + in0, inner, offset, in1 - in0);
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
}
} // namespace

void CZZimage::apexfilter(int32_t n, const int32_t* kernel, double factor, int32_t offset) {
    if (m_pixels == nullptr || kernel == nullptr || n < 1) return;
    const int32_t w = m_width, h = m_height, half = n / 2;
    if (w < n || h < n) return;
    // The one copy of the image, with zero margins left and right.
    const int32_t pw = w + n - 1;
    std::vector<uint8_t> padded(size_t(pw) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        std::copy(row(y), row(y) + w, padded.begin() + ptrdiff_t(y) * pw + half);
    int64_t wabs = 0;
    for (int32_t i = 0; i < n * n; ++i)
        wabs += std::abs(int64_t(kernel[i]));
    const ApexPlan plan = planApex(n, kernel);
    // No partial sum exceeds the weights' absolute sum times 255, so 32 bits hold it when that does.
    const bool narrow = wabs * 255 < int64_t(INT32_MAX);
    auto rows = [&](int32_t y0, int32_t y1) {
        if (narrow)
            apexRows<int32_t>(*this, n, kernel, plan, padded, factor, offset, y0, y1);
        else
            apexRows<int64_t>(*this, n, kernel, plan, padded, factor, offset, y0, y1);
    };
    // A large kernel on a camera frame is the longest step of capillary finding: its rows
    // are independent (each reads only the padded copy), so bands of them run side by side.
    // The sums are exact integers, so the result does not depend on the split.
    const int64_t work = int64_t(w) * h * n * n;
    const int32_t cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    const int32_t bands = work < (int64_t(1) << 26) ? 1 : std::min({cores, int32_t(8), h / 64});
    if (bands <= 1) {
        rows(0, h);
        return;
    }
    std::vector<std::thread> workers;
    std::vector<char> failed(size_t(bands), 0);
    auto band = [&](int32_t b) {
        return std::pair(int32_t(int64_t(h) * b / bands), int32_t(int64_t(h) * (b + 1) / bands));
    };
    for (int32_t b = 1; b < bands; ++b) {
        try {
            workers.emplace_back([&, b] {
                try {
                    const auto [y0, y1] = band(b);
                    rows(y0, y1);
                } catch (...) {
                    failed[size_t(b)] = 1;
                }
            });
        } catch (...) {
            // No thread to be had: this band is done here after the others.
            failed[size_t(b)] = 1;
        }
    }
    rows(band(0).first, band(0).second);
    for (std::thread& t : workers)
        t.join();
    for (int32_t b = 1; b < bands; ++b)
        if (failed[size_t(b)]) rows(band(b).first, band(b).second);
}

// ---------------------------------------------------------------- Gaussian blur

namespace {

// Entry points of one copy of the kernels.
struct GaussianKernels {
    void (*passes)(CZZimage& image, const std::vector<float>& k, const std::vector<float>& t);
};

#define VANTREL_KERNEL_FILE "imagecore/Kernels_Gaussian_loops.h"
#include "signal/KernelCopies.h"

VANTREL_DISPATCHED_KERNEL(gaussianKernels, GaussianKernels, gaussianTable, "gaussian");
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
    gaussianKernels.get().passes(*this, k, t);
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
