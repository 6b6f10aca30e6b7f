#pragma once
// The settings the sequence statistics ask for: the threshold and gain of the speed by rms
// (the FCF document's "fcf" rows, dialog 8028), the per-pixel spectrum of the flux,
// concentration and speed maps ("FCF", dialog 8027), the tile divisions of the in-focus
// average ("focus") and the simple threshold's level ("movie").

#include <cstdint>
#include <string>

#include "platform/profile/SettingsTable.h"

// The speed by rms shares its rows with the FCF document, with defaults of its own.
struct SpeedByRmsSettings {
    double threshold = 2.0; // a value spread below it gives no speed
    double gain = 5.0;      // the speed's scale
};
SpeedByRmsSettings loadSpeedByRms();
void saveSpeedByRms(const SpeedByRmsSettings& s);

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
