#include "imagecore/ImageSettings.h"

#include "platform/profile/SettingsRegistry.h"

ColourWeights theColourWeights;
PaletteLimits thePaletteLimits;
int& adjustpaldark = thePaletteLimits.adjustpaldark;
int& adjustpallight = thePaletteLimits.adjustpallight;

namespace {

constexpr SettingEntry<ColourWeights> kColourWeights[] = {
    {"Settings", "red", &ColourWeights::red},
    {"Settings", "green", &ColourWeights::green},
    {"Settings", "blue", &ColourWeights::blue},
};

constexpr SettingEntry<PaletteLimits> kPaletteLimits[] = {
    {"Settings", "adjustpaldark", &PaletteLimits::adjustpaldark, SettingRule::readAsDouble},
    {"Settings", "adjustpallight", &PaletteLimits::adjustpallight, SettingRule::readAsDouble},
};

} // namespace

SettingsTable<ColourWeights> colourWeightsTable() {
    return kColourWeights;
}
SettingsTable<PaletteLimits> paletteLimitsTable() {
    return kPaletteLimits;
}

namespace {
const SettingsRegistrar kColourWeightsRegistered("colourWeightsTable", colourWeightsTable, {},
                                                 &theColourWeights);
const SettingsRegistrar kPaletteLimitsRegistered("paletteLimitsTable", paletteLimitsTable, {},
                                                 &thePaletteLimits);
} // namespace

void ResetImageSettings() {
    theColourWeights = ColourWeights{};
    thePaletteLimits = PaletteLimits{};
}
