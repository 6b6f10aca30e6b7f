/*
 * Maps the four tortuosity fields to keys in the "tortuosity" section and registers the table
 * function under a name during static initialisation.
 */
#include "imagedoc/DimSettings.h"

#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr SettingEntry<TortuositySettings> kTortuosity[] = {
    {"tortuosity", "minlength", &TortuositySettings::minlength},
    {"tortuosity", "mincurvelength", &TortuositySettings::mincurvelength},
    {"tortuosity", "minangle", &TortuositySettings::minangle},
    {"tortuosity", "log", &TortuositySettings::log},
};

} // namespace

SettingsTable<TortuositySettings> tortuositySettingsTable() {
    return kTortuosity;
}

namespace {
// A namespace-scope object, so the registration happens before main runs.
const SettingsRegistrar kRegistered("tortuositySettingsTable", tortuositySettingsTable);
} // namespace
