// Conversions into images: 16-bit and double arrays, accumulators, packed 32-bit RGB,
// stacked colour planes, and the Bayer mosaic of colour cameras.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/KernelLoop.h"
#include "platform/base/Log.h"

namespace {

// The Bayer loops read two pixels as one 16-bit lane, the even one in the low byte.
static_assert(std::endian::native == std::endian::little, "Bayer pairs are read little-endian");

// One copy of the two row loops that fill greens in bayertogrey: blueRowGreens works on a row with
// blue at odd x, and redRowGreens on the row below it.
struct BayerGreyKernels {
    void (*blueRowGreens)(uint8_t* mid, const uint8_t* up, const uint8_t* down, int32_t w);
    void (*redRowGreens)(uint8_t* down, const uint8_t* mid, const uint8_t* below, int32_t w);
};

#define VANTREL_KERNEL_FILE "imagecore/ZZimage_convert_loops.h"
#include "platform/base/KernelCopies.h"

// bayertogrey takes its table of loops from bayerGreyKernels.get(); which copy of the loops that
// table points to is settled outside this file.
VANTREL_DISPATCHED_KERNEL(bayerGreyKernels, BayerGreyKernels, bayerGreyTable, "bayer to grey");

// Elements an array of rows needs: the last row only up to the image width.
uint64_t elementsFor(int32_t rows, int32_t rowlength, int32_t width) {
    // Non-positive rows or width need no elements, so any span passes. Example: 3 rows, rowlength
    // 10, width 8 need 2 * 10 + 8 = 28 values, not 30, because the padding after the last row is
    // never read.
    if (rows <= 0 || width <= 0) return 0;
    return uint64_t(rows - 1) * uint64_t(rowlength) + uint64_t(width);
}

} // namespace

// Each source value is multiplied by factor and cut to a byte by truncClamp, into the first
// m_width bytes of each row. rowlength is the source stride in values; 0 makes every row read the
// same first m_width values.
bool CZZimage::fromu16(std::span<const uint16_t> data, int32_t rowlength, double factor) {
    if (!m_pixels || rowlength < 0) return false;
    // The check runs before any byte is written, so a short span returns false and leaves the
    // image as it was.
    if (elementsFor(m_height, rowlength, m_width) > data.size()) {
        LogPrintf("%s fromu16: %zu values for %ix%i pixels\n", m_tag, data.size(), m_width, m_height);
        return false;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        const uint16_t* s = data.data() + size_t(y) * size_t(rowlength);
        uint8_t* d = row(y);
        for (int32_t x = 0; x < m_width; ++x)
            d[x] = truncClamp(s[x] * factor);
    }
    return true;
}

bool CZZimage::fromdouble(std::span<const double> data, int32_t rowlength, double factor) {
    if (!m_pixels || rowlength < 0) return false;
    if (elementsFor(m_height, rowlength, m_width) > data.size()) {
        LogPrintf("%s fromdouble: %zu values for %ix%i pixels\n", m_tag, data.size(), m_width, m_height);
        return false;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        const double* s = data.data() + size_t(y) * size_t(rowlength);
        uint8_t* d = row(y);
        for (int32_t x = 0; x < m_width; ++x)
            d[x] = truncClamp(factor * s[x]);
    }
    return true;
}

// Adds each pixel to sums, and 1 to counts, at the cell under its frame position. The
// accumulator's top-left is at (accx, accy) and this image's at its origin. Example: origin (10,
// 5), accx 8, accy 4 give dx 2 and dy 1, so pixel (0, 0) lands in cell accwidth + 2.
bool CZZimage::accumulate(std::span<uint32_t> sums, int32_t accx, int32_t accy, int32_t accwidth,
                          std::span<uint32_t> counts) const {
    if (!m_pixels || accwidth <= 0) return false;
    // Rows come from the shorter span, and the division drops a partial last row, so no index runs
    // past either span.
    const int64_t accRows = int64_t(std::min(sums.size(), counts.size()) / size_t(accwidth));
    const int64_t dx = int64_t(m_originx) - accx;
    const int64_t dy = int64_t(m_originy) - accy;
    // Only the pixels that fall on the accumulator's rows and columns.
    const int64_t x0 = std::max<int64_t>(0, -dx), x1 = std::min<int64_t>(m_width, accwidth - dx);
    // Example: dx = -3 gives x0 = 3, which skips the three pixels left of the accumulator; x1
    // stops at its right edge.
    const int64_t y0 = std::max<int64_t>(0, -dy), y1 = std::min<int64_t>(m_height, accRows - dy);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* p = row(int32_t(y));
        // When dx is negative this can be below zero and wrap as size_t; adding x, which is at
        // least -dx, wraps it back to the true index.
        const size_t base = size_t((dy + y) * accwidth + dx);
        for (int64_t x = x0; x < x1; ++x) {
            sums[base + size_t(x)] += p[x];
            counts[base + size_t(x)] += 1;
        }
    }
    return true;
}

// Each pixel becomes the mean of the cell at the same (x, y), so cell column 0 is image column 0
// and the image origin is not used.
bool CZZimage::fromaccumulator(std::span<const int32_t> sums, int32_t accwidth,
                               std::span<const uint32_t> counts) {
    if (!m_pixels || accwidth <= 0) return false;
    const size_t n = std::min(sums.size(), counts.size());
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* d = row(y);
        for (int32_t x = 0; x < m_width; ++x) {
            const size_t i = size_t(y) * size_t(accwidth) + size_t(x);
            // Cells beyond the accumulator's width or its spans, and cells never counted, give 0;
            // this also keeps the division off a zero count.
            if (x >= accwidth || i >= n || counts[i] == 0) {
                d[x] = 0;
                continue;
            }
            // Signed division truncates toward zero before the clamp: -5 / 2 = -2 gives 0, and 600
            // / 2 = 300 gives 255.
            const int64_t v = int64_t(sums[i]) / int64_t(counts[i]);
            d[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return true;
}

// Blue is the low byte of each value, then green, then red; the top byte is ignored. RGB images
// store the three bytes in that order, and other modes get the weighted sum through truncClamp.
// Example: 0x00112233 gives blue 0x33, green 0x22, red 0x11.
bool CZZimage::copyrgb32(std::span<const uint32_t> data, int32_t rowwidth, const ColourWeights& w) {
    if (m_colourmode == ZZ_BAYER) {
        LogPrintf("copyrgb32 %s=bayer not supported!\n", m_tag);
        return false;
    }
    if (!m_pixels || rowwidth < 0) return false;
    // Columns past rowwidth are not written and keep their old bytes; the size check uses this
    // same narrower width for the last row.
    const int32_t cols = std::min(m_width, rowwidth);
    if (elementsFor(m_height, rowwidth, cols) > data.size()) {
        LogPrintf("%s copyrgb32: %zu pixels for %ix%i\n", m_tag, data.size(), m_width, m_height);
        return false;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        const uint32_t* s = data.data() + size_t(y) * size_t(rowwidth);
        uint8_t* d = row(y);
        for (int32_t x = 0; x < cols; ++x) {
            const uint32_t c = s[x];
            const uint8_t b = uint8_t(c), g = uint8_t(c >> 8), r = uint8_t(c >> 16);
            if (m_colourmode == ZZ_RGB) {
                d[3 * x] = b;
                d[3 * x + 1] = g;
                d[3 * x + 2] = r;
            } else {
                d[x] = truncClamp(r * w.red + g * w.green + b * w.blue);
            }
        }
    }
    return true;
}

// Takes a grey image made of three stacked planes, each height / 3 rows, and rebuilds it as height
// / 3 colour rows. Example: height 301 and stride 100 give 100 plane rows, a stride of 300 and
// 30000 bytes; the last grey row is dropped.
bool CZZimage::planestorgb() {
    // Only grey bytes are planes; a colour or mosaic image would come out as noise.
    if (!m_pixels || m_height < 3 || m_colourmode != ZZ_GREY) return false;
    const int32_t planeRows = m_height / 3;
    const int64_t newStride = int64_t(m_stride) * 3;
    const int64_t newBytes = newStride * planeRows;
    // Refused before any allocation, with the image unchanged, when the tripled stride would leave
    // int32 or the buffer would pass kMaxBytes.
    if (newStride > INT32_MAX || newBytes > int64_t(kMaxBytes)) return false;
    const size_t planeBytes = size_t(planeRows) * size_t(m_stride);
    const int32_t colourRowBytes = m_width * 3;
    // Plane rows are taken whole (all stride bytes); a view's memory may end sooner.
    std::vector<uint8_t> viewCopy;
    const uint8_t* src = m_pixels;
    if (isView()) {
        if (bytesFor(planeRows, int32_t(newStride), colourRowBytes) > m_capacity) {
            LogPrintf("%s planestorgb: the view's memory is too small\n", m_tag);
            return false;
        }
        try {
            // Filled with zeros to the size of all three planes, so bytes past the view's capacity
            // read as 0 and not from beyond its memory.
            viewCopy.assign(3 * planeBytes, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::memcpy(viewCopy.data(), m_pixels, std::min(viewCopy.size(), m_capacity));
        src = viewCopy.data();
    }
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(newBytes)]());
    if (!out) return false;
    const uint8_t* top = src;
    const uint8_t* middle = src + planeBytes;
    const uint8_t* bottom = src + 2 * planeBytes;
    for (int32_t r = 0; r < planeRows; ++r) {
        uint8_t* d = out.get() + size_t(r) * size_t(newStride);
        const size_t o = size_t(r) * size_t(m_stride);
        for (int32_t c = 0; c < m_stride; ++c) {
            // Bottom plane to byte 0, middle plane to byte 1, top plane to byte 2.
            d[3 * c] = bottom[o + c];
            d[3 * c + 1] = middle[o + c];
            d[3 * c + 2] = top[o + c];
        }
    }
    if (isView()) {
        // A view keeps its memory and gets back only the bytes up to the last row's colour data,
        // which was checked against m_capacity above; an owned image takes the new buffer instead.
        std::memcpy(m_pixels, out.get(), bytesFor(planeRows, int32_t(newStride), colourRowBytes));
    } else {
        m_buffer = std::move(out);
        m_pixels = m_buffer.get();
        m_capacity = size_t(newBytes);
    }
    // The same pixels wide, three bytes each: blue, green, red.
    m_colourmode = ZZ_RGB;
    setSizeFields(m_width, planeRows, int32_t(newStride), bppFor(ZZ_RGB));
    return true;
}

// Demosaics into the caller's buffer as blue, green, red bytes, averaging neighbours in 2x2 blocks
// whose top-left (odd x, odd y) is a blue site. Blocks start at 1 and need one row and column past
// them, so row 0, column 0 and the last one or two rows and columns are never written.
bool CZZimage::bayertorgb(uint8_t* rgb, int32_t rowlength, size_t rgbcapacity) const {
    if (m_colourmode != ZZ_BAYER || !m_pixels || rgb == nullptr) return false;
    if (int64_t(rowlength) < int64_t(m_width) * 3) return false;
    // Capacity is checked only up to the last row's colour bytes: width 4, height 2 and rowlength
    // 12 need 12 + 12 = 24 bytes.
    if (m_height > 0 && uint64_t(m_height - 1) * uint64_t(rowlength) + uint64_t(m_width) * 3 > rgbcapacity)
        return false;
    // With fewer than four rows no block has all its neighbours, so the output is left as it was
    // and the call still succeeds.
    if (m_height < 4) return true;
    const int32_t w = m_width;
    // The output never overlaps the mosaic; saying so spares a reload after every byte stored.
    for (int32_t y = 1; y < m_height - 2; y += 2) {
        const uint8_t* __restrict r0 = row(y - 1);
        const uint8_t* __restrict r1 = row(y);
        const uint8_t* __restrict r2 = row(y + 1);
        const uint8_t* __restrict r3 = row(y + 2);
        uint8_t* __restrict o1 = rgb + size_t(y) * size_t(rowlength);
        uint8_t* __restrict o2 = o1 + rowlength;
        for (int32_t x = 1; x < w - 2; x += 2) {
            // The neighbourhood of the block (x .. x + 1, y .. y + 1), read once.
            const int a0 = r0[x - 1], a1 = r0[x], a2 = r0[x + 1];
            const int b0 = r1[x - 1], b1 = r1[x], b2 = r1[x + 1], b3 = r1[x + 2];
            const int c0 = r2[x - 1], c1 = r2[x], c2 = r2[x + 1], c3 = r2[x + 2];
            const int d1 = r3[x], d2 = r3[x + 1], d3 = r3[x + 2];
            uint8_t* p = o1 + 3 * x; // (x, y): blue site
            p[0] = uint8_t(b1);
            // Green at a blue site is the truncated mean of the four greens beside it. Red is the
            // mean of the four diagonal reds, for example 10 + 20 + 30 + 41 = 101, and 101 >> 2 =
            // 25.
            p[1] = uint8_t((a1 + b0 + b2 + c1) >> 2);
            p[2] = uint8_t((a0 + a2 + c0 + c2) >> 2);
            p[3] = uint8_t((b1 + b3) >> 1); // (x + 1, y): green in a blue row
            p[4] = uint8_t(b2);
            p[5] = uint8_t((a2 + c2) >> 1);
            uint8_t* q = o2 + 3 * x; // (x, y + 1): green in a red row
            // At a green in a red row, blue comes from above and below and red from left and
            // right; at a green in a blue row it is the other way round.
            q[0] = uint8_t((b1 + d1) >> 1);
            q[1] = uint8_t(c1);
            q[2] = uint8_t((c0 + c2) >> 1);
            q[3] = uint8_t((b1 + b3 + d1 + d3) >> 2); // (x + 1, y + 1): red site
            q[4] = uint8_t((b2 + c1 + c3 + d2) >> 2);
            q[5] = uint8_t(c2);
        }
    }
    return true;
}

// Rows are packed at width * 3 bytes, and the buffer starts zero-filled, so the border the
// demosaic skips stays black. Any refusal, whether the image is not a mosaic, has no pixels or
// cannot get memory, gives an empty vector.
std::vector<uint8_t> CZZimage::bayertorgb() const {
    std::vector<uint8_t> rgb;
    if (m_colourmode != ZZ_BAYER || !m_pixels) return rgb;
    try {
        rgb.assign(size_t(m_width) * size_t(m_height) * 3, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    bayertorgb(rgb.data(), m_width * 3, rgb.size());
    return rgb;
}

// Overwrites each green site with a mean of its red and blue neighbours and keeps the red and blue
// bytes, then marks the image grey.
void CZZimage::bayertogrey() {
    if (m_colourmode != ZZ_BAYER || !m_pixels) return;
    const int32_t w = m_width, h = m_height;
    if (w >= 1 && h >= 1) {
        // Row 0: greens between reds; the last green copies its left neighbour.
        uint8_t* p = row(0);
        int32_t x = 0;
        // Example: w = 6 averages p1 from p0 and p2, and p3 from p2 and p4, then copies p4 into
        // p5. With w = 5 the loop stops after p3, and p4, a red, stays.
        for (; x < w - 2; x += 2)
            p[x + 1] = uint8_t((p[x] + p[x + 2]) >> 1);
        if (x + 1 < w) p[x + 1] = p[x];
        // Last row: greens between blues, the first copies its right neighbour.
        p = row(h - 1);
        if (w >= 2) p[0] = p[1];
        for (x = 1; x < w - 2; x += 2)
            p[x + 1] = uint8_t((p[x] + p[x + 2]) >> 1);
    }
    if (h >= 4) {
        // Every green inside reads only reds and blues, so the rows are filled in place.
        const BayerGreyKernels& loops = bayerGreyKernels.get();
        for (int32_t y = 1; y < h - 2; y += 2) {
            const uint8_t* up = row(y - 1);
            uint8_t* mid = row(y);
            uint8_t* down = row(y + 1);
            // Column 0 of a blue row has no left neighbour, so its green averages the three
            // neighbours it has.
            if (w >= 2) mid[0] = uint8_t((up[0] + down[0] + mid[1]) / 3);
            // Fills the even x from 2 to w - 2 of row y, then the odd x from 1 to w - 3 of row y +
            // 1, which reads rows y and y + 2 for its blues.
            loops.blueRowGreens(mid, up, down, w);
            loops.redRowGreens(down, mid, row(y + 2), w);
        }
    }
    m_colourmode = ZZ_GREY;
}
