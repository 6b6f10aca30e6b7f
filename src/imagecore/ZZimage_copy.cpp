// Copies, views, field split and merge, and the rectangle normalisers.

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

// ---------------------------------------------------------------------------
// Rectangle normalisers.

namespace {

// Normalised, halved for a field image, moved by (dx, dy) and cut to w x h, in 64 bits:
// neither a rectangle nor an origin read from a file may wrap round.
void clipTo(CRect* rect, bool field, int64_t dx, int64_t dy, int32_t w, int32_t h) {
    // An empty rectangle means the whole image. A rectangle that is not empty but misses the image
    // after the cut becomes an empty CRect. For a field image the rows are halved before the
    // shift. Example: top 4 and bottom 5 become 2 and 2, which gives an empty CRect.
    rect->NormalizeRect();
    if (rect->left == rect->right || rect->top == rect->bottom) {
        *rect = CRect(0, 0, w, h);
        return;
    }
    int64_t top = rect->top, bottom = rect->bottom;
    if (field) {
        top /= 2;
        bottom /= 2;
    }
    // Example: left -5, right 20, dx 0, w 16 give left 0 and right 16.
    const int64_t left = std::clamp<int64_t>(rect->left - dx, 0, w);
    const int64_t right = std::clamp<int64_t>(rect->right - dx, 0, w);
    top = std::clamp<int64_t>(top - dy, 0, h);
    bottom = std::clamp<int64_t>(bottom - dy, 0, h);
    if (left >= right || top >= bottom) {
        *rect = CRect();
        return;
    }
    *rect = CRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
}

} // namespace

void CZZimage::clipROI(CRect* rect) const {
    // The rectangle is in frame coordinates, so the image origin is subtracted; cliplocalROI below
    // takes coordinates already relative to the image.
    if (rect != nullptr) clipTo(rect, isField(), m_originx, m_originy, m_width, m_height);
}

void CZZimage::cliplocalROI(CRect* rect) const {
    if (rect != nullptr) clipTo(rect, isField(), 0, 0, m_width, m_height);
}

// A field image already has its rows halved inside clipROI. Only a full frame with selector 1 or 2
// is halved here, for example top 10 and bottom 21 becoming 5 and 10, and only then does it return
// true.
bool CZZimage::clipROIforfield(CRect* rect, int32_t selector) const {
    clipROI(rect);
    if (rect != nullptr && !isField() && (selector == 1 || selector == 2)) {
        rect->top /= 2;
        rect->bottom /= 2;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Copies.

namespace {

// rows x bytes from one buffer to another, one block when the strides agree.
void copyRows(uint8_t* to, int32_t toStride, const uint8_t* from, int32_t fromStride, int32_t rows,
              int32_t bytes) {
    // Uses one copy when the rows are packed, one copy up to the last row's data when the strides
    // match, and one copy per row otherwise.
    if (rows <= 0 || bytes <= 0) return;
    if (toStride == fromStride && bytes == toStride) {
        std::memcpy(to, from, size_t(rows) * size_t(bytes));
        return;
    }
    if (toStride == fromStride) {
        // One block up to the last row's data: a view's last row may end at its memory.
        std::memcpy(to, from, size_t(rows - 1) * size_t(toStride) + size_t(bytes));
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(to + size_t(r) * size_t(toStride), from + size_t(r) * size_t(fromStride), size_t(bytes));
}

} // namespace

// Resizes to the source first, so a failed resize returns false before any field changes. Each row
// then copies the shorter of the two row lengths. Copying onto itself returns true and does
// nothing.
bool CZZimage::copy(const CZZimage* source) {
    if (source == nullptr) return false;
    if (source == this) return true;
    if (!resize(source->m_width, source->m_height, bppFor(source->m_colourmode))) return false;
    m_fieldnumber = source->m_fieldnumber;
    m_interlace = source->m_interlace;
    m_originx = source->m_originx;
    m_originy = source->m_originy;
    m_colourmode = source->m_colourmode;
    m_palette = source->m_palette;
    m_zeroblack = source->m_zeroblack;
    if (m_pixels && source->m_pixels)
        copyRows(m_pixels, m_stride, source->m_pixels, source->m_stride, m_height,
                 std::min(m_rowbytes, source->m_rowbytes));
    takeTagFrom(source);
    return true;
}

// Returns true on every path, even when nothing is copied. A mosaic goes into an RGB image only
// when the sizes match, through bayertorgb using this image's stride and capacity. Otherwise the
// overlapping rows and columns are copied: the same mode byte for byte, one-byte pixels into RGB
// spread to all three bytes, and any other pair taking the first byte of each source pixel.
bool CZZimage::copyconverted(const CZZimage* source) {
    if (source == nullptr || source == this || !m_pixels || !source->m_pixels) return true;
    if (m_colourmode == ZZ_RGB && source->m_colourmode == ZZ_BAYER) {
        if (source->m_width == m_width && source->m_height == m_height)
            source->bayertorgb(m_pixels, m_stride, m_capacity);
        return true;
    }
    const int32_t rows = std::min(m_height, source->m_height);
    const int32_t cols = std::min(m_width, source->m_width);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* d = row(y);
        const uint8_t* s = source->row(y);
        if (m_colourmode == source->m_colourmode) {
            std::memcpy(d, s, size_t(cols) * size_t(m_bpp));
        } else if (m_colourmode == ZZ_RGB && source->m_bpp == 1) {
            for (int32_t x = 0; x < cols; ++x, d += 3)
                d[0] = d[1] = d[2] = s[x];
        } else {
            // Any other pair: each destination byte takes the first byte of its source pixel.
            for (int32_t x = 0; x < cols; ++x)
                for (int32_t b = 0; b < m_bpp; ++b)
                    d[x * m_bpp + b] = s[x * source->m_bpp];
        }
    }
    return true;
}

// The rectangle is clipped in the source's frame coordinates, and the result is a standalone image
// of that size with its origin reset to 0. Copying part of itself goes through a full copy, which
// keeps the same origin, so the recursive call clips the same way.
bool CZZimage::copyrect(const CZZimage* source, CRect rect) {
    if (source == nullptr) return false;
    if (rect.left == rect.right || rect.top == rect.bottom) return copy(source);
    CRect r = rect;
    source->clipROI(&r);
    if (source == this) {
        // Copying a part of oneself: through a temporary so the rows are not overwritten.
        CZZimage whole;
        return whole.copy(this) && copyrect(&whole, rect);
    }
    if (!resize(r.Width(), r.Height(), source->m_bpp)) return false;
    m_fieldnumber = source->m_fieldnumber;
    m_interlace = source->m_interlace;
    m_colourmode = source->m_colourmode;
    m_palette = source->m_palette;
    if (m_pixels && source->m_pixels)
        copyRows(m_pixels, m_stride, source->row(r.top) + size_t(r.left) * size_t(source->m_bpp),
                 source->m_stride, m_height, m_rowbytes);
    m_originx = m_originy = 0;
    takeTagFrom(source);
    return true;
}

// Copies the part of the source under the frame rectangle to the same frame position in this
// image. Each image clips the rectangle against its own origin, and the smaller overlap is used.
// Example: source origin (0, 0), this origin (10, 0), rectangle (10, 0, 30, 5) give from.left 10
// and to.left 0.
bool CZZimage::copyROI(const CZZimage* source, const CRect* rect) {
    if (source == nullptr) return false;
    if (rect == nullptr || rect->left == rect->right || rect->top == rect->bottom) return copy(source);
    if (source->m_interlace != m_interlace || source->m_colourmode != m_colourmode) {
        LogPrintf("copyROI failed. different interlace or colour!\n");
        return false;
    }
    CRect from = *rect;
    source->clipROI(&from);
    CRect to = *rect;
    clipROI(&to);
    const int32_t w = std::min(from.Width(), to.Width());
    const int32_t h = std::min(from.Height(), to.Height());
    // Copying onto itself returns true without copying anything.
    if (w <= 0 || h <= 0 || !m_pixels || !source->m_pixels || source == this) return true;
    for (int32_t y = 0; y < h; ++y)
        std::memmove(row(to.top + y) + size_t(to.left) * size_t(m_bpp),
                     source->row(from.top + y) + size_t(from.left) * size_t(m_bpp),
                     size_t(w) * size_t(m_bpp));
    return true;
}

// The source is read from its own (0, 0) and placed at the clipped rectangle's top-left in this
// image. An empty rectangle falls back to copyconverted, which also converts between colour modes.
bool CZZimage::copyfromToROI(const CZZimage* source, CRect rect) {
    if (source == nullptr) return false;
    if (rect.left == rect.right || rect.top == rect.bottom) return copyconverted(source);
    if (source->m_interlace != m_interlace || source->m_colourmode != m_colourmode) {
        LogPrintf("copyfromToROI failed. different interlace or colour!\n");
        return false;
    }
    clipROI(&rect);
    const int32_t h = std::min(rect.Height(), source->m_height);
    const int32_t w = std::min(rect.Width(), source->m_width);
    if (w <= 0 || h <= 0 || !m_pixels || !source->m_pixels || source == this) return true;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(row(rect.top + y) + size_t(rect.left) * size_t(m_bpp), source->row(y),
                    size_t(w) * size_t(m_bpp));
    return true;
}

std::unique_ptr<CZZchildimage> CZZimage::childROI(CRect rect) {
    clipROI(&rect);
    const size_t offset =
        m_pixels ? size_t(rect.top) * size_t(m_stride) + size_t(rect.left) * size_t(m_bpp) : 0;
    uint8_t* corner = m_pixels ? m_pixels + offset : nullptr;
    // room counts the bytes from the corner to the end of this image's buffer, and is 0 when the
    // corner lies past it or there are no pixels.
    const size_t room = m_pixels && offset <= m_capacity ? m_capacity - offset : 0;
    auto view = std::make_unique<CZZchildimage>(rect.Width(), rect.Height(), corner, m_stride, m_fieldnumber,
                                                m_interlace, m_colourmode, room);
    // The child shares this image's memory and stride, and its origin is this origin plus the
    // rectangle's corner, saturated into int32.
    view->setOrigin(saturate(int64_t(m_originx) + rect.left), saturate(int64_t(m_originy) + rect.top));
    view->takeTagFrom(this);
    return view;
}

// Copies into this image at its current size and does not resize. A null source returns true and
// leaves the image unchanged.
bool CZZimage::extractfrom(const CZZimage* source, int32_t selector) {
    if (source == nullptr) return true;
    if (source->m_colourmode != m_colourmode) {
        LogPrintf("CZZimage::extractfrom() colour missmatch! %i<-%i\n", m_colourmode, source->m_colourmode);
        return false;
    }
    const int32_t cols = std::min(m_width, source->m_width);
    int32_t rows = std::min(m_height, source->m_height);
    int32_t first = 0;
    int32_t step = 1;
    // For a full frame, selector 1 takes rows 0, 2, 4 and so on, and selector 2 takes rows 1, 3,
    // 5. Example: a 7-row source with selector 2 gives up to 3 rows: 1, 3 and 5.
    if (!source->isField() && (selector == 1 || selector == 2)) {
        rows = std::min(m_height, source->m_height / 2);
        first = selector - 1;
        step = 2;
    }
    if (m_pixels && source->m_pixels && source != this && cols > 0) {
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(row(y), source->row(first + y * step), size_t(cols) * size_t(m_bpp));
    }
    m_originx = m_originy = 0;
    m_fieldnumber = source->m_fieldnumber;
    // Selectors outside 0 to 2 mark the result as not interlaced.
    m_interlace = selector >= 0 && selector <= 2 ? selector : 0;
    takeTagFrom(source);
    return true;
}

bool CZZimage::copyheaderfrom(const CZZimage* image) {
    if (image == nullptr) return false;
    ImageFileHeader header;
    image->makeheader(&header);
    // Goes through a header written by makeheader and read back by applyheader, so only what the
    // header carries is copied.
    return applyheader(&header);
}

// ---------------------------------------------------------------------------
// Rows and fields.

void CZZimage::flipvertical() {
    if (!m_pixels || m_height < 2) return;
    std::vector<uint8_t> tmp(static_cast<size_t>(m_rowbytes));
    // Swaps pairs of rows from the outside in through a one-row buffer; with an odd height the
    // middle row stays in place.
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(tmp.data(), row(top), tmp.size());
        std::memcpy(row(top), row(bottom), tmp.size());
        std::memcpy(row(bottom), tmp.data(), tmp.size());
    }
}

// Swaps each even row with the row below it; with height 5 it swaps rows 0 and 1 and rows 2 and 3,
// and row 4 stays.
void CZZimage::swapfields() {
    if (!m_pixels) return;
    for (int32_t k = 0; k < m_height / 2; ++k)
        std::swap_ranges(row(2 * k), row(2 * k) + m_rowbytes, row(2 * k + 1));
}

// The first field takes the even rows and the second the odd rows, each height / 2 rows tall, so
// an odd last row is dropped. The two targets must be different from each other and from this
// image.
void CZZimage::split(CZZimage* first, CZZimage* second) const {
    if (first == nullptr || second == nullptr || first == this || second == this || first == second) return;
    if (first->m_colourmode != m_colourmode || second->m_colourmode != m_colourmode) {
        LogPrintf("split:colour missmatch!!\n");
        return;
    }
    if (!first->resize(m_width, m_height / 2, m_bpp) || !second->resize(m_width, m_height / 2, m_bpp)) return;
    // Field numbers are rounded down to even, then 1 and 2 are added: field number 5 gives fields
    // 5 and 6.
    const int32_t base = (m_fieldnumber / 2) * 2;
    first->m_fieldnumber = base + 1;
    first->m_interlace = 1;
    second->m_fieldnumber = base + 2;
    second->m_interlace = 2;
    first->setOrigin(m_originx, m_originy / 2);
    second->setOrigin(m_originx, m_originy / 2);
    if (!m_pixels) return;
    for (int32_t k = 0; k < m_height / 2; ++k) {
        if (first->m_pixels) std::memcpy(first->row(k), row(2 * k), size_t(m_rowbytes));
        if (second->m_pixels) std::memcpy(second->row(k), row(2 * k + 1), size_t(m_rowbytes));
    }
}

// The first field fills the even rows, and the second fills the odd rows, shifted by the
// difference of the origins. Example: first origin (0, 0), second origin (2, 1), one byte per
// pixel, 10-byte rows, 5 field rows: second row k goes to row 2 * (1 + k) + 1 at byte 2, with 8
// bytes and 4 rows.
void CZZimage::merge(const CZZimage* first, const CZZimage* second) {
    if (first == nullptr || second == nullptr || first == this || second == this) return;
    if (first->m_colourmode != m_colourmode || second->m_colourmode != m_colourmode) {
        LogPrintf("merge:colour missmatch!!\n");
        return;
    }
    if (!resize(first->m_width, 2 * first->m_height, m_bpp)) return;
    m_interlace = 0;
    m_fieldnumber = first->m_fieldnumber;
    m_originx = first->m_originx;
    // Field rows count half, so the frame origin doubles the first field's y.
    m_originy = saturate(2 * int64_t(first->m_originy));
    if (!m_pixels) return;
    const int32_t fieldRows = first->m_height;
    if (first->m_pixels)
        for (int32_t k = 0; k < fieldRows; ++k)
            std::memcpy(row(2 * k), first->row(k), size_t(std::min(m_rowbytes, first->m_rowbytes)));
    if (!second->m_pixels) return;
    // The second field lands shifted by the difference of the origins; a negative shift
    // skips its leading part instead. Lengths are also cut to what the second field holds.
    const int64_t dx = (int64_t(second->m_originx) - first->m_originx) * m_bpp;
    const int64_t dy = int64_t(second->m_originy) - first->m_originy;
    const int64_t toX = std::max<int64_t>(dx, 0);
    const int64_t fromX = std::max<int64_t>(-dx, 0);
    const int64_t toRow = std::max<int64_t>(dy, 0);
    const int64_t fromRow = std::max<int64_t>(-dy, 0);
    const int64_t length =
        std::min<int64_t>(m_rowbytes - (dx < 0 ? -dx : dx), int64_t(second->m_rowbytes) - fromX);
    const int64_t rows =
        std::min<int64_t>(fieldRows - (dy < 0 ? -dy : dy), int64_t(second->m_height) - fromRow);
    if (length <= 0) return;
    for (int64_t k = 0; k < rows; ++k)
        std::memcpy(row(int32_t(2 * (toRow + k) + 1)) + toX, second->row(int32_t(fromRow + k)) + fromX,
                    size_t(length));
}
