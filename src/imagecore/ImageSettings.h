#pragma once
// Image settings loaded at start-up: the display palette limits.

#include "platform/profile/SettingsTable.h"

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
