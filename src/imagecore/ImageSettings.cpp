/*
 * Keeps the palette limits read from the "Settings" section in one struct; the two int references
 * are bound to its fields, so reading or writing either name uses that struct.
 */
#include "imagecore/ImageSettings.h"

#include "platform/profile/SettingsRegistry.h"

PaletteLimits thePaletteLimits;
int& adjustpaldark = thePaletteLimits.adjustpaldark;
int& adjustpallight = thePaletteLimits.adjustpallight;

namespace {

constexpr SettingEntry<PaletteLimits> kPaletteLimits[] = {
    {"Settings", "adjustpaldark", &PaletteLimits::adjustpaldark, SettingRule::readAsDouble},
    {"Settings", "adjustpallight", &PaletteLimits::adjustpallight, SettingRule::readAsDouble},
};

} // namespace

SettingsTable<PaletteLimits> paletteLimitsTable() {
    return kPaletteLimits;
}

namespace {
const SettingsRegistrar kPaletteLimitsRegistered("paletteLimitsTable", paletteLimitsTable, {},
                                                 &thePaletteLimits);
} // namespace

void ResetImageSettings() {
    // Assigning a whole struct keeps both references bound.
    thePaletteLimits = PaletteLimits{};
}
