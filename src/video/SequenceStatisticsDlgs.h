#pragma once
// The settings and dialogs the sequence statistics ask for: the threshold and gain of the
// speed by rms ("fcf", dialog 8028 "Functional Capillary Flow"), the per-pixel spectrum
// of the flux, concentration and speed maps ("FCF", dialog 8027), the tile divisions of the
// in-focus average ("focus") and the simple threshold's level ("movie").

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"

struct SpeedByRmsSettings {
    double threshold = 2.0; // a value spread below it gives no speed
    double gain = 5.0;      // the speed's scale

    bool operator==(const SpeedByRmsSettings&) const = default;
};
SettingsTable<SpeedByRmsSettings> speedByRmsSettingsTable();

// What fluxMaps takes: nfftpts bins from the first 2 x nfftpts frames, bins lowCutoff up
// to (not including) highCutoff, speed only where the power exceeds threshold.
struct FluxParameters {
    int32_t nfftpts = 16;
    double threshold = 0.1;
    int32_t lowCutoff = 1;
    int32_t highCutoff = 16;

    bool operator==(const FluxParameters&) const = default;
};
// Without the threshold, which is the row of the speed by rms's threshold.
SettingsTable<FluxParameters> fluxParametersTable();
// All four, the threshold from that shared row with 0.1 where the file has none.
FluxParameters loadFluxParameters();
void saveFluxParameters(const FluxParameters& p);

struct SequenceStatisticsSettings {
    std::string focusDivs = "5";        // "focus"/"divs": tiles of the in-focus average
    int32_t simpleImageThreshold = 128; // "movie"/"simpleimagethreshold"

    bool operator==(const SequenceStatisticsSettings&) const = default;
};
SettingsTable<SequenceStatisticsSettings> sequenceStatisticsSettingsTable();

class CFcfParametersDlg : public DialogData {
public:
    enum { IDD = 8028 };
    SpeedByRmsSettings m_values; // edits 4377 (threshold) and 4193 (gain)
    int32_t m_autoThreshold = 0; // check box 4478
    int32_t m_autoGain = 0;      // check box 4479
};

class CFcfSpectrumDlg : public DialogData {
public:
    enum { IDD = 8027 };
    static constexpr int32_t kMaxPoints = 256;
    static constexpr double kMaxThreshold = 10.0;
    FluxParameters m_values; // edits 4256, 4377, 4220, 4206

    std::optional<std::string> validate() const override;
    // The points field was left: a high cut-off above the points comes down to them.
    void OnPointsKillFocus();
};
