#include "imagedoc/DimSettings.h"

TortuositySettings theTortuositySettings;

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
