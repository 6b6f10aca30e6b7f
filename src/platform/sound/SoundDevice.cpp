// The settings of the synthetic source, and the choice of the capture device.

#include <cmath>

#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"
#include "platform/sound/PortAudioDevice.h"
#include "platform/sound/SyntheticDoppler.h"

namespace sound {

namespace {

constexpr const char* kSection = "synthetic doppler";

// Each key of the section is paired with the member it sets; the same table goes to loadSettings
// and to the registrar.
constexpr SettingEntry<SyntheticDopplerSettings> kSettings[] = {
    {kSection, "always", &SyntheticDopplerSettings::always},
    {kSection, "enabled", &SyntheticDopplerSettings::enabled},
    {kSection, "wav file", &SyntheticDopplerSettings::wavFile},
    {kSection, "seed", &SyntheticDopplerSettings::seed},
    {kSection, "top frequency", &SyntheticDopplerSettings::topFrequency},
    {kSection, "trough", &SyntheticDopplerSettings::trough},
    {kSection, "pulse rate", &SyntheticDopplerSettings::pulseRate},
    {kSection, "snr", &SyntheticDopplerSettings::snr},
    {kSection, "level", &SyntheticDopplerSettings::level},
};

struct Limit {
    const char* key;
    double SyntheticDopplerSettings::*member;
    double low;
    double high;
};
// Ranges applied after loading; a value outside its range is replaced by the nearer end.
constexpr Limit kLimits[] = {
    {"top frequency", &SyntheticDopplerSettings::topFrequency, 10.0, 48000.0},
    {"trough", &SyntheticDopplerSettings::trough, 0.0, 1.0},
    {"pulse rate", &SyntheticDopplerSettings::pulseRate, 0.0, 10.0},
    {"snr", &SyntheticDopplerSettings::snr, -20.0, 80.0},
    {"level", &SyntheticDopplerSettings::level, 1.0, 10000.0},
};

} // namespace

SettingsTable<SyntheticDopplerSettings> syntheticDopplerSettingsTable() {
    return kSettings;
}

namespace {
// A namespace-scope object, so it is constructed during static initialization with the table
// function.
const SettingsRegistrar kRegistered("sound::syntheticDopplerSettingsTable", syntheticDopplerSettingsTable);
} // namespace

SyntheticDopplerSettings sanitisedDopplerSettings(const SyntheticDopplerSettings& settings) {
    SyntheticDopplerSettings s = settings;
    for (const Limit& l : kLimits) {
        double& v = s.*l.member;
        if (v >= l.low && v <= l.high) continue; // NaN goes to the low end
        // An snr of 95 becomes 80 and a trough of -0.5 becomes 0, each with a log line naming the
        // key.
        v = v > l.high ? l.high : l.low;
        LogPrintf("synthetic doppler: %s out of range, %g used\n", l.key, v);
    }
    return s;
}

SyntheticDopplerSettings loadSyntheticDopplerSettings(const CProfileIni& ini) {
    SyntheticDopplerSettings s;
    loadSettings(syntheticDopplerSettingsTable(), s, ini);
    // Every loaded value passes the limits before any generator sees it.
    return sanitisedDopplerSettings(s);
}

std::unique_ptr<AudioDevice> openSoundDevice(const CProfileIni& ini) {
    const SyntheticDopplerSettings s = loadSyntheticDopplerSettings(ini);
    const char* what = s.wavFile.empty() ? "the synthetic Doppler signal" : "the WAV file";
    // always selects the synthetic source without starting PortAudio at all.
    if (s.always) {
        LogPrintf("sound: the settings ask for %s %s\n", what, s.wavFile.c_str());
        return std::make_unique<SyntheticAudioDevice>(s);
    }
    // The card's devices are written to the log before it is judged.
    auto card = std::make_unique<PortAudioDevice>();
    for (const std::string& line : card->survey())
        LogPrintf("sound: %s\n", line.c_str());
    if (card->hasDefaultInput()) {
        LogPrintf("sound: using the sound card's default input\n");
        return card;
    }
    if (!s.enabled) {
        LogPrintf("sound: no sound card input, and the synthetic Doppler signal is switched off\n");
        // The card is returned even without an input, so its openDefaultInput then fails with
        // paDeviceUnavailable or PortAudio's start-up error.
        return card;
    }
    LogPrintf("sound: no sound card input, using %s %s\n", what, s.wavFile.c_str());
    // enabled matters only when the card has no default input.
    return std::make_unique<SyntheticAudioDevice>(s);
}

} // namespace sound
