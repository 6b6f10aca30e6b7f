// Grey histograms, their mode, and the dark and bright levels behind the automatic
// display contrast.

#include <algorithm>
#include <array>

#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

namespace {

using Histogram = std::array<int64_t, 256>;

// Four tables so that runs of equal values do not wait on one counter; an image holds
// fewer than 2^32 pixels, so 32-bit counts do.
class Counter {
public:
    void add(const uint8_t* p, int32_t n) {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            ++m_c[0][p[i]];
            ++m_c[1][p[i + 1]];
            ++m_c[2][p[i + 2]];
            ++m_c[3][p[i + 3]];
        }
        for (; i < n; ++i)
            ++m_c[0][p[i]];
    }
    Histogram result() const {
        Histogram h{};
        for (int v = 0; v < 256; ++v)
            h[v] = int64_t(m_c[0][v]) + m_c[1][v] + m_c[2][v] + m_c[3][v];
        return h;
    }

private:
    uint32_t m_c[4][256] = {};
};

Histogram countRect(const CZZimage& image, const CRect& r) {
    Counter c;
    for (int32_t y = r.top; y < r.bottom; ++y)
        c.add(image.row(y) + r.left, r.Width());
    return c.result();
}

// The rows that stand for the image: s, 2s, 3s, ... below the height with s = height /
// (n + 1); an image lower than that has every row counted.
Histogram sampleRows(const CZZimage& image, int32_t n) {
    Counter c;
    const int32_t height = image.height();
    const int32_t step = n + 1 > 0 ? height / (n + 1) : 0;
    const int32_t first = step < 1 ? 0 : step;
    const int32_t by = step < 1 ? 1 : step;
    for (int32_t y = first; y < height; y += by)
        c.add(image.row(y), image.width());
    return c.result();
}

// The most frequent value among 1..254, the lowest of equal counts; fallback when every count is 0.
int32_t modeOf(const Histogram& h, int32_t fallback) {
    int64_t best = 0;
    int32_t mode = fallback;
    for (int32_t b = 1; b <= 254; ++b)
        if (h[b] > best) {
            best = h[b];
            mode = b;
        }
    return mode;
}

// Smoothed histogram -> mode, dark and bright levels; the peak count.
int64_t levelsOf(Histogram& h, int64_t peak, int32_t mode, int32_t divisor, uint8_t* modeOut, uint8_t* dark,
                 uint8_t* bright) {
    double r = 0.0;
    for (int32_t b = 1; b <= 254; ++b) {
        r += (double(h[b]) - r) * 0.125;
        h[b] = int64_t(r);
    }
    for (int32_t b = 1; b <= 254; ++b)
        if (h[b] > peak) {
            peak = h[b];
            mode = b;
        }
    const int64_t threshold = peak / (divisor < 1 ? 1 : divisor);
    int32_t hi = 255;
    for (int32_t b = mode; b <= 254; ++b)
        if (h[b] < threshold) {
            hi = b;
            break;
        }
    int32_t lo = 0;
    if (mode > 1) {
        for (int32_t b = mode;; --b) {
            if (b < 2) break;
            if (h[b] < threshold) {
                lo = b;
                break;
            }
        }
    }
    if (modeOut) *modeOut = uint8_t(mode);
    if (dark) *dark = uint8_t(lo);
    if (bright) *bright = uint8_t(hi);
    return peak;
}

int32_t clampInt(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

} // namespace

int32_t CZZimage::histogram(CRect rect, std::span<int32_t> out) const {
    if (!m_pixels || out.empty()) return 0;
    clipROI(&rect);
    if (rect.IsRectEmpty()) return 0;
    const Histogram h = countRect(*this, rect);
    const size_t n = std::min<size_t>(out.size(), 256);
    for (size_t i = 0; i < n; ++i)
        out[i] = clampInt(h[i]);
    return n == 256 ? 1 : 0;
}

uint8_t CZZimage::modeROI(CRect rect) const {
    if (!m_pixels) return 0;
    clipROI(&rect);
    const Histogram h = countRect(*this, rect);
    return uint8_t(modeOf(h, 0));
}

int32_t CZZimage::peakbrightness(int32_t n) const {
    if (!m_pixels) {
        LogPrintf("peakbrightness %i at %i\n", -1, -1);
        return -1;
    }
    return modeOf(sampleRows(*this, n), 1);
}

int32_t CZZimage::levels(int32_t n, uint8_t* mode, uint8_t* dark, uint8_t* bright, int32_t divisor) const {
    if (mode) *mode = 128;
    if (!m_pixels) return 0;
    Histogram h = sampleRows(*this, n);
    return clampInt(levelsOf(h, 0, 128, divisor, mode, dark, bright));
}

int32_t CZZimage::autolevelsROI(CRect rect, uint8_t* mode, uint8_t* dark, uint8_t* bright,
                                int32_t divisor) const {
    if (!m_pixels) return -1;
    clipROI(&rect);
    Histogram h = countRect(*this, rect);
    return clampInt(levelsOf(h, -1, 128, divisor, mode, dark, bright));
}
