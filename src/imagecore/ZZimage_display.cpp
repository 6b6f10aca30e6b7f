// The display header with its colour table, the palettes, the automatic contrast
// stretch, and what a painter needs to draw an image.

#include <cstring>
#include <new>

#include "imagecore/DisplayPalettes.h"
#include "imagecore/ZZimage.h"

// Builds a fresh header for the current size and colour mode, giving null rather than throwing
// when memory runs out. Grey images get an 8-bit indexed header using all 256 table entries;
// colour images get a 24-bit header with no table.
std::unique_ptr<BITMAPINFO> CZZimage::makebitmapinfo(const DisplayContrast& contrast) {
    std::unique_ptr<BITMAPINFO> info(new (std::nothrow) BITMAPINFO{});
    if (!info) return nullptr;
    const bool grey = m_colourmode == ZZ_GREY;
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = m_width;
    h.biHeight = -m_height;
    h.biPlanes = 1;
    h.biBitCount = grey ? 8 : 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(int64_t(m_rowbytes) * m_height);
    h.biClrUsed = grey ? 256 : 0;
    if (grey) {
        // The table is rebuilt from the palette, so it holds no stretch yet; applylut sets the
        // flag again if it stretches.
        m_lutapplied = 0;
        fillpalette(m_palette, info->bmiColors);
        applylut(info->bmiColors, contrast);
        // Entry 0 is blackened after the stretch so that the stretch cannot overwrite it.
        if (m_zeroblack) info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    }
    return info;
}

// Keeps the existing table and refreshes only the size fields and the contrast, so a palette or
// zero-black change needs makebitmapinfo instead.
void CZZimage::updatebitmapinfo(const DisplayContrast& contrast) {
    if (!m_bitmapinfo) {
        m_bitmapinfo = makebitmapinfo(contrast);
        return;
    }
    BITMAPINFOHEADER& h = m_bitmapinfo->bmiHeader;
    h.biWidth = m_width;
    h.biHeight = -m_height;
    h.biSizeImage = uint32_t(int64_t(m_rowbytes) * m_height);
    applylut(m_bitmapinfo->bmiColors, contrast);
}

// An index of -1 rebuilds the table with the current palette. Other indices wrap at the ends, so
// 10 becomes 0 and -2 becomes 9. Picking the palette already in use returns without a rebuild.
int32_t CZZimage::setpalette(int32_t index, const DisplayContrast& contrast) {
    if (index != -1) {
        if (index < 0) index = 9;
        if (index > 9) index = 0;
        if (index == m_palette) return m_palette;
        m_palette = index;
    }
    m_bitmapinfo = makebitmapinfo(contrast);
    return m_palette;
}

uint8_t CZZimage::setzeroblack(uint8_t flag, const DisplayContrast& contrast) {
    m_zeroblack = flag;
    m_bitmapinfo = makebitmapinfo(contrast);
    return flag;
}

// Acts only on grey images showing palette 0. m_lutapplied records whether the table holds a
// stretch, so turning automatic contrast off restores the grey ramp once rather than on every
// call.
void CZZimage::applylut(RGBQUAD* table, const DisplayContrast& contrast) {
    if (table == nullptr || m_colourmode != ZZ_GREY || m_palette != 0) return;
    if (contrast.autoContrast) {
        // levels writes dark and bright only when there are pixels; otherwise these defaults reach
        // contraststretch.
        uint8_t mode = 128, d = 0, b = 255;
        levels(32, &mode, &d, &b, 10);
        contraststretch(table, d, b, contrast.limits.adjustpaldark, contrast.limits.adjustpallight);
        m_lutapplied = 1;
    } else if (m_lutapplied) {
        greyramp(table);
        m_lutapplied = 0;
    }
}

void CZZimage::refreshlut(const DisplayContrast& contrast) {
    if (m_bitmapinfo) applylut(m_bitmapinfo->bmiColors, contrast);
}

// Fills out with what a painter needs, refreshing the header first. It gives false for a null out,
// an image without pixels, or memory that cannot be had.
bool CZZimage::preparedraw(ImageDisplayBits* out, const DisplayContrast& contrast) {
    if (out == nullptr || !m_pixels) return false;
    updatebitmapinfo(contrast);
    if (!m_bitmapinfo) return false;
    out->width = m_width;
    out->height = m_height;
    out->target = CRect(m_originx, frameoriginy(), saturate(int64_t(m_originx) + m_width),
                        saturate(int64_t(frameoriginy()) + frameheight()));
    out->indexed = m_colourmode == ZZ_GREY;
    if (out->indexed)
        std::memcpy(out->colours.data(), m_bitmapinfo->bmiColors, sizeof m_bitmapinfo->bmiColors);
    // The converted rows keep their memory from draw to draw when the caller keeps bits.
    if (m_colourmode == ZZ_BAYER) {
        try {
            // A Bayer mosaic is converted to three bytes a pixel, with rows packed at width * 3
            // bytes.
            out->converted.assign(size_t(m_width) * size_t(m_height) * 3, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        bayertorgb(out->converted.data(), m_width * 3, out->converted.size());
        out->bits = out->converted.data();
        out->bytesPerLine = m_width * 3;
        return true;
    }
    out->bytesPerLine = m_stride;
    const size_t whole = size_t(m_height) * size_t(m_stride);
    // Pixels are drawn in place only when height full strides fit the buffer. With height 100 and
    // stride 400 that is 40000 bytes, so a buffer of 39960 forces the zero-padded copy below.
    if (whole <= m_capacity) {
        out->converted.clear();
        out->bits = m_pixels;
        return true;
    }
    // A view whose last row ends at its memory: a painter may read whole lines.
    try {
        out->converted.assign(whole, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(out->converted.data(), m_pixels, m_capacity);
    out->bits = out->converted.data();
    return true;
}

// The DIB is read in colour only when the image is RGB; out receives -1 for a top-down DIB and 0
// otherwise.
bool CZZimage::pastedib(std::span<const uint8_t> dib, int32_t* out, const ColourWeights& weights) {
    int32_t topdown = 0;
    if (!readdibInto(dib, m_colourmode == ZZ_RGB, &topdown, weights, true)) return false;
    if (out) *out = topdown ? -1 : 0;
    return true;
}
