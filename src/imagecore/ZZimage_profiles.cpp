// Squared-difference images and column or row mean profiles.

#include <algorithm>

#include "imagecore/ZZimage.h"
#include "signal/CdataVect.h"

double CZZimage::squareddifference(const CZZimage* a, const CZZimage* b) {
    if (a == nullptr || b == nullptr || !hasPixels() || !a->hasPixels() || !b->hasPixels()) return 0.0;
    if (a->m_width != m_width || b->m_width != m_width || a->m_height != m_height ||
        b->m_height != m_height || a->m_bpp != m_bpp || b->m_bpp != m_bpp)
        return 0.0;
    // b lies at (dx, dy) in a's pixels; this is indexed like a.
    const int64_t dx = int64_t(b->m_originx) - a->m_originx;
    const int64_t dy = int64_t(b->m_originy) - a->m_originy;
    const int64_t x0 = std::max<int64_t>(0, dx), x1 = std::min<int64_t>(m_width, m_width + dx);
    const int64_t y0 = std::max<int64_t>(0, dy), y1 = std::min<int64_t>(m_height, m_height + dy);
    if (x0 >= x1 || y0 >= y1) return 0.0;
    const int64_t bytes0 = x0 * m_bpp, bytes1 = x1 * m_bpp, shift = dx * m_bpp;
    // A frame of bright differences overflows 32 bits.
    uint64_t sum = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* pa = a->row(int32_t(y));
        const uint8_t* pb = b->row(int32_t(y - dy)) - shift;
        uint8_t* d = row(int32_t(y));
        for (int64_t x = bytes0; x < bytes1; ++x) {
            const int32_t diff = int32_t(pa[x]) - int32_t(pb[x]);
            const uint32_t sq = uint32_t(diff * diff);
            sum += sq;
            d[x] = uint8_t(std::min<uint32_t>(sq, 255));
        }
    }
    return double(sum) / (double(x1 - x0) * double(y1 - y0) * m_bpp);
}

void CZZimage::squareddifference(const CZZimage* other) {
    if (other == nullptr || !hasPixels() || !other->hasPixels()) return;
    if (other->m_width != m_width || other->m_height != m_height || other->m_bpp != m_bpp) return;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* d = row(y);
        const uint8_t* q = other->row(y);
        for (int32_t x = 0; x < m_rowbytes; ++x) {
            const int32_t diff = int32_t(d[x]) - int32_t(q[x]);
            d[x] = uint8_t(std::min(diff * diff, 255));
        }
    }
}

namespace {

// The image rows a profile reads: the clipped rectangle's rows, or for one field of a
// full frame the halved rows, every second image row. Empty when nothing is left.
struct ProfileRows {
    CRect rect; // local columns; rows in the profile's own rows
    int32_t step = 1;
    int32_t first = 0;
    int32_t imageRow(int32_t r) const { return first + r * step; }
};

bool profileRows(const CZZimage& image, CRect rect, int32_t selector, CdataVect* vector, ProfileRows* out) {
    if (vector == nullptr || !image.hasPixels()) return false;
    // Clipping reads a rectangle without rows or columns as the whole image; a profile
    // of such a rectangle is empty instead.
    rect.NormalizeRect();
    if (rect.IsRectEmpty()) return false;
    const bool oneField = image.clipROIforfield(&rect, selector);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return false;
    out->rect = rect;
    out->step = oneField ? 2 : 1;
    out->first = oneField ? selector - 1 : 0;
    // Halved rows of an odd-height frame may reach one row too far for the second field.
    while (out->rect.bottom > out->rect.top && out->imageRow(out->rect.bottom - 1) >= image.height())
        --out->rect.bottom;
    return out->rect.bottom > out->rect.top;
}

uint64_t elementCount(const CdataVect* vector) {
    return uint64_t(vector->count) * uint64_t(vector->width);
}

} // namespace

void CZZimage::columnprofile(CRect rect, CdataVect* vector, int32_t selector) const {
    ProfileRows rows;
    if (!profileRows(*this, rect, selector, vector, &rows)) return;
    const CRect& r = rows.rect;
    const int64_t n = r.Height();
    const int64_t columns = std::min<int64_t>(r.Width(), int64_t(elementCount(vector)));
    for (int64_t c = 0; c < columns; ++c) {
        int64_t sum = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            sum += row(rows.imageRow(y))[r.left + c];
        vector->set(uint32_t(c), int32_t(sum / n));
    }
}

void CZZimage::rowprofile(CRect rect, CdataVect* vector, int32_t selector) const {
    ProfileRows rows;
    if (!profileRows(*this, rect, selector, vector, &rows)) return;
    const CRect& r = rows.rect;
    const int64_t n = r.Width();
    const int64_t count = std::min<int64_t>(r.Height(), int64_t(elementCount(vector)));
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* p = row(rows.imageRow(r.top + int32_t(k)));
        int64_t sum = 0;
        for (int32_t x = r.left; x < r.right; ++x)
            sum += p[x];
        vector->set(uint32_t(k), int32_t(sum / n));
    }
}
