/*
 * Builds a 256-entry grey lookup from a colour table, or reports the grey ramp so the bytes stay
 * as they are, and applies such a lookup to a byte buffer in place.
 */
#include "imagecore/PaletteGrey.h"

#include "imagecore/PixelClamp.h"

std::optional<std::array<uint8_t, 256>> PaletteGreyLevels(std::span<const PaletteColour> table,
                                                          const ColourWeights& weights) {
    bool ramp = true;
    // Only the table's own entries, at most 256, are checked, so an empty table counts as the
    // ramp.
    for (size_t i = 0; i < table.size() && i < 256 && ramp; ++i)
        ramp = table[i].red == i && table[i].green == i && table[i].blue == i;
    if (ramp) return std::nullopt;
    // Zero-filled, so indices past the table's end map to black.
    std::array<uint8_t, 256> levels{};
    for (size_t i = 0; i < table.size() && i < 256; ++i) {
        const PaletteColour& c = table[i];
        // A grey entry is its own level: the weighted sum may fall a hair below it.
        levels[i] = c.red == c.green && c.green == c.blue
                        ? c.red
                        : truncClamp(c.red * weights.red + c.green * weights.green + c.blue * weights.blue);
    }
    return levels;
}

void MapThroughLevels(uint8_t* bytes, size_t count, const std::array<uint8_t, 256>& levels) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = levels[bytes[i]];
}
