// The own image file (".zzg": a header of little-endian 32-bit integers and raw rows)
// and raw 16-bit camera rows. Every size in a header is checked against the bytes
// the file holds before anything is allocated or written.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "imagecore/ByteOrder.h"
#include "imagecore/RawSamples.h"
#include "imagecore/ZZimage.h"
#include "platform/base/Log.h"

namespace {

// Only sizes, interlace 0 to 2 and the colour mode range are checked. Field number and origins can
// take any value.
bool headerValid(const ImageFileHeader& h) {
    return h.width >= 0 && h.height >= 0 && h.interlace >= 0 && h.interlace <= 2 && h.colourmode >= ZZ_GREY &&
           h.colourmode <= ZZ_BAYER;
}

// Header in any form; its bytes on disk in *headerBytes. 0 for a short or impossible header.
int32_t readHeaderForm(CArchiveStream* file, ImageFileHeader* out, int32_t* headerBytes) {
    if (file == nullptr) return 0;
    uint8_t b[kZzgHeaderSize];
    // The oldest form is read first because every form is at least that long; its first integer
    // decides how much more to read.
    if (file->read(b, kZzgHeaderOldest) != size_t(kZzgHeaderOldest)) return 0;
    ImageFileHeader h;
    int32_t bytes = kZzgHeaderOldest;
    const int32_t first = getLEi32(b);
    // A non-negative first integer is the width of the oldest form, which has no marker, origins
    // or colour mode.
    if (first >= 0) {
        h.width = first;
        h.height = getLEi32(b + 4);
        h.fieldnumber = getLEi32(b + 8);
        h.interlace = getLEi32(b + 12);
    } else {
        // A marker of -1 is the old form with grey pixels; any other negative marker, such as -2,
        // is the current form with the colour mode at offset 32.
        bytes = first == -1 ? kZzgHeaderOld : kZzgHeaderSize;
        const size_t more = size_t(bytes - kZzgHeaderOldest);
        if (file->read(b + kZzgHeaderOldest, more) != more) return 0;
        h.fieldnumber = getLEi32(b + 8);
        h.interlace = getLEi32(b + 12);
        h.width = getLEi32(b + 16);
        h.height = getLEi32(b + 20);
        h.originx = getLEi32(b + 24);
        h.originy = getLEi32(b + 28);
        h.colourmode = first == -1 ? ZZ_GREY : getLEi32(b + 32);
    }
    if (!headerValid(h)) return 0;
    // Unsigned: two 31-bit sizes and three bytes a pixel still fit in 64 bits.
    const uint64_t pixels = uint64_t(h.width) * uint64_t(h.height) * uint64_t(CZZimage::bppFor(h.colourmode));
    // The result is returned as int32_t, so header plus pixels must stay within INT32_MAX as well
    // as under kMaxBytes. For example, 1000 x 1000 at 2 bytes a pixel passes with 2,000,000 plus
    // the header bytes.
    if (pixels > CZZimage::kMaxBytes || pixels + uint64_t(bytes) > uint64_t(INT32_MAX)) return 0;
    // Whatever form was read, the header comes back in the current form, so writing it again gives
    // a current file.
    h.marker = -2;
    h.headerlength = kZzgHeaderSize;
    if (out) *out = h;
    if (headerBytes) *headerBytes = bytes;
    // Total file size; even a 0 x 0 image returns the positive header size, so only 0 means
    // failure.
    return int32_t(pixels + bytes);
}

std::string sizeText(uint64_t got, uint64_t need) {
    return std::to_string(got) + " of " + std::to_string(need) + " bytes";
}

} // namespace

// Always writes the current marker and length, whatever form the image was loaded from.
void CZZimage::makeheader(ImageFileHeader* header) const {
    if (header == nullptr) return;
    header->marker = -2;
    header->headerlength = kZzgHeaderSize;
    header->fieldnumber = m_fieldnumber;
    header->interlace = m_interlace;
    header->width = m_width;
    header->height = m_height;
    header->originx = m_originx;
    header->originy = m_originy;
    header->colourmode = m_colourmode;
}

// The buffer is resized only when width, height or bytes per pixel change, and the members stay
// untouched if the header is invalid or resize fails.
bool CZZimage::applyheader(const ImageFileHeader* header) {
    if (header == nullptr) return false;
    const ImageFileHeader& h = *header;
    if (!headerValid(h)) return false;
    const int32_t bpp = bppFor(h.colourmode);
    // The pixels are not read here, but the buffer must hold the size it now claims.
    if ((h.width != m_width || h.height != m_height || bpp != m_bpp) && !resize(h.width, h.height, bpp))
        return false;
    m_fieldnumber = h.fieldnumber;
    m_interlace = h.interlace;
    m_originx = h.originx;
    m_originy = h.originy;
    m_colourmode = h.colourmode;
    return true;
}

bool CZZimage::writeheader(CArchiveStream* file, const ImageFileHeader* header) {
    if (file == nullptr || header == nullptr) return false;
    uint8_t b[kZzgHeaderSize];
    // The nine fields are written in the order and 4-byte offsets that readHeaderForm uses for the
    // current form.
    const int32_t fields[9] = {header->marker,    header->headerlength, header->fieldnumber,
                               header->interlace, header->width,        header->height,
                               header->originx,   header->originy,      header->colourmode};
    for (int i = 0; i < 9; ++i)
        putLEi32(b + 4 * i, fields[i]);
    return file->write(b, sizeof b);
}

// Gives the total size without checking it against the bytes left in the stream.
int32_t CZZimage::readheader(CArchiveStream* file, ImageFileHeader* header) {
    return readHeaderForm(file, header, nullptr);
}

// Applies the header and resizes the buffer, but leaves the pixels unread at the stream's
// position.
int32_t CZZimage::loadheader(CArchiveStream* file) {
    ImageFileHeader h;
    int32_t headerBytes = 0;
    const int32_t result = readHeaderForm(file, &h, &headerBytes);
    if (result <= 0) return 0;
    // The pixels follow the header; a header announcing more than the file holds is
    // damage, and must not size the buffer.
    if (file->remaining() < uint64_t(result - headerBytes)) {
        failFile("image header announces more pixels than the file holds");
        return 0;
    }
    return applyheader(&h) ? result : 0;
}

bool CZZimage::readpixels(CArchiveStream* file) {
    if (file == nullptr) return false;
    // An empty image reads nothing and counts as success.
    if (m_height == 0 || m_rowbytes == 0) return true;
    const uint64_t need = uint64_t(m_height) * uint64_t(m_rowbytes);
    // Without row padding the pixels go in one read; otherwise each row lands at row(y) and the
    // padding is left alone.
    if (m_stride == m_rowbytes) {
        const size_t got = file->read(m_pixels, size_t(need));
        if (got != need) return failFile("image file cut short: " + sizeText(got, need) + " of pixels");
        return true;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        const size_t got = file->read(row(y), size_t(m_rowbytes));
        if (got != size_t(m_rowbytes))
            return failFile("image file cut short in row " + std::to_string(y) + " of " +
                            std::to_string(m_height));
    }
    return true;
}

// Header and file length are both checked before resize, so a damaged header cannot size the
// buffer.
bool CZZimage::readfile(CArchiveStream* file) {
    ImageFileHeader h;
    const uint64_t before = file ? file->remaining() : 0;
    if (readheader(file, &h) <= 0) return failFile("not an image file, or its header is damaged");
    const uint64_t need = uint64_t(h.width) * uint64_t(h.height) * uint64_t(bppFor(h.colourmode));
    // file is non-null here, since readheader returns 0 for a null stream.
    if (file->remaining() < need)
        return failFile("image file cut short: " + sizeText(file->remaining(), need) +
                        " of pixels (file of " + std::to_string(before) + " bytes)");
    // Everything is checked; from here on only a failing device could stop the read.
    // Reading in place lets a frame of the same size reuse the buffer.
    const int32_t oldMode = m_colourmode;
    // The mode is set before resize and restored if it fails, so a failed allocation leaves the
    // image's mode as it was; the other fields change only after resize succeeds.
    m_colourmode = h.colourmode;
    if (!resize(h.width, h.height, bppFor(h.colourmode))) {
        m_colourmode = oldMode;
        return failFile("no memory for an image of " + std::to_string(h.width) + " x " +
                        std::to_string(h.height));
    }
    m_fieldnumber = h.fieldnumber;
    m_interlace = h.interlace;
    m_originx = h.originx;
    m_originy = h.originy;
    return readpixels(file);
}

bool CZZimage::writepixels(CArchiveStream* file) const {
    if (file == nullptr) return false;
    if (m_height == 0 || m_rowbytes == 0) return true;
    // Writes m_rowbytes per row, never the stride's padding, matching what readpixels expects.
    if (m_stride == m_rowbytes) return file->write(m_pixels, size_t(m_height) * size_t(m_rowbytes));
    for (int32_t y = 0; y < m_height; ++y)
        if (!file->write(row(y), size_t(m_rowbytes))) return false;
    return true;
}

bool CZZimage::writefile(CArchiveStream* file) const {
    ImageFileHeader h;
    makeheader(&h);
    return writeheader(file, &h) && writepixels(file);
}

bool CZZimage::readROI(CArchiveStream* file, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (file == nullptr) return false;
    // Rows are later found by absolute seeks, so start and end are fixed from the stream before
    // the header is read.
    const uint64_t start = file->position();
    const uint64_t end = start + file->remaining();
    ImageFileHeader hdr;
    int32_t headerBytes = 0;
    if (readHeaderForm(file, &hdr, &headerBytes) <= 0)
        return failFile("not an image file, or its header is damaged");
    if (hdr.colourmode != m_colourmode) {
        LogPrintf("%s readROI: colour mode %i in the file, %i here\n", m_tag, hdr.colourmode, m_colourmode);
        return failFile("the image file's colour mode differs from the image's");
    }
    if (x < 0 || y < 0) return failFile("rectangle outside the image");
    const bool fileField = hdr.interlace == 1 || hdr.interlace == 2;
    int64_t fileRows = hdr.height;
    int32_t firstRow = 0, step = 1;
    bool doubled = false;
    // A field file shown in a frame image uses each file row twice.
    if (fileField && !isField()) {
        fileRows *= 2; // every file row fills two image rows
        doubled = true;
    } else if (!fileField && isField()) {
        // A frame file read into a field image takes file rows 0, 2, 4 for interlace 1 or 2 and 1,
        // 3, 5 for interlace 2. A 7-row file gives 3 rows.
        fileRows = hdr.height / 2; // every second file row, the one of this field
        step = 2;
        firstRow = m_interlace == 2 ? 1 : 0;
    }
    // For example, an image 640 wide with x 600, w 100 and a file 800 wide gives 40 columns. Each
    // row is read from the file's column 0 and placed at column x.
    const int64_t cols = std::min<int64_t>({int64_t(m_width) - x, w, hdr.width});
    const int64_t rows = std::min<int64_t>({int64_t(m_height) - y, h, fileRows});
    if (cols <= 0 || rows <= 0 || !m_pixels) return true;
    // The colour modes match, so file rows are hdr.width pixels of m_bpp bytes.
    const uint64_t fileRowBytes = uint64_t(hdr.width) * uint64_t(m_bpp);
    auto fileRowOf = [&](int64_t r) { return doubled ? r / 2 : firstRow + r * step; };
    // fileRowOf never decreases, so the end of the last row read is the furthest byte needed;
    // checking it before any seek keeps a short file from filling part of the image.
    const uint64_t lastEnd = start + uint64_t(headerBytes) + uint64_t(fileRowOf(rows - 1)) * fileRowBytes +
                             uint64_t(cols) * uint64_t(m_bpp);
    if (lastEnd > end) return failFile("image file cut short: " + sizeText(end - start, lastEnd - start));
    for (int64_t r = 0; r < rows; ++r) {
        const uint64_t at = start + uint64_t(headerBytes) + uint64_t(fileRowOf(r)) * fileRowBytes;
        uint8_t* to = row(int32_t(y + r)) + size_t(x) * size_t(m_bpp);
        const size_t n = size_t(cols) * size_t(m_bpp);
        if (!file->seek(int64_t(at), CArchiveStream::begin) || file->read(to, n) != n)
            return failFile("image file could not be read in row " + std::to_string(r));
    }
    return true;
}

bool CZZimage::writeROI(CArchiveStream* file, int32_t x, int32_t y, int32_t w, int32_t h) const {
    // The rectangle is clamped to the image. One starting past the right or bottom edge writes a
    // header with 0 columns or rows, keeping the image's other header fields.
    if (file == nullptr || x < 0 || y < 0) return false;
    const int32_t cols = std::max(0, std::min(m_width - x, w));
    const int32_t rows = std::max(0, std::min(m_height - y, h));
    ImageFileHeader hdr;
    makeheader(&hdr);
    hdr.width = cols;
    hdr.height = rows;
    if (!writeheader(file, &hdr)) return false;
    for (int32_t r = 0; r < rows; ++r)
        if (!file->write(row(y + r) + size_t(x) * size_t(m_bpp), size_t(cols) * size_t(m_bpp))) return false;
    return true;
}

bool CZZimage::writefield(CArchiveStream* file, int32_t selector) const {
    if (file == nullptr) return false;
    ImageFileHeader hdr;
    makeheader(&hdr);
    // A frame with selector 1 or 2 writes every second row from selector - 1, so a 5-row frame
    // gives rows 0 and 2 for selector 1, or 1 and 3 for selector 2.
    if (!isField() && (selector == 1 || selector == 2)) {
        hdr.height = m_height / 2;
        hdr.originy = m_originy / 2;
        hdr.interlace = selector;
        if (!writeheader(file, &hdr)) return false;
        for (int32_t k = 0; k < hdr.height; ++k)
            if (!file->write(row(2 * k + selector - 1), size_t(m_rowbytes))) return false;
        return true;
    }
    // A field image, or a frame with another selector, is written whole; only a field's interlace
    // is replaced by the selector.
    if (isField()) hdr.interlace = selector;
    return writeheader(file, &hdr) && writepixels(file);
}

// The image keeps its current size; the file must hold width x height 16-bit samples, 2 bytes
// each, checked before reading.
bool CZZimage::readraw16(CArchiveStream* file) {
    if (file == nullptr) return false;
    if (m_height <= 0 || m_width <= 0 || !m_pixels) return true;
    const uint64_t need = uint64_t(m_height) * uint64_t(m_width) * 2;
    if (file->remaining() < need)
        return failFile("raw frame file cut short: " + sizeText(file->remaining(), need));
    RawRowsParams rows;
    rows.width = m_width;
    rows.rows = uint64_t(m_height);
    rows.dstStride = size_t(m_stride);
    if (!ReadRawRows(file, m_pixels, rows)) return failFile("raw frame file could not be read");
    return true;
}
