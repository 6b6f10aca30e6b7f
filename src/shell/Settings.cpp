#include "shell/Settings.h"

#include "imagecore/ImageSettings.h"
#include "signal/DopplerSettings.h"

std::string theProgramFolder;

ModuleSettings theModuleSettings;
int& tavEN = theModuleSettings.tavEN;
int& vantrelEN = theModuleSettings.vantrelEN;
int& dynacapEN = theModuleSettings.dynacapEN;

RecordSettings theRecordSettings;

namespace {

constexpr SettingEntry<ModuleSettings> kModuleSettings[] = {
    {"Settings", "tavEN", &ModuleSettings::tavEN, SettingRule::readOnly},
    {"Settings", "vantrelEN", &ModuleSettings::vantrelEN, SettingRule::readOnly},
    {"Settings", "dynacapEN", &ModuleSettings::dynacapEN, SettingRule::readOnly},
};

constexpr SettingEntry<RecordSettings> kRecordSettings[] = {
    {"Dynamic settings", "direct2disc", &RecordSettings::direct2disc},
    {"directories", "recorddir", &RecordSettings::recorddir},
    {"directories", "basename", &RecordSettings::basename},
    {"Dynamic settings", "triggermovie", &RecordSettings::triggermovie},
};

constexpr SettingEntry<AppSettings> kAppSettings[] = {
    {"Settings", "expertmode", &AppSettings::expertmode},
    {"Settings", "showdb", &AppSettings::showdb, SettingRule::readOnly},
    {"Settings", "fgmode", &AppSettings::fgmode},
};

} // namespace

SettingsTable<ModuleSettings> moduleSettingsTable() {
    return kModuleSettings;
}
SettingsTable<RecordSettings> recordSettingsTable() {
    return kRecordSettings;
}
SettingsTable<AppSettings> appSettingsTable() {
    return kAppSettings;
}

void ResetSettingsGlobals() {
    theProgramFolder.clear();
    theModuleSettings = ModuleSettings{};
    theRecordSettings = RecordSettings{};
    theDopplerSettings = DopplerSettings{};
    ResetImageSettings();
}
