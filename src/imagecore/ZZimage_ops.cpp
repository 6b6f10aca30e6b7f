// Region statistics, point operations and operations between two images. They treat
// the image as one byte per pixel: width bytes a row at the image's stride.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"
#include "platform/base/KernelLoop.h"

// Maps every byte of the clipped rectangle through the table, in place. The point operations below
// only build a table and call this.
void CZZimage::applytable(CRect rect, const std::array<uint8_t, 256>& table) {
    if (!m_pixels) return;
    clipROI(&rect);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* p = row(y) + rect.left;
        uint8_t* const end = row(y) + rect.right;
        for (; p < end; ++p)
            *p = table[*p];
    }
}

// With no pixels or an empty rectangle, the outputs are mean 0, min 255 and max 0, the untouched
// start values.
void CZZimage::statsROI(CRect rect, double* mean, uint8_t* min, uint8_t* max) const {
    int64_t sum = 0;
    int64_t count = 0;
    uint8_t lo = 255, hi = 0;
    if (m_pixels) {
        clipROI(&rect);
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            const uint8_t* p = row(y) + rect.left;
            const uint8_t* const end = row(y) + rect.right;
            int64_t rowSum = 0;
            for (; p < end; ++p) {
                const uint8_t v = *p;
                rowSum += v;
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
            sum += rowSum;
            // Each row adds its width, so a rectangle 3 wide and 2 high divides by 6.
            count += rect.Width();
        }
    }
    if (mean) *mean = count > 0 ? double(sum) / double(count) : 0.0;
    if (min) *min = lo;
    if (max) *max = hi;
}

void CZZimage::offsetROI(CRect rect, int32_t offset) {
    std::array<uint8_t, 256> t;
    // The offset is worked out once for each possible value, not for each pixel; offset 20 maps
    // 100 to 120.
    for (int v = 0; v < 256; ++v)
        t[v] = clampByte(int64_t(v) + offset);
    applytable(rect, t);
}

void CZZimage::gainROI(CRect rect, double gain) {
    std::array<uint8_t, 256> t;
    for (int v = 0; v < 256; ++v)
        t[v] = truncClamp(v * gain);
    applytable(rect, t);
}

void CZZimage::gainoffsetROI(CRect rect, double gain, double offset) {
    std::array<uint8_t, 256> t;
    for (int v = 0; v < 256; ++v)
        t[v] = truncClamp(v * gain + offset);
    applytable(rect, t);
}

namespace {
// One compare a byte over the whole run, which the compiler makes a vector compare; a
// table lookup per byte would not vectorise.
VANTREL_KERNEL_LOOP void thresholdRun(uint8_t* __restrict p, int32_t len, uint8_t level) {
    for (int32_t x = 0; x < len; ++x)
        p[x] = p[x] > level ? 255 : 0;
}
} // namespace

// Only bytes strictly above level become 255. A level below 0 turns every byte white and a level
// of 255 or more turns every byte black, so those cases are a plain memset.
void CZZimage::thresholdROI(CRect rect, int32_t level) {
    if (!m_pixels) return;
    clipROI(&rect);
    const int32_t len = rect.right - rect.left;
    if (len <= 0) return;
    // A level outside the byte range turns every pixel the same way.
    const bool uniform = level < 0 || level >= 255;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* p = row(y) + rect.left;
        if (uniform)
            std::memset(p, level < 0 ? 255 : 0, size_t(len));
        else
            thresholdRun(p, len, uint8_t(level));
    }
}

void CZZimage::equalise(CRect rect) {
    uint8_t lo = 255, hi = 0;
    statsROI(rect, nullptr, &lo, &hi);
    // Nothing is done when the range is already full, or when hi is 0. The hi-is-0 case also
    // covers no pixels and an empty rectangle, where statsROI leaves hi at 0.
    if ((lo == 0 && hi == 255) || hi == 0) return;
    if (hi == lo) {
        // One value only: nothing to stretch, and no range to divide by.
        applytable(rect, std::array<uint8_t, 256>{});
        return;
    }
    // Stretches lo..hi onto 0..255. With lo 55 and hi 140, the gain is 3 and the offset is -165,
    // so 55 maps to 0, 100 to 135 and 140 to 255.
    const double gain = 255.0 / (hi - lo);
    gainoffsetROI(rect, gain, -(lo * gain));
}

void CZZimage::negativeROI(CRect rect) {
    std::array<uint8_t, 256> t;
    for (int v = 0; v < 256; ++v)
        t[v] = uint8_t(255 - v);
    applytable(rect, t);
}

// Replaces each interior pixel by the mean of two linear blends: one down the column between the
// rectangle's top and bottom rows, and one along the row between its left and right pixels. Border
// rows and columns are only read, and a rectangle under 3 wide or high is left alone.
void CZZimage::removedust(CRect rect) {
    if (!m_pixels) return;
    cliplocalROI(&rect);
    const int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    const double w = right - left, h = bottom - top;
    for (int32_t y = top + 1; y < bottom - 1; ++y) {
        const double fy = (y - top) / h;
        const double pl = row(y)[left], pr = row(y)[right - 1];
        for (int32_t x = left + 1; x < right - 1; ++x) {
            const double fx = (x - left) / w;
            const double vertical = (1 - fy) * row(top)[x] + fy * row(bottom - 1)[x];
            const double horizontal = (1 - fx) * pl + fx * pr;
            row(y)[x] = truncClamp((vertical + horizontal) * 0.5);
        }
    }
}

// ---------------------------------------------------------------------------
// Two images.

namespace {

// Works in place over width bytes of each row. A null other, a missing pixel buffer or any size
// mismatch leaves the image as it was.
template <class Op> void combine(CZZimage& self, const CZZimage* other, Op op) {
    if (other == nullptr || !self.hasPixels() || !other->hasPixels()) return;
    if (other->width() != self.width() || other->height() != self.height()) return;
    for (int32_t y = 0; y < self.height(); ++y) {
        uint8_t* p = self.row(y);
        const uint8_t* q = other->row(y);
        for (int32_t x = 0; x < self.width(); ++x)
            p[x] = op(p[x], q[x]);
    }
}

} // namespace

void CZZimage::subtract(const CZZimage* other, int32_t offset) {
    // An offset of 128 keeps negative differences visible: equal pixels become 128.
    combine(*this, other, [offset](uint8_t a, uint8_t b) { return clampByte(int64_t(a) - b + offset); });
}

void CZZimage::average(const CZZimage* other) {
    // The halved sum is truncated, so 3 and 4 give 3.
    combine(*this, other, [](uint8_t a, uint8_t b) { return uint8_t((a + b) / 2); });
}

void CZZimage::andimage(const CZZimage* other) {
    combine(*this, other, [](uint8_t a, uint8_t b) { return uint8_t(a & b); });
}
