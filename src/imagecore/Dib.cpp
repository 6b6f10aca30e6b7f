/*
 * Reads, checks and writes Windows device-independent bitmaps held in memory or in archive
 * streams. ReadDIBFile and ReadDIBHeader strip the 14-byte file header and return the packed DIB
 * after it. ParseDib checks that packed DIB's header, masks, colour table and pixel extent against
 * its length and returns a DibLayout. DibIndices uses that layout to turn palette bitmaps, plain
 * or run-length coded, into one byte per pixel. SaveDIB goes the other way, writing a file header,
 * info header, table and padded rows, with every multi-byte field in little-endian order.
 */
#include "imagecore/Dib.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imagecore/ByteOrder.h"

uint32_t DibNumColors(const BITMAPINFOHEADER& header) {
    // A count in biClrUsed is only taken from an info header or larger, which is where the field
    // exists; otherwise the depth decides: 1, 4 and 8 bits give 2, 16 and 256 entries, and deeper
    // bitmaps none.
    if (header.biSize >= kBitmapInfoHeaderSize && header.biClrUsed != 0) return header.biClrUsed;
    switch (header.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint64_t PaletteSize(const BITMAPINFOHEADER& header) {
    // Entries are three bytes after an OS/2 core header and four after any other, so 256 colours
    // take 768 or 1024 bytes.
    return uint64_t(DibNumColors(header)) * (header.biSize == kBitmapCoreHeaderSize ? 3 : 4);
}

// Rows are padded to a multiple of four bytes: 24 bits at width 5 is 120 bits, (120 + 31) / 32 = 4
// words, 16 bytes. A width of zero or less gives 0.
uint64_t DibRowBytes(uint32_t bitCount, int64_t width) {
    if (width <= 0) return 0;
    return ((uint64_t(bitCount) * uint64_t(width) + 31) / 32) * 4;
}

namespace {

// Lays the info header's fields out at their fixed offsets in little-endian order; getInfoHeader
// below reads the same layout back.
void putInfoHeader(uint8_t* p, const BITMAPINFOHEADER& h) {
    putLE32(p + 0, h.biSize);
    putLEi32(p + 4, h.biWidth);
    putLEi32(p + 8, h.biHeight);
    putLE16(p + 12, h.biPlanes);
    putLE16(p + 14, h.biBitCount);
    putLE32(p + 16, h.biCompression);
    putLE32(p + 20, h.biSizeImage);
    putLEi32(p + 24, h.biXPelsPerMeter);
    putLEi32(p + 28, h.biYPelsPerMeter);
    putLE32(p + 32, h.biClrUsed);
    putLE32(p + 36, h.biClrImportant);
}

BITMAPINFOHEADER getInfoHeader(const uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = getLE32(p + 0);
    h.biWidth = getLEi32(p + 4);
    h.biHeight = getLEi32(p + 8);
    h.biPlanes = getLE16(p + 12);
    h.biBitCount = getLE16(p + 14);
    h.biCompression = getLE32(p + 16);
    h.biSizeImage = getLE32(p + 20);
    h.biXPelsPerMeter = getLEi32(p + 24);
    h.biYPelsPerMeter = getLEi32(p + 28);
    h.biClrUsed = getLE32(p + 32);
    h.biClrImportant = getLE32(p + 36);
    return h;
}

// The header at the start of a packed DIB; an OS/2 header's fields are put where an info
// header has them. False when the bytes are too few for the header they start.
bool readHeader(std::span<const uint8_t> dib, BITMAPINFOHEADER* h) {
    // An OS/2 core header stores width and height as unsigned 16-bit values and has no compression
    // or colour-count fields; those stay zero from the value-initialised struct, so DibNumColors
    // falls back to the bit depth.
    if (dib.size() >= kBitmapCoreHeaderSize && getLE32(dib.data()) == kBitmapCoreHeaderSize) {
        *h = BITMAPINFOHEADER{};
        h->biSize = kBitmapCoreHeaderSize;
        h->biWidth = getLE16(dib.data() + 4);
        h->biHeight = getLE16(dib.data() + 6);
        h->biPlanes = getLE16(dib.data() + 8);
        h->biBitCount = getLE16(dib.data() + 10);
        return true;
    }
    // Anything else is read as an info header; larger variants share its first fields, and only
    // those are read here.
    if (dib.size() < kBitmapInfoHeaderSize) return false;
    *h = getInfoHeader(dib.data());
    return true;
}

} // namespace

// Writes a complete bitmap file: file header, the caller's info header, the colour table, then
// each row padded with zero bytes. Only uncompressed images with a plain info header are written,
// and biSizeImage is filled in within the caller's own header.
bool SaveDIB(BITMAPINFO* info, CArchiveStream* file, const uint8_t* bits, int32_t bitsStride) {
    if (info == nullptr || file == nullptr) return false;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != kBitmapInfoHeaderSize) return false;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return false;
    if (h.biWidth < 0 || h.biHeight == INT32_MIN) return false;
    const uint64_t colours = PaletteSize(h);
    // colours is a byte count here; it must fit the caller's bmiColors array, which the loop below
    // reads four bytes per entry.
    if (colours > sizeof(info->bmiColors)) return false;
    const uint64_t rowBytes = DibRowBytes(h.biBitCount, h.biWidth);
    // A negative height marks top-down rows; rows are counted by its magnitude and written in the
    // order the caller gives them, without flipping.
    const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
    const uint64_t imageSize = rowBytes * rows;
    const uint64_t headerAndTable = kBitmapInfoHeaderSize + colours;
    const uint64_t fileSize = kBitmapFileHeaderSize + headerAndTable + imageSize;
    // The file header's size field is 32 bits, so a larger image is refused before anything is
    // written.
    if (fileSize > UINT32_MAX) return false;
    if (imageSize > 0 && bits == nullptr) return false;
    h.biSizeImage = uint32_t(imageSize);

    // Zero-filled, so the file header's reserved bytes 6 to 9 stay zero.
    std::vector<uint8_t> head(size_t(kBitmapFileHeaderSize + headerAndTable), 0);
    head[0] = 'B';
    head[1] = 'M';
    putLE32(head.data() + 2, uint32_t(fileSize));
    // The pixels start right after the headers and table: 14 + 40 + 1024 = 1078 for an 8-bit image
    // with a full table.
    putLE32(head.data() + 10, uint32_t(kBitmapFileHeaderSize + headerAndTable));
    putInfoHeader(head.data() + kBitmapFileHeaderSize, h);
    uint8_t* table = head.data() + kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    // Each RGBQUAD goes out as blue, green, red, reserved, the order a DIB table holds.
    for (uint64_t i = 0; i < colours / 4; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        table[4 * i + 0] = q.rgbBlue;
        table[4 * i + 1] = q.rgbGreen;
        table[4 * i + 2] = q.rgbRed;
        table[4 * i + 3] = q.rgbReserved;
    }
    if (!file->write(head.data(), head.size())) return false;
    if (rows == 0 || rowBytes == 0) return true;

    // Only the bytes that hold pixels are taken from the caller; the padding is ours.
    const size_t dataBytes = size_t((uint64_t(h.biBitCount) * uint64_t(h.biWidth) + 7) / 8);
    // A stride of zero or less means the caller's rows are packed at the padded row size.
    const size_t stride = bitsStride > 0 ? size_t(bitsStride) : size_t(rowBytes);
    // The row buffer starts zeroed and only its first dataBytes are overwritten each time, so the
    // padding stays zero: 24 bits at width 5 copies 15 bytes and writes 16.
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (uint64_t r = 0; r < rows; ++r) {
        std::memcpy(row.data(), bits + r * stride, std::min(dataBytes, row.size()));
        if (!file->write(row.data(), row.size())) return false;
    }
    return true;
}

// Fills bmiColors from index 0 with palette[first] onward, each COLORREF becoming an RGBQUAD with
// a zero reserved byte. An empty palette succeeds without touching info; a range past the
// palette's end fails before anything is written.
bool PaletteToDibColors(std::span<const COLORREF> palette, BITMAPINFO* info, int32_t first, int32_t count) {
    if (palette.empty()) return true;
    if (info == nullptr || first < 0 || count < 0 || count > 256) return false;
    if (uint64_t(first) + uint64_t(count) > palette.size()) return false;
    for (int32_t i = 0; i < count; ++i) {
        const COLORREF c = palette[size_t(first + i)];
        info->bmiColors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    return true;
}

namespace {

// The 14-byte file header; the bits offset into *offBits. False unless it starts "BM".
bool readFileHeader(CArchiveStream* file, uint32_t* offBits) {
    uint8_t fh[kBitmapFileHeaderSize];
    // offBits at offset 10 is where the pixels begin, counted from the start of the file.
    if (file == nullptr || file->read(fh, sizeof fh) != sizeof fh) return false;
    if (fh[0] != 'B' || fh[1] != 'M') return false;
    if (offBits) *offBits = getLE32(fh + 10);
    return true;
}

std::optional<std::vector<uint8_t>> readBytes(CArchiveStream* file, uint64_t n) {
    // Checked against what the stream still holds before allocating, so a size taken from a
    // damaged header cannot ask for more memory than the file can supply.
    if (n > file->remaining()) return std::nullopt;
    std::vector<uint8_t> bytes(size_t(n), 0);
    if (n > 0 && file->read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadDIBFile(CArchiveStream* file) {
    if (!readFileHeader(file, nullptr)) return std::nullopt;
    // Everything after the file header is the packed DIB that ParseDib takes.
    return readBytes(file, file->remaining());
}

std::optional<std::vector<uint8_t>> ReadDIBHeader(CArchiveStream* file, uint32_t* bitsSize) {
    uint32_t offBits = 0;
    if (!readFileHeader(file, &offBits)) return std::nullopt;
    // offBits must leave room for the file header and a 40-byte info header; everything from there
    // up to offBits, header plus any masks and table, is returned.
    if (offBits < kBitmapFileHeaderSize + kBitmapInfoHeaderSize) return std::nullopt;
    auto header = readBytes(file, offBits - kBitmapFileHeaderSize);
    if (!header) return std::nullopt;
    // The size reported is what remains in the stream, clipped to 32 bits, not a size the header
    // declares.
    if (bitsSize) *bitsSize = uint32_t(std::min<uint64_t>(file->remaining(), UINT32_MAX));
    return header;
}

std::optional<std::vector<uint8_t>> ReadDIBHeaderBits(CArchiveStream* file, std::vector<uint8_t>* bits) {
    uint32_t size = 0;
    auto header = ReadDIBHeader(file, &size);
    if (!header || bits == nullptr) return std::nullopt;
    auto data = readBytes(file, size);
    if (!data) return std::nullopt;
    *bits = std::move(*data);
    return header;
}

// The size of a packed DIB as its header describes it: header, masks, table and pixel rows. An
// unknown header gives the bytes passed in, and a sum that overflows gives UINT64_MAX. A 40-byte
// header at 8 bits, width 10, height -3 gives 40 + 1024 + 12 x 3 = 1100.
uint64_t DibDeclaredSize(std::span<const uint8_t> head) {
    BITMAPINFOHEADER h;
    if (!readHeader(head, &h) || (h.biSize < kBitmapInfoHeaderSize && h.biSize != kBitmapCoreHeaderSize))
        return head.size();
    const bool masksFollow = h.biCompression == BI_BITFIELDS && h.biSize == kBitmapInfoHeaderSize;
    // Run-length pixels have no size implied by the dimensions, so the header's biSizeImage is
    // taken as it stands.
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        return uint64_t(h.biSize) + PaletteSize(h) + h.biSizeImage;
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    uint64_t bits = 0, total = 0;
    if (__builtin_mul_overflow(DibRowBytes(h.biBitCount, h.biWidth), rows, &bits) ||
        __builtin_add_overflow(uint64_t(h.biSize) + (masksFollow ? 12 : 0) + PaletteSize(h), bits, &total))
        return UINT64_MAX;
    return total;
}

namespace {
constexpr uint64_t kRunLengthRatio = 4096; // the most pixels a byte of run-length bits may give
} // namespace

// pos walks from the end of the header past any masks and the table to the pixels, so bitsOffset
// is measured from the DIB's start, not from the file header's offBits. Each length test subtracts
// from dib.size() only once pos is known not to exceed it, so no sum can overflow.
std::optional<DibLayout> ParseDib(std::span<const uint8_t> dib, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<DibLayout> {
        if (error) *error = why;
        return std::nullopt;
    };
    DibLayout d;
    if (!readHeader(dib, &d.header)) return fail("the bitmap header is cut short");
    const BITMAPINFOHEADER& h = d.header;
    const bool core = h.biSize == kBitmapCoreHeaderSize;
    if ((h.biSize < kBitmapInfoHeaderSize && !core) || h.biSize > dib.size())
        return fail("the bitmap header size does not fit the file");
    // A negative height means top-down rows; INT32_MIN is refused because its magnitude does not
    // fit the int height taken below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return fail("the bitmap has no valid width or height");
    if (h.biPlanes != 1) return fail("the bitmap has more than one plane");
    d.bitCount = h.biBitCount;
    if (d.bitCount != 1 && d.bitCount != 4 && d.bitCount != 8 && d.bitCount != 16 && d.bitCount != 24 &&
        d.bitCount != 32)
        return fail("the bitmap's bit depth is not supported (1, 4, 8, 16, 24 or 32 bits)");
    d.compression = h.biCompression;
    uint64_t pos = h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (d.bitCount != 16 && d.bitCount != 32) return fail("bit-field masks on a bitmap without them");
        // A plain info header is followed by the three masks; later headers hold them.
        const uint8_t* m = nullptr;
        if (h.biSize == kBitmapInfoHeaderSize) {
            if (dib.size() < pos + 12) return fail("the bitmap's colour masks are cut short");
            m = dib.data() + pos;
            pos += 12;
        } else {
            if (h.biSize < kBitmapInfoHeaderSize + 12) return fail("the bitmap's colour masks are missing");
            m = dib.data() + kBitmapInfoHeaderSize;
        }
        for (int i = 0; i < 3; ++i)
            d.masks[i] = getLE32(m + 4 * i);
        if (d.masks[0] == 0 || d.masks[1] == 0 || d.masks[2] == 0)
            return fail("a colour mask of the bitmap is empty");
        d.hasMasks = true;
    } else if (h.biCompression == BI_RGB) {
        // Uncompressed 16-bit pixels take the 5-5-5 layout: red in bits 10 to 14, green in 5 to 9,
        // blue in 0 to 4.
        if (d.bitCount == 16) {
            d.masks[0] = 0x7C00;
            d.masks[1] = 0x03E0;
            d.masks[2] = 0x001F;
            d.hasMasks = true;
        }
    } else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        if (d.bitCount != (h.biCompression == BI_RLE8 ? 8u : 4u))
            return fail("the bitmap's run-length compression does not match its bit depth");
        if (h.biHeight < 0) return fail("a run-length bitmap cannot be stored top-down");
    } else {
        return fail("the bitmap's compression is not supported");
    }
    const uint64_t table = PaletteSize(h);
    // pos cannot exceed dib.size() here: it is biSize, checked above, plus at most 12 mask bytes
    // that were checked as well.
    if (table > dib.size() - pos) return fail("the bitmap's colour table runs past the end of the file");
    d.tableOffset = pos;
    // Deeper bitmaps may carry a table, which is stepped over but not used as a palette.
    d.tableEntries = d.bitCount <= 8 ? DibNumColors(h) : 0;
    d.tableEntryBytes = core ? 3 : 4;
    pos += table;
    d.width = h.biWidth;
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.topDown = h.biHeight < 0;
    d.rowBytes = DibRowBytes(d.bitCount, d.width);
    d.bitsOffset = pos;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        d.bitsBytes = dib.size() - pos;
        // A nonzero biSizeImage narrows the coded bytes; zero means they run to the end of the
        // DIB.
        if (h.biSizeImage != 0) {
            if (h.biSizeImage > d.bitsBytes)
                return fail("the bitmap's compressed pixels run past the end of the file");
            d.bitsBytes = h.biSizeImage;
        }
        // Runs may expand a lot, but a few bytes naming a picture of hundreds of
        // megabytes are damage, not compression.
        if (uint64_t(d.width) * uint64_t(d.height) > d.bitsBytes * kRunLengthRatio)
            return fail("the bitmap's compressed pixels are far too few for its size");
        return d;
    }
    const uint64_t need = d.rowBytes * uint64_t(d.height);
    // The division catches a product that wrapped around; a rowBytes of zero is refused before it
    // is divided by.
    if (d.rowBytes == 0 || need / d.rowBytes != uint64_t(d.height) || need > dib.size() - pos)
        return fail("the bitmap's pixels run past the end of the file");
    d.bitsBytes = need;
    return d;
}

namespace {

// Run-length bits: a count and a value repeat the value (RLE4: its two nibbles in turn);
// a zero count starts an escape: 0 end of line, 1 end of bitmap, 2 a move right and up,
// and n >= 3 n literal pixels, padded to a 16-bit boundary. Positions run to the end of
// the stored row, padding included: other programs code the padding pixels too (a run
// of them at x = width), and viewers drop them.
bool expandRunLength(std::span<const uint8_t> s, const DibLayout& d, uint8_t* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const bool four = d.compression == BI_RLE4;
    const uint64_t width = uint64_t(d.width), height = uint64_t(d.height);
    // Pixels a stored row holds, padding included: rowBytes for RLE8, two per byte for RLE4. Width
    // 5 at 8 bits has 8 stored pixels, 5 of them kept.
    const uint64_t stored = d.rowBytes * (four ? 2 : 1);
    uint64_t x = 0, y = 0;
    size_t p = 0;
    // room: a run must start on a row inside the picture and not pass the stored row's end. kept:
    // how many of its pixels fall before width, so padding pixels are checked but not written.
    // With width 5 and 8 stored, a run of 3 at x = 5 passes and writes nothing, while a run of 4
    // fails.
    auto room = [&](uint64_t n) { return y < height && n <= stored - x; };
    auto kept = [&](uint64_t n) { return x < width ? std::min(n, width - x) : 0; };
    while (true) {
        if (p + 2 > s.size()) {
            if (p == s.size() && y >= height) return true; // last line ended, no end mark
            return fail("the bitmap's compressed pixels end before the end-of-bitmap mark");
        }
        const uint8_t count = s[p], value = s[p + 1];
        p += 2;
        if (count > 0) {
            if (!room(count)) return fail("a run of the bitmap's compressed pixels leaves the picture");
            // Rows go out in stored order, y counted from the first coded row, one byte per pixel.
            uint8_t* o = out + y * width;
            for (uint64_t i = 0, n = kept(count); i < n; ++i)
                o[x + i] = four ? uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F) : value;
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (p + 2 > s.size()) return fail("the bitmap's compressed pixels end inside a move");
            const uint64_t dx = s[p], dy = s[p + 1];
            p += 2;
            // A move may land on the row after the last only with no horizontal part; after it,
            // every further run fails room and only an end mark is accepted.
            if (x + dx > stored || y + dy > height || (dx > 0 && y + dy == height))
                return fail("a move in the bitmap's compressed pixels leaves the picture");
            x += dx;
            y += dy;
        } else {
            // A literal of n RLE4 pixels takes (n + 1) / 2 bytes: 5 pixels take 3 bytes, then one
            // pad byte keeps the data on a 16-bit boundary.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (bytes > s.size() - p) return fail("the bitmap's compressed pixels end inside a literal run");
            if (!room(value)) return fail("a run of the bitmap's compressed pixels leaves the picture");
            uint8_t* o = out + y * width;
            for (uint64_t i = 0, n = kept(value); i < n; ++i)
                o[x + i] = four ? uint8_t(i % 2 == 0 ? s[p + i / 2] >> 4 : s[p + i / 2] & 0x0F) : s[p + i];
            x += value;
            p += bytes + (bytes & 1);
            if (p > s.size()) p = s.size(); // a missing pad byte at the very end
        }
    }
}

} // namespace

// Unpacks palette indices to one byte per pixel, rows in stored order, using the offsets ParseDib
// found. The buffer is zeroed first, so pixels a run-length bitmap skips with a move or an early
// end of line read as index 0.
bool DibIndices(std::span<const uint8_t> dib, const DibLayout& d, std::vector<uint8_t>* indices,
                std::string* error) {
    const size_t width = size_t(d.width), height = size_t(d.height);
    // width x height comes from the header and may exceed what memory allows; the failure is
    // reported rather than thrown.
    try {
        indices->assign(width * height, 0);
    } catch (const std::bad_alloc&) {
        if (error) *error = "no memory for the bitmap's pixels";
        return false;
    }
    const std::span<const uint8_t> bits = dib.subspan(size_t(d.bitsOffset), size_t(d.bitsBytes));
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4)
        return expandRunLength(bits, d, indices->data(), error);
    // Pixels are packed most significant bits first: at 4 bits, x = 3 gives shift 8 - 4 x 2 = 0,
    // the low nibble of byte 1; at 1 bit, x = 0 gives shift 7.
    const unsigned perByte = 8 / d.bitCount, mask = (1u << d.bitCount) - 1;
    for (size_t r = 0; r < height; ++r) {
        const uint8_t* s = bits.data() + r * d.rowBytes;
        uint8_t* o = indices->data() + r * width;
        if (d.bitCount == 8) {
            std::memcpy(o, s, width);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            const unsigned shift = 8 - d.bitCount * (unsigned(x % perByte) + 1);
            o[x] = uint8_t((s[x / perByte] >> shift) & mask);
        }
    }
    return true;
}
