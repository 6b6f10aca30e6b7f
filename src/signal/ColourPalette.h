#pragma once
// The 256-colour palette that shows intensities as colours: a spectrum from
// blue through cyan, green and yellow to red, or a grey ramp, optionally in
// reverse order and with entry 0 replaced by the window background colour.
// Held as data; display code copies the entries into its colour tables.

#include <cstdint>
#include <vector>

#include "platform/framework/Geometry.h"

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// The flag of every entry built here (entries from a bitmap colour table have 0).
constexpr uint8_t PC_NOCOLLAPSE = 4;

class CColourPalette {
public:
    CColourPalette() = default;

    // Makes the 256 entries once; true when they exist.
    bool Create();
    bool Resize(int32_t n);
    // Create, store both flags and build by type (0 grey, anything else the spectrum). Always true.
    bool Init(int32_t paletteType, bool isReversed, bool isWindowColourFirst);
    bool SetType(int32_t paletteType);
    // Rebuild only when the flag changes.
    void SetReversed(bool on);
    void SetWindowColourFirst(bool on);
    bool BuildSpectrum();
    bool BuildGreyRamp();
    // The same grey ramp under a second name, as stored settings may ask for it.
    bool BuildGreyRamp2();
    // Entry 0 black, every other entry white.
    bool BuildBlackAndWhite();
    void SetWindowColourEntry();
    static void ReverseEntries(PaletteEntry* table, int32_t n);
    // Takes the colour table of a packed device-independent bitmap: 4-byte
    // blue-green-red-reserved entries after a 40-byte header, 3-byte ones after
    // the 12-byte core header. Nothing for null or too short data. Returns 0.
    int SetFromDibColours(const uint8_t* dib, size_t size);

    // The window background colour that SetWindowColourEntry uses; the display
    // side sets it from its theme (white until then).
    static void SetSystemWindowColour(COLORREF c);
    static COLORREF SystemWindowColour();

    const std::vector<PaletteEntry>& Entries() const { return table; }
    COLORREF ColourAt(int32_t i) const {
        const PaletteEntry& e = table[size_t(i)];
        return RGB(e.red, e.green, e.blue);
    }

    int32_t entries = 0;
    int32_t type = 1;
    int32_t reversed = 0;
    int32_t windowColourFirst = 0;

private:
    // Reverse, write and the window colour: the finishing steps of every builder.
    bool finish(std::vector<PaletteEntry>& built);
    std::vector<PaletteEntry> table;
};
