// Windows bitmaps: the packed-DIB decoder behind BMP files, the clipboard and AVI
// frames, and the BMP writer.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/ByteOrder.h"
#include "imagecore/Dib.h"
#include "imagecore/PaletteGrey.h"
#include "imagecore/PixelClamp.h"
#include "imagecore/ZZimage.h"

namespace {

// Grey of a colour pixel: blue first, then green, then red, each step truncated (white
// gives 254 with the default weights, as it always has). Each step depends on two bytes
// only (a channel and the step before), so three tables give it exactly, at a lookup per
// channel; they are built again only when the weights change.
class GreyTables {
public:
    explicit GreyTables(const ColourWeights& w) { build(w); }
    const GreyTables& for_(const ColourWeights& w) {
        if (!(w == m_weights)) build(w);
        return *this;
    }
    uint8_t operator()(uint8_t b, uint8_t g, uint8_t r) const {
        return m_red[size_t(m_green[size_t(m_blue[b]) << 8 | g]) << 8 | r];
    }

private:
    void build(const ColourWeights& w) {
        m_weights = w;
        for (int a = 0; a < 256; ++a) {
            m_blue[size_t(a)] = truncClamp(a * w.blue);
            for (int c = 0; c < 256; ++c) {
                m_green[size_t(a) << 8 | size_t(c)] = truncClamp(c * w.green + a);
                m_red[size_t(a) << 8 | size_t(c)] = truncClamp(c * w.red + a);
            }
        }
    }
    ColourWeights m_weights;
    std::vector<uint8_t> m_blue = std::vector<uint8_t>(256), m_green = std::vector<uint8_t>(65536),
                         m_red = std::vector<uint8_t>(65536);
};

const GreyTables& greyTables(const ColourWeights& w) {
    thread_local GreyTables tables(w);
    return tables.for_(w);
}

// A masked channel brought to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m) : mask(m), shift(std::countr_zero(m)), max(m >> std::countr_zero(m)) {}
    uint8_t operator()(uint32_t pixel) const {
        const uint64_t v = (pixel & mask) >> shift;
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// Laid out as this program writes an 8-bit picture (top-down, the whole table of the
// display colours, no resolution): its table is how the picture was shown, not what its
// bytes are, so the bytes are kept.
bool writtenHere(const DibLayout& d) {
    const BITMAPINFOHEADER& h = d.header;
    return h.biSize == kBitmapInfoHeaderSize && d.topDown && d.bitCount == 8 && d.compression == BI_RGB &&
           h.biClrUsed == 256 && h.biClrImportant == 0 && h.biXPelsPerMeter == 0 && h.biYPelsPerMeter == 0 &&
           h.biSizeImage == d.rowBytes * uint64_t(d.height);
}

// The grey of every index of the table, or nothing when the indices are kept.
std::optional<std::array<uint8_t, 256>> tableLevels(std::span<const uint8_t> dib, const DibLayout& d,
                                                    const ColourWeights& weights, bool ownLayoutKept) {
    if (d.bitCount > 8 || (ownLayoutKept && writtenHere(d))) return std::nullopt;
    std::vector<PaletteColour> table(std::min<uint32_t>(d.tableEntries, 256));
    const uint8_t* q = dib.data() + d.tableOffset;
    for (size_t i = 0; i < table.size(); ++i, q += d.tableEntryBytes)
        table[i] = PaletteColour{q[2], q[1], q[0]};
    return PaletteGreyLevels(table, weights);
}

} // namespace

bool CZZimage::readdibInto(std::span<const uint8_t> dib, bool colourwanted, int32_t* topdown,
                           const ColourWeights& weights, bool ownLayoutKept) {
    std::string why;
    const std::optional<DibLayout> layout = ParseDib(dib, &why);
    if (!layout) return failFile("bitmap not readable: " + why);
    const DibLayout& d = *layout;
    // Packed and run-length indices are expanded first: a damaged stream leaves this
    // image as it was. Every other size has been checked against the bytes, so from
    // here on the decoding cannot fail and goes straight into this image.
    std::vector<uint8_t> indices;
    const bool expanded = d.bitCount < 8 || d.compression == BI_RLE8 || d.compression == BI_RLE4;
    if (expanded && uint64_t(d.width) * uint64_t(d.height) > kMaxBytes)
        return failFile("no memory for a bitmap of " + std::to_string(d.width) + " x " +
                        std::to_string(d.height));
    if (expanded && !DibIndices(dib, d, &indices, &why)) return failFile("bitmap not readable: " + why);
    const std::optional<std::array<uint8_t, 256>> levels = tableLevels(dib, d, weights, ownLayoutKept);
    const int32_t mode = colourwanted && d.bitCount > 8 ? ZZ_RGB : ZZ_GREY;
    const int32_t oldMode = m_colourmode;
    m_colourmode = mode;
    if (!resize(d.width, d.height, bppFor(mode))) {
        m_colourmode = oldMode;
        return failFile("no memory for a bitmap of " + std::to_string(d.width) + " x " +
                        std::to_string(d.height));
    }
    CZZimage& decoded = *this;
    const GreyTables* grey = mode == ZZ_GREY && d.bitCount > 8 ? &greyTables(weights) : nullptr;
    const Channel red(d.masks[0] ? d.masks[0] : 0xFF0000), green(d.masks[1] ? d.masks[1] : 0xFF00),
        blue(d.masks[2] ? d.masks[2] : 0xFF);
    for (int32_t r = 0; r < d.height; ++r) {
        const uint8_t* s = expanded ? nullptr : dib.data() + d.bitsOffset + uint64_t(r) * d.rowBytes;
        // Bottom-up rows are placed flipped, so the image's top row comes first.
        uint8_t* o = decoded.row(d.topDown ? r : d.height - 1 - r);
        const int32_t n = d.width;
        if (d.bitCount <= 8) {
            std::memcpy(o, expanded ? indices.data() + size_t(r) * size_t(n) : s, size_t(n));
            if (levels) MapThroughLevels(o, size_t(n), *levels);
        } else if (d.hasMasks) {
            const int bytes = int(d.bitCount / 8);
            for (int32_t x = 0; x < n; ++x) {
                const uint32_t px = bytes == 2 ? getLE16(s + 2 * x) : getLE32(s + 4 * x);
                const uint8_t b = blue(px), g = green(px), rr = red(px);
                if (mode == ZZ_RGB) {
                    o[3 * x] = b;
                    o[3 * x + 1] = g;
                    o[3 * x + 2] = rr;
                } else {
                    o[x] = (*grey)(b, g, rr);
                }
            }
        } else {
            const int bytes = int(d.bitCount / 8); // 3, or 4 with a byte skipped
            if (mode == ZZ_RGB && bytes == 3) {
                std::memcpy(o, s, size_t(n) * 3);
            } else if (mode == ZZ_RGB) {
                for (int32_t x = 0; x < n; ++x) {
                    o[3 * x] = s[4 * x];
                    o[3 * x + 1] = s[4 * x + 1];
                    o[3 * x + 2] = s[4 * x + 2];
                }
            } else {
                for (int32_t x = 0; x < n; ++x, s += bytes)
                    o[x] = (*grey)(s[0], s[1], s[2]);
            }
        }
    }
    m_fieldnumber = 0;
    m_interlace = 0;
    if (topdown) *topdown = d.topDown ? 1 : 0;
    return true;
}

bool CZZimage::readdib(std::span<const uint8_t> dib, bool colourwanted, const ColourWeights& weights) {
    // Movie frames: a table there is the stream's own, whatever the layout.
    return readdibInto(dib, colourwanted, nullptr, weights, false);
}

bool CZZimage::loadbmp(CArchiveStream* file, const ColourWeights& weights) {
    if (file == nullptr) return false;
    const uint64_t size = file->remaining();
    if (size <= kBitmapFileHeaderSize) return failFile("the file is too short to be a bitmap");
    uint8_t fh[kBitmapFileHeaderSize];
    if (file->read(fh, sizeof fh) != sizeof fh) return failFile("the bitmap's file header could not be read");
    if (fh[0] != 'B' || fh[1] != 'M') return failFile("not a bitmap file (no \"BM\" at its start)");
    // The header says how much follows; only that is read, and only when the file holds
    // it and an image of that size could be made at all.
    std::vector<uint8_t> dib(std::min<uint64_t>(size - kBitmapFileHeaderSize, kBitmapInfoHeaderSize));
    if (file->read(dib.data(), dib.size()) != dib.size())
        return failFile("the bitmap file could not be read whole");
    uint64_t declared = DibDeclaredSize(dib);
    // Run-length bits have no size of their own to check: the rest of the file is theirs.
    // (An OS/2 header has no compression; its colour table lies where the field would.)
    if (dib.size() >= 20 && getLE32(dib.data()) >= kBitmapInfoHeaderSize &&
        (getLE32(dib.data() + 16) == BI_RLE8 || getLE32(dib.data() + 16) == BI_RLE4))
        declared = std::max(declared, size - kBitmapFileHeaderSize);
    if (declared > size - kBitmapFileHeaderSize)
        return failFile("the bitmap declares " + std::to_string(declared) +
                        " bytes, more than its file holds");
    if (declared > kMaxBytes + (uint64_t(1) << 20))
        return failFile("the bitmap declares " + std::to_string(declared) +
                        " bytes, more than an image may hold");
    const size_t head = dib.size();
    try {
        dib.resize(size_t(declared));
    } catch (const std::bad_alloc&) {
        return failFile("no memory to read the bitmap");
    }
    if (declared > head && file->read(dib.data() + head, dib.size() - head) != dib.size() - head)
        return failFile("the bitmap file could not be read whole");
    // Colour files keep their colour in a colour image; any other image takes them as grey.
    return readdibInto(dib, m_colourmode == ZZ_RGB, nullptr, weights, true);
}

bool CZZimage::savebmp(CArchiveStream* file, const DisplayContrast& contrast) {
    if (file == nullptr) return false;
    if (!m_pixels) return failFile("the image has no pixels to save");
    std::unique_ptr<BITMAPINFO> info = makebitmapinfo(contrast);
    if (!info) return failFile("no memory for the bitmap header");
    if (m_colourmode == ZZ_BAYER) {
        const std::vector<uint8_t> rgb = bayertorgb();
        if (rgb.empty()) return failFile("no memory to convert the Bayer image");
        return SaveDIB(info.get(), file, rgb.data(), m_width * 3) ||
               failFile("the bitmap could not be written");
    }
    return SaveDIB(info.get(), file, m_pixels, m_stride) || failFile("the bitmap could not be written");
}
