/*
 * Wraps memory owned elsewhere as a CZZimage whose limit is a byte capacity instead of an owned
 * buffer. The constructor and pointTo take raw memory, usedataof borrows another image's buffer
 * and geometry, and resizedata, reached through the virtual resize, keeps every later size change
 * inside that stride and capacity.
 */
#include "imagecore/ZZchildimage.h"

#include <cstring>

#include "platform/base/Log.h"

CZZchildimage::CZZchildimage() {
    std::memcpy(m_tag, "c0", 3);
}

CZZchildimage::CZZchildimage(int32_t width, int32_t height, uint8_t* pixels, int32_t stride,
                             int32_t fieldnumber, int32_t interlace, int32_t colourmode, size_t capacity) {
    std::memcpy(m_tag, "c0", 3);
    m_fieldnumber = fieldnumber;
    setInterlace(interlace);
    // An unknown colour mode falls back to grey, so m_bpp set here is 1 or 3.
    m_colourmode = colourmode >= ZZ_GREY && colourmode <= ZZ_BAYER ? colourmode : ZZ_GREY;
    m_bpp = bppFor(m_colourmode);
    const int64_t rowbytes = int64_t(width) * m_bpp;
    const int64_t pitch = stride < 1 ? rowbytes : stride;
    m_pixels = pixels;
    m_capacity = pixels ? capacity : 0;
    // Example: 100 RGB pixels a row at stride 0 give rowbytes and pitch 300; ten rows then need 9
    // * 300 + 300 = 3000 bytes, the last row counting only its own bytes.
    const bool fits =
        width >= 0 && height >= 0 && rowbytes <= pitch && pitch <= INT32_MAX &&
        (height == 0 || uint64_t(height - 1) * uint64_t(pitch) + uint64_t(rowbytes) <= m_capacity);
    if (!fits) {
        LogPrintf("CZZchildimage %ix%i at stride %lli does not fit %zu bytes\n", width, height,
                  static_cast<long long>(pitch), m_capacity);
        // The empty view keeps its stride when that is in range, so a later resizedata can still
        // size it within the memory.
        setSizeFields(0, 0, pitch >= 0 && pitch <= INT32_MAX ? int32_t(pitch) : 0, m_bpp);
        return;
    }
    setSizeFields(width, height, int32_t(pitch), m_bpp);
}

// The pixels belong to somebody else: forget them before the image's destructor runs.
CZZchildimage::~CZZchildimage() {
    m_pixels = nullptr;
    m_capacity = 0;
}

// Stride and pixels stay and only width, height and bpp change: with stride 300 and capacity 3000,
// (100, 10, 3) fits, while (101, 10, 3) fails because 303 bytes exceed the stride.
bool CZZchildimage::resizedata(int32_t w, int32_t h, int32_t bpp) {
    const int64_t rowbytes = int64_t(w) * bpp;
    const bool fits = w >= 0 && h >= 0 && bpp >= 1 && rowbytes <= m_stride &&
                      (h == 0 || uint64_t(h - 1) * uint64_t(m_stride) + uint64_t(rowbytes) <= m_capacity);
    if (!fits) {
        LogPrintf("fail CZZchildimage::resizedata! from %i,%i,%i to %i,%i,%i\n", m_width, m_height, m_bpp, w,
                  h, bpp);
        return false;
    }
    m_width = w;
    m_height = h;
    m_bpp = bpp;
    m_rowbytes = int32_t(rowbytes);
    return true;
}

void CZZchildimage::usedataof(CZZimage* parent) {
    if (parent == nullptr) {
        LogPrintf("usedataof(NULL)!\n");
        return;
    }
    m_width = parent->width();
    m_height = parent->height();
    m_fieldnumber = parent->fieldNumber();
    m_interlace = parent->interlace();
    m_originx = parent->originX();
    m_originy = parent->originY();
    m_colourmode = parent->colourMode();
    m_bpp = parent->bytesPerPixel();
    m_stride = parent->stride();
    m_pixels = parent->pixels();
    m_capacity = parent->capacity();
    // The view shares the parent's buffer, so that buffer must stay alive and in place while this
    // view is used.
    m_rowbytes = m_bpp * m_width;
    takeTagFrom(parent);
}

void CZZchildimage::pointTo(uint8_t* pixels, size_t capacity, int32_t stride) {
    m_pixels = pixels;
    m_capacity = pixels ? capacity : 0;
    if (stride >= 1) m_stride = stride;
    // Whatever size the view had must still fit; else it starts empty.
    if (bytesFor(m_height, m_stride, m_rowbytes) > m_capacity || m_rowbytes > m_stride) {
        m_width = m_height = m_rowbytes = 0;
    }
}
