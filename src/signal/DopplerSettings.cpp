/*
 * Binds each DopplerSettings field to its key in section "TAVcalcs" through a table of member
 * pointers. dopplerSettingsTable hands that table out, and a registrar enters the function under a
 * name with the settings registry.
 */
#include "signal/DopplerSettings.h"

#include "platform/profile/SettingsRegistry.h"

namespace {

constexpr const char* kSection = "TAVcalcs";
// Each key is spelled exactly as its field, so a renamed field needs its key changed too.
constexpr SettingEntry<DopplerSettings> kTable[] = {
    {kSection, "cbvMethod", &DopplerSettings::cbvMethod},
    {kSection, "minThreshold", &DopplerSettings::minThreshold},
    {kSection, "threshOfAv2", &DopplerSettings::threshOfAv2},
    {kSection, "nOverThresh", &DopplerSettings::nOverThresh},
    {kSection, "LoCutOff", &DopplerSettings::LoCutOff},
    {kSection, "noisefloorRC", &DopplerSettings::noisefloorRC},
    {kSection, "autonoise", &DopplerSettings::autonoise},
    {kSection, "ped1", &DopplerSettings::ped1},
    {kSection, "ped2", &DopplerSettings::ped2},
    {kSection, "ped3", &DopplerSettings::ped3},
    {kSection, "keepDop", &DopplerSettings::keepDop},
    {kSection, "cutDopTop", &DopplerSettings::cutDopTop},
    {kSection, "FFTwindow", &DopplerSettings::FFTwindow},
    {kSection, "FSlinkthreshold", &DopplerSettings::FSlinkthreshold},
    {kSection, "FSthreshold", &DopplerSettings::FSthreshold},
};

} // namespace

SettingsTable<DopplerSettings> dopplerSettingsTable() {
    return kTable;
}

namespace {
// A namespace-scope object, so its constructor performs the registration during dynamic
// initialisation, before main runs.
const SettingsRegistrar kRegistered("dopplerSettingsTable", dopplerSettingsTable);
} // namespace
