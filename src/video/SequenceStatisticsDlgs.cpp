#include "video/SequenceStatisticsDlgs.h"

#include "platform/profile/SettingsRegistry.h"
#include "video/FcfDoc.h"

namespace {

// The high cut-off's key is spelled as the settings files have always had it; keys are
// read without regard to case.
// The threshold's key is the FCF document's (sections are read without regard to case
// too): it has one row, there, read here with the spectrum's own default.
constexpr SettingEntry<FluxParameters> kFlux[] = {
    {"FCF", "nfftpts", &FluxParameters::nfftpts},
    {"FCF", "LFcutoff", &FluxParameters::lowCutoff},
    {"FCF", "Hfcutoff", &FluxParameters::highCutoff},
};

constexpr SettingEntry<SequenceStatisticsSettings> kStatistics[] = {
    {"focus", "divs", &SequenceStatisticsSettings::focusDivs},
    {"movie", "simpleimagethreshold", &SequenceStatisticsSettings::simpleImageThreshold},
};

} // namespace

SettingsTable<FluxParameters> fluxParametersTable() {
    return kFlux;
}
SettingsTable<SequenceStatisticsSettings> sequenceStatisticsSettingsTable() {
    return kStatistics;
}

namespace {
const SettingsRegistrar kFluxRegistered("fluxParametersTable", fluxParametersTable);
const SettingsRegistrar kStatisticsRegistered("sequenceStatisticsSettingsTable",
                                              sequenceStatisticsSettingsTable);
} // namespace

FluxParameters loadFluxParameters() {
    FluxParameters p;
    loadSettings(fluxParametersTable(), p);
    FcfSettings shared;
    loadSettings(fcfSettingsTable(), shared, FcfSettings{FluxParameters{}.threshold});
    p.threshold = shared.threshold;
    return p;
}

void saveFluxParameters(const FluxParameters& p) {
    saveSettings(fluxParametersTable(), p);
    FcfSettings shared;
    shared.threshold = p.threshold;
    saveSettingRows(fcfSettingsTable(), shared, {&FcfSettings::threshold});
}

SpeedByRmsSettings loadSpeedByRms() {
    const SpeedByRmsSettings ours;
    FcfSettings stored;
    loadSettings(fcfSettingsTable(), stored, FcfSettings{ours.threshold, ours.gain});
    return {stored.threshold, stored.gain};
}

void saveSpeedByRms(const SpeedByRmsSettings& s) {
    FcfSettings stored;
    stored.threshold = s.threshold;
    stored.gain = s.gain;
    saveSettingRows(fcfSettingsTable(), stored, {&FcfSettings::threshold, &FcfSettings::gain});
}
