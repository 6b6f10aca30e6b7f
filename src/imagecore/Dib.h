#pragma once
// Device-independent bitmaps: the Windows header layouts that BMP files, the
// clipboard and AVI frames carry, and the free functions that read and write them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Geometry.h"

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kBitmapInfoHeaderSize = 40;
// OS/2's header: 16-bit width and height, no compression, rows bottom-up, and a colour
// table of 3-byte entries (blue, green, red) of all the entries the bit count gives.
constexpr uint32_t kBitmapCoreHeaderSize = 12;

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// In memory only; the file bytes are written field by field, little-endian.
struct BITMAPINFOHEADER {
    uint32_t biSize = kBitmapInfoHeaderSize;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: rows top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// Header and a colour table of room for 256 entries; biClrUsed says how many count.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

// Colour-table entries a header announces: biClrUsed when set, else by the bit count
// (1 -> 2, 4 -> 16, 8 -> 256, anything else none).
uint32_t DibNumColors(const BITMAPINFOHEADER& header);
// Bytes of that colour table: 3 an entry after an OS/2 header, else 4.
uint64_t PaletteSize(const BITMAPINFOHEADER& header);
// Bytes of one stored row: the bits rounded up to whole 32-bit words.
uint64_t DibRowBytes(uint32_t bitCount, int64_t width);

// Writes a BMP file: file header, the info header with its colour table, then abs(height)
// rows of the bits, each row taken bitsStride bytes apart (0: the stored row length) and
// padded with zero bytes. False for a null header, a header size other than 40, a
// run-length compression (no such bits are made here), or a write error.
bool SaveDIB(BITMAPINFO* info, CArchiveStream* file, const uint8_t* bits, int32_t bitsStride = 0);

// Copies count colours of the palette, from entry first, into the DIB's colour table
// from entry 0 (reserved bytes 0). True at once for an empty palette; false when the
// entries asked for are not in the palette or do not fit the table.
bool PaletteToDibColors(std::span<const COLORREF> palette, BITMAPINFO* info, int32_t first, int32_t count);

// A BMP file from the stream's position: checks the 14-byte file header ("BM") and
// returns the rest of the file as one packed DIB; nullopt on a short or foreign file.
std::optional<std::vector<uint8_t>> ReadDIBFile(CArchiveStream* file);
// The same file split at the bits offset: header and colour table are returned, the
// bits size is put in *bitsSize and the stream is left at the bits.
std::optional<std::vector<uint8_t>> ReadDIBHeader(CArchiveStream* file, uint32_t* bitsSize);
// As ReadDIBHeader, then the bits themselves into *bits.
std::optional<std::vector<uint8_t>> ReadDIBHeaderBits(CArchiveStream* file, std::vector<uint8_t>* bits);

// A packed DIB whose every size has been checked against its bytes.
struct DibLayout {
    BITMAPINFOHEADER header;
    int32_t width = 0;
    int32_t height = 0; // abs(biHeight)
    bool topDown = false;
    uint32_t bitCount = 0;         // 1, 4, 8, 16, 24 or 32
    uint32_t compression = BI_RGB; // BI_RGB, BI_BITFIELDS, or BI_RLE8 / BI_RLE4 (always bottom-up)
    uint32_t masks[3] = {};        // red, green, blue for 16 and 32 bits
    bool hasMasks = false;         // masks other than the plain 8-bit bytes of 32-bit pixels
    uint64_t bitsOffset = 0;       // from the start of the packed DIB
    uint64_t rowBytes = 0;
    uint64_t tableOffset = 0; // colour table, tableEntries entries of blue, green, red, reserved
    uint32_t tableEntries = 0;
    uint32_t tableEntryBytes = 4; // 3 after an OS/2 header: no reserved byte
    uint64_t bitsBytes = 0;       // bytes from bitsOffset on that belong to the pixels
};

// Bytes of the packed DIB its info or OS/2 header at the start of head declares: header,
// masks, colour table and rows (for run-length bits the image size field, which may be 0),
// saturated at UINT64_MAX. As many bytes as head holds (40 at most
// are looked at) when it is too short to tell or declares nothing readable.
uint64_t DibDeclaredSize(std::span<const uint8_t> head);

// Checks a packed DIB (info or OS/2 header, optional masks, colour table, bits); the
// layout's header holds an OS/2 header's fields as an info header's, biSize 12. nullopt,
// with the reason in *error, for anything that cannot be decoded without reading past
// the bytes.
std::optional<DibLayout> ParseDib(std::span<const uint8_t> dib, std::string* error);

// The colour-table indices of a DIB of at most 8 bits, width bytes a row, in the order
// the rows are stored: unpacked from 1 or 4 bits, or expanded from run-length bits
// (pixels a stream skips stay index 0; pixels it puts in a row's padding, up to the
// stored row's 32-bit boundary, are dropped). False, with the reason in *error, for a
// stream that is damaged or leaves the stored rows.
bool DibIndices(std::span<const uint8_t> dib, const DibLayout& layout, std::vector<uint8_t>* indices,
                std::string* error);
