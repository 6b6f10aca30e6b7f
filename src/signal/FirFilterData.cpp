/*
 * Binds the FIR filter dialog's path to the settings: a one-entry table maps the "filename" key of
 * section "FIR filter" to FirFilterSettings, and Load and Save copy the path through it.
 */
#include "signal/FirFilterData.h"

#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr SettingEntry<FirFilterSettings> kFirFilter[] = {
    {"FIR filter", "filename", &FirFilterSettings::filename},
};

} // namespace

SettingsTable<FirFilterSettings> firFilterSettingsTable() {
    return kFirFilter;
}

namespace {
const SettingsRegistrar kRegistered("firFilterSettingsTable", firFilterSettingsTable);
} // namespace

std::optional<std::string> CFirFilterDlgData::validate() const {
    // An empty name, or one of only spaces and tabs, is refused.
    if (fileName.find_first_not_of(" \t") == std::string::npos)
        return std::string("Enter the name of the coefficient file.");
    return std::nullopt;
}

void CFirFilterDlgData::Load() {
    FirFilterSettings s;
    loadSettings(firFilterSettingsTable(), s);
    fileName = s.filename;
}

void CFirFilterDlgData::Save() const {
    saveSettings(firFilterSettingsTable(), FirFilterSettings{fileName});
}
