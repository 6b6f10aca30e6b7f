#pragma once
// The ten display palettes of grey images, as colour tables of 256 entries.

#include <cstdint>

#include "imagecore/Dib.h"

constexpr int32_t kDisplayPalettes = 10;

// (i, i, i, 0) in every entry.
void greyramp(RGBQUAD* table);
// Marks the entries whose index has bitvalue set: red i, green, blue and reserved 3i/4.
void markbitplane(RGBQUAD* table, int32_t bitvalue);
// The automatic contrast stretch: dark level d to display value dk, bright level b to lt,
// linear in between and on either side; the value runs on from segment to segment.
void contraststretch(RGBQUAD* table, int32_t d, int32_t b, double dk, double lt);
// Palette index 0..9 (any other index as 0) into the table, zero-as-black not applied.
void fillpalette(int32_t index, RGBQUAD* table);
