/*
 * Builds and holds the palette's entry table. Create makes the table, and Init stores the flags
 * and builds by type. Each builder fills a scratch vector of entries-many colours, which finish
 * reverses if asked, copies into the table and, if asked, gives entry 0 the shared window colour.
 * Changing either flag rebuilds from the stored type, while SetFromDibColours replaces the size
 * and entries directly.
 */
#include "signal/ColourPalette.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

COLORREF theWindowColour = RGB(255, 255, 255);

PaletteEntry entry(double r, double g, double b) {
    return PaletteEntry{uint8_t(int32_t(r)), uint8_t(int32_t(g)), uint8_t(int32_t(b)), PC_NOCOLLAPSE};
}

// A builder's table of n entries, each fill; false when there is no memory for it.
bool scratchTable(int32_t n, std::vector<PaletteEntry>& t, PaletteEntry fill = {}) {
    try {
        t.assign(size_t(n), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

void CColourPalette::SetSystemWindowColour(COLORREF c) {
    theWindowColour = c;
}

COLORREF CColourPalette::SystemWindowColour() {
    return theWindowColour;
}

bool CColourPalette::Create() {
    // A palette that already has entries is left as it is, so repeated Init calls keep its current
    // size.
    if (entries != 0) return true;
    try {
        table.assign(1, PaletteEntry{});
    } catch (const std::bad_alloc&) {
        entries = 0;
        return false;
    }
    entries = 1;
    // If growing to 256 fails, entries stays 1 and the palette has a single entry.
    Resize(256);
    return true;
}

bool CColourPalette::Resize(int32_t n) {
    if (n < 1) return false;
    try {
        table.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    entries = n;
    return true;
}

bool CColourPalette::Init(int32_t paletteType, bool isReversed, bool isWindowColourFirst) {
    if (!Create()) return true;
    reversed = isReversed;
    windowColourFirst = isWindowColourFirst;
    SetType(paletteType);
    return true;
}

bool CColourPalette::SetType(int32_t paletteType) {
    type = paletteType;
    return type != 0 ? BuildSpectrum() : BuildGreyRamp();
}

void CColourPalette::SetReversed(bool on) {
    if (int32_t(on) == reversed) return;
    reversed = on;
    SetType(type);
}

void CColourPalette::SetWindowColourFirst(bool on) {
    if (int32_t(on) == windowColourFirst) return;
    windowColourFirst = on;
    SetType(type);
}

void CColourPalette::ReverseEntries(PaletteEntry* t, int32_t n) {
    for (int32_t i = 0; i < n / 2; ++i)
        std::swap(t[i], t[n - 1 - i]);
}

bool CColourPalette::finish(std::vector<PaletteEntry>& built) {
    // Reversal runs before the window colour, so entry 0 gets the background colour whichever end
    // the ramp starts from.
    if (reversed) ReverseEntries(built.data(), int32_t(built.size()));
    std::copy(built.begin(), built.end(), table.begin());
    if (windowColourFirst) SetWindowColourEntry();
    return true;
}

void CColourPalette::SetWindowColourEntry() {
    if (table.empty()) return;
    const COLORREF c = theWindowColour;
    table[0] = PaletteEntry{GetRValue(c), GetGValue(c), GetBValue(c), PC_NOCOLLAPSE};
}

bool CColourPalette::BuildSpectrum() {
    const int32_t n = entries;
    std::vector<PaletteEntry> t;
    if (!scratchTable(n, t)) return false;
    // The table is split into eight segments of n/8 entries, each moving one component fast (192
    // per segment) or slow (64 per segment). Example for 256 entries (s 32, d3 6, d1 2): green
    // rises 0..186 then 192..254, blue falls 255..193 then 191..5, red rises the same way, then
    // green falls.
    const double s = n * 0.125;
    const double d1 = 64.0 / s, d3 = 192.0 / s;
    double r = 0.0, a = 0.0, b = 255.0;
    int32_t i = 0;
    for (; i < 1 * s && i < n; ++i) {
        t[size_t(i)] = entry(0, a, 255);
        a += d3;
    }
    for (; i < 2 * s && i < n; ++i) {
        t[size_t(i)] = entry(0, a, 255);
        a += d1;
        // For 256 entries the slow rise reaches 256, so the carried value is clamped before the
        // next segment uses it.
        if (a > 255.0) a = 255.0;
    }
    for (; i < 3 * s && i < n; ++i) {
        t[size_t(i)] = entry(0, a, b);
        b -= d1;
    }
    for (; i < 4 * s && i < n; ++i) {
        t[size_t(i)] = entry(0, a, b);
        b -= d3;
        if (b < 0.0) b = 0.0;
    }
    for (; i < 5 * s && i < n; ++i) {
        t[size_t(i)] = entry(r, a, b);
        r += d3;
    }
    for (; i < 6 * s && i < n; ++i) {
        t[size_t(i)] = entry(r, a, b);
        r += d1;
        if (r > 255.0) r = 255.0;
    }
    for (; i < 7 * s && i < n; ++i) {
        t[size_t(i)] = entry(r, a, b);
        a -= d1;
    }
    for (; i < n; ++i) {
        t[size_t(i)] = entry(r, a, b);
        a -= d3;
        if (a < 0.0) a = 0.0;
    }
    return finish(t);
}

bool CColourPalette::BuildGreyRamp() {
    const int32_t n = entries;
    std::vector<PaletteEntry> t;
    if (!scratchTable(n, t)) return false;
    if (n < 1) return finish(t);
    // Example: 4 entries give step 64 and the greys 0, 127, 191, 255. Above 256 entries the step
    // is 0, so every entry but 0 is 255.
    const int32_t step = 256 / n;
    t[0] = entry(0, 0, 0);
    int32_t v = 255;
    for (int32_t i = n - 1; i >= 1; --i, v -= step)
        t[size_t(i)] = entry(v, v, v);
    return finish(t);
}

bool CColourPalette::BuildGreyRamp2() {
    return BuildGreyRamp();
}

bool CColourPalette::BuildBlackAndWhite() {
    const int32_t n = entries;
    std::vector<PaletteEntry> t;
    if (!scratchTable(n, t, entry(255, 255, 255))) return false;
    if (n > 0) t[0] = entry(0, 0, 0);
    return finish(t);
}

int CColourPalette::SetFromDibColours(const uint8_t* dib, size_t size) {
    if (!dib || size < 12) return 0;
    const uint32_t headerSize = readU32(dib);
    // A header size of 12 marks the core header, with the bit count at offset 10. Otherwise the
    // bit count is at offset 14 and the colours-used count at 32.
    const bool core = headerSize == 12;
    if (!core && size < 40) return 0;
    const uint16_t bits = readU16(dib + (core ? 10 : 14));
    uint32_t n = core ? 0 : readU32(dib + 32);
    // A zero count means the full table for the depth, for example 256 colours for 8 bits. Depths
    // above 8 without a count give nothing.
    if (n == 0 && bits <= 8) n = 1u << bits;
    const size_t stride = core ? 3 : 4;
    // Example: a 40-byte header with 256 four-byte entries needs at least 1064 bytes.
    if (n == 0 || n > 256 || size < headerSize + n * stride) return 0;
    if (!Resize(int32_t(n))) return 0;
    const uint8_t* c = dib + headerSize;
    for (uint32_t i = 0; i < n; ++i, c += stride)
        table[i] = PaletteEntry{c[2], c[1], c[0], 0};
    return 0;
}
