// Construction, geometry and pixel access of the image buffer.

#include "imagecore/ZZimage.h"

#include <cstring>
#include <new>

#include "imagecore/RandomPointTable.h"
#include "platform/base/Log.h"

CZZimage::CZZimage() {
    reset();
}

// Interlace is set before setsize, which halves the frame height for a field image, and rows start
// at one byte a pixel until colourset widens them: 640 x 480 with interlace 1 stores 240 rows.
CZZimage::CZZimage(int32_t width, int32_t frameheight, int32_t fieldnumber, int32_t interlace,
                   int32_t colourmode) {
    reset();
    m_fieldnumber = fieldnumber;
    setInterlace(interlace);
    setsize(width, frameheight);
    colourset(colourmode);
}

CZZimage::~CZZimage() = default;

// Returns to an empty grey image of one byte a pixel, freeing any owned buffer; a random point
// table is renewed only when one was present.
void CZZimage::reset() {
    m_bitmapinfo.reset();
    std::memcpy(m_tag, "00", 3);
    m_fieldnumber = -1;
    m_interlace = 0;
    m_width = m_height = 0;
    m_originx = m_originy = 0;
    m_pixels = nullptr;
    m_buffer.reset();
    m_capacity = 0;
    m_stride = m_rowbytes = 0;
    m_palette = 0;
    m_zeroblack = 1;
    if (m_random) m_random = std::make_unique<CRandomPointTable>();
    m_colourmode = ZZ_GREY;
    m_bpp = 1;
    m_lutapplied = 0;
}

void CZZimage::setRandomTable(std::unique_ptr<CRandomPointTable> table) {
    m_random = std::move(table);
}

// Only the last row is counted at its row bytes, not its stride: three rows at stride 12 with 10
// row bytes reach 2 * 12 + 10 = 34 bytes.
size_t CZZimage::bytesFor(int32_t height, int32_t stride, int32_t rowbytes) {
    if (height <= 0) return 0;
    return size_t(height - 1) * size_t(stride) + size_t(rowbytes);
}

void CZZimage::setSizeFields(int32_t width, int32_t height, int32_t stride, int32_t bpp) {
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_bpp = bpp;
    m_rowbytes = width * bpp;
}

bool CZZimage::resize(int32_t w, int32_t h, int32_t bpp) {
    // 64-bit arithmetic, each step checked: a damaged header must not wrap the size round
    // to something small.
    const bool valid = w >= 0 && h >= 0 && bpp >= 1 && bpp <= 4;
    // Width is rounded up to four pixels, so each stride is a multiple of four bytes: width 5 at 3
    // bytes a pixel gives 8 * 3 = 24 bytes a row for 15 bytes of pixels.
    const int64_t stride = valid ? ((int64_t(w) + 3) / 4) * bpp * 4 : 0;
    const int64_t bytes = stride <= INT32_MAX ? stride * int64_t(h) : 0;
    if (!valid || stride > INT32_MAX || bytes > int64_t(kMaxBytes)) {
        LogPrintf("image::resize failed!\n");
        return false;
    }
    // An owned buffer of the same byte count is reused with its contents, so 8 x 2 grey becomes 4
    // x 4 grey with the same 16 bytes reinterpreted.
    if (m_buffer && uint64_t(bytes) == m_capacity) {
        setSizeFields(w, h, int32_t(stride), bpp);
        return true;
    }
    std::unique_ptr<uint8_t[]> buffer;
    if (bytes > 0) {
        buffer.reset(new (std::nothrow) uint8_t[size_t(bytes)]());
        if (!buffer) {
            LogPrintf("image::resize failed!\n");
            return false;
        }
    }
    // The old buffer goes only after the new one exists, so a failed allocation leaves the image
    // unchanged; zero bytes leave null pixels.
    m_buffer = std::move(buffer);
    m_pixels = m_buffer.get();
    m_capacity = size_t(bytes);
    setSizeFields(w, h, int32_t(stride), bpp);
    return true;
}

bool CZZimage::setsize(int32_t width, int32_t frameheight) {
    // Integer halving drops an odd last frame row: 481 frame rows make 240 stored rows.
    return resize(width, isField() ? frameheight / 2 : frameheight, m_bpp);
}

void CZZimage::colourset(int32_t mode) {
    if (mode == m_colourmode) return;
    if (mode < ZZ_GREY || mode > ZZ_BAYER) {
        LogPrintf("%s colourset %i: no such colour mode\n", m_tag, mode);
        return;
    }
    LogPrintf("%s colourset %i->%i\n", m_tag, m_colourmode, mode);
    const int32_t oldMode = m_colourmode;
    const int32_t oldBpp = m_bpp;
    m_colourmode = mode;
    m_bpp = bppFor(mode);
    // A view too narrow for three bytes a pixel stays as it was.
    if (!resize(m_width, m_height, m_bpp)) {
        m_colourmode = oldMode;
        m_bpp = oldBpp;
    }
}

bool CZZimage::setInterlace(int32_t interlace) {
    if (interlace < 0 || interlace > 2) return false;
    m_interlace = interlace;
    return true;
}

int32_t CZZimage::frameheight() const {
    return isField() ? saturate(int64_t(m_height) * 2) : m_height;
}
int32_t CZZimage::frameoriginy() const {
    return isField() ? saturate(int64_t(m_originy) * 2) : m_originy;
}

int32_t CZZimage::setframeoriginy(int32_t framerow) {
    // A field image stores frame row 7 at stored row 3, so frameoriginy then reports 6.
    m_originy = isField() ? framerow / 2 : framerow;
    return m_originy;
}

// ---------------------------------------------------------------------------
// Pixel access. The callers promise valid coordinates; the buffer check only keeps a
// broken promise from reading or writing someone else's memory.

namespace {

bool inBuffer(int64_t offset, size_t capacity) {
    return offset >= 0 && uint64_t(offset) < capacity;
}

} // namespace

int32_t CZZimage::getpixel(int32_t x, int32_t y) const {
    const int64_t row = isField() ? y / 2 : y;
    const int64_t offset = int64_t(x) * m_bpp + row * m_stride;
    return inBuffer(offset, m_capacity) ? m_pixels[offset] : 0;
}

uint32_t CZZimage::getframepixel(int32_t x, int32_t y) const {
    const int64_t row = isField() ? y / 2 : y;
    // The origin is in stored rows and is subtracted after halving: a field image with originy 10
    // finds frame row 25 in stored row 25 / 2 - 10 = 2.
    const int64_t offset = (int64_t(x) - m_originx) * m_bpp + (row - m_originy) * m_stride;
    return inBuffer(offset, m_capacity) ? m_pixels[offset] : 0;
}

int32_t CZZimage::getframepixelchecked(int32_t x, int32_t y) const {
    if (!m_pixels) return -1;
    if (x < m_originx || int64_t(x) > int64_t(m_originx) + m_width - 1) return -1;
    if (isField()) {
        // A field image covers frame rows 2 * originy to 2 * (originy + height) - 1, e.g. 20 to
        // 499 for originy 10 and 240 rows.
        if (int64_t(y) < 2 * int64_t(m_originy) || int64_t(y) > 2 * (int64_t(m_originy) + m_height) - 1)
            return -1;
    } else if (y < m_originy || int64_t(y) > int64_t(m_originy) + m_height - 1) {
        return -1;
    }
    return int32_t(getframepixel(x, y));
}

void CZZimage::setframepixel(int32_t x, int32_t y, uint8_t value) {
    const int64_t row = isField() ? y / 2 : y;
    const int64_t offset = (int64_t(x) - m_originx) * m_bpp + (row - m_originy) * m_stride;
    if (inBuffer(offset, m_capacity)) m_pixels[offset] = value;
}

bool CZZimage::takeFrom(CZZimage& decoded) {
    if (isView()) {
        // copy() would take the decoded image's display settings and tag as well.
        decoded.m_palette = m_palette;
        decoded.m_zeroblack = m_zeroblack;
        char tag[4];
        std::memcpy(tag, m_tag, sizeof tag);
        if (!copy(&decoded)) return failFile("the image does not fit the memory of this view");
        std::memcpy(m_tag, tag, sizeof tag);
    } else {
        m_buffer = std::move(decoded.m_buffer);
        m_pixels = decoded.m_pixels;
        m_capacity = decoded.m_capacity;
        decoded.m_pixels = nullptr;
        decoded.m_capacity = 0;
        setSizeFields(decoded.m_width, decoded.m_height, decoded.m_stride, decoded.m_bpp);
        m_colourmode = decoded.m_colourmode;
        m_fieldnumber = decoded.m_fieldnumber;
        m_interlace = decoded.m_interlace;
        m_originx = decoded.m_originx;
        m_originy = decoded.m_originy;
        // The decoded image is left empty and owning nothing, at one byte a pixel.
        decoded.setSizeFields(0, 0, 0, 1);
    }
    return true;
}

bool CZZimage::failFile(const std::string& why) const {
    // m_fileerror is mutable so const savers can record the reason; returning false lets callers
    // write return failFile(...).
    m_fileerror = why;
    LogPrintf("%s\n", why.c_str());
    return false;
}
