#include "video/SequenceStatisticsDlgs.h"

#include "imagedoc/Formatted.h"
#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr SettingEntry<SpeedByRmsSettings> kSpeedByRms[] = {
    {"fcf", "threshold", &SpeedByRmsSettings::threshold},
    {"fcf", "gain", &SpeedByRmsSettings::gain},
};

// The high cut-off's key is spelled as the settings files have always had it; keys are
// read without regard to case.
// The threshold's key is the speed by rms's (sections are read without regard to case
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

SettingsTable<SpeedByRmsSettings> speedByRmsSettingsTable() {
    return kSpeedByRms;
}
SettingsTable<FluxParameters> fluxParametersTable() {
    return kFlux;
}
SettingsTable<SequenceStatisticsSettings> sequenceStatisticsSettingsTable() {
    return kStatistics;
}

namespace {
const SettingsRegistrar kSpeedRegistered("speedByRmsSettingsTable", speedByRmsSettingsTable);
const SettingsRegistrar kFluxRegistered("fluxParametersTable", fluxParametersTable);
const SettingsRegistrar kStatisticsRegistered("sequenceStatisticsSettingsTable",
                                              sequenceStatisticsSettingsTable);
} // namespace

FluxParameters loadFluxParameters() {
    FluxParameters p;
    loadSettings(fluxParametersTable(), p);
    SpeedByRmsSettings shared;
    loadSettings(speedByRmsSettingsTable(), shared, SpeedByRmsSettings{FluxParameters{}.threshold});
    p.threshold = shared.threshold;
    return p;
}

void saveFluxParameters(const FluxParameters& p) {
    saveSettings(fluxParametersTable(), p);
    SpeedByRmsSettings shared;
    shared.threshold = p.threshold;
    saveSettingRows(speedByRmsSettingsTable(), shared, {&SpeedByRmsSettings::threshold});
}

std::optional<std::string> CFcfSpectrumDlg::validate() const {
    auto outside = [](const char* what, auto low, auto high) {
        return formatted("%s must be between %g and %g.", what, double(low), double(high));
    };
    const FluxParameters& v = m_values;
    if (v.nfftpts < 4 || v.nfftpts > kMaxPoints) return outside("The number of FFT points", 4, kMaxPoints);
    if (!(v.threshold >= 0.0 && v.threshold <= kMaxThreshold))
        return outside("The threshold", 0.0, kMaxThreshold);
    if (v.lowCutoff < 1 || v.lowCutoff > kMaxPoints)
        return outside("The low frequency cutoff", 1, kMaxPoints);
    if (v.highCutoff < 1 || v.highCutoff > kMaxPoints)
        return outside("The high frequency cutoff", 1, kMaxPoints);
    return std::nullopt;
}

void CFcfSpectrumDlg::OnPointsKillFocus() {
    if (m_values.highCutoff > m_values.nfftpts) m_values.highCutoff = m_values.nfftpts;
}
