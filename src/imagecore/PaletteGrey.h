#pragma once
// An 8-bit (or smaller) picture with a colour table: its indices shown as grey. A table
// that is the grey ramp (entry i is grey i) keeps the bytes as they stand, which stored
// files rely on; any other table maps each index through its colour with the program's
// colour weights, so the grey is what the picture shows.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "imagecore/ColourWeights.h"

struct PaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The grey of each of the 256 indices, or nothing when the table is the grey ramp over
// its entries (the bytes then stay). Indices past the table's end are black.
std::optional<std::array<uint8_t, 256>> PaletteGreyLevels(std::span<const PaletteColour> table,
                                                          const ColourWeights& weights);

// Maps count bytes in place through levels.
void MapThroughLevels(uint8_t* bytes, size_t count, const std::array<uint8_t, 256>& levels);
