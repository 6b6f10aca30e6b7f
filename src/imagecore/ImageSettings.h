#pragma once
// Image settings loaded at start-up: colour weights on import and the display
// palette limits.

#include "platform/profile/SettingsTable.h"

// Weights of red, green and blue in the grey value of a colour pixel; a struct so that
// the names red, green and blue stay free for local variables.
struct ColourWeights {
    double red = 0.299;
    double green = 0.587;
    double blue = 0.114;

    bool operator==(const ColourWeights&) const = default;
};
extern ColourWeights theColourWeights;
SettingsTable<ColourWeights> colourWeightsTable();

// Display palette limits, written as whole numbers; a value with decimals reads
// truncated.
struct PaletteLimits {
    int adjustpaldark = 70;
    int adjustpallight = 230;

    bool operator==(const PaletteLimits&) const = default;
};
extern PaletteLimits thePaletteLimits;
SettingsTable<PaletteLimits> paletteLimitsTable();
// The names the display code reads.
extern int& adjustpaldark;
extern int& adjustpallight;

// Puts every value above back to its compiled default.
void ResetImageSettings();
