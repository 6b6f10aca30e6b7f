/*
 * Maps each settings struct to the section and key in the settings file that each of its members
 * uses. Each table is a constexpr array of entries: section, key, member pointer and, on some
 * entries, a rule. An accessor hands each array out as a SettingsTable. The registrars further
 * down pair each accessor with its name when the program sets up its namespace-scope objects.
 * ResetSettingsGlobals clears the program folder and then calls resetSettingsOwners to put the
 * table owners back.
 */
#include "shell/Settings.h"

#include "platform/profile/SettingsRegistry.h"

// Defined here so that ResetSettingsGlobals can clear it together with the table owners. Like any
// namespace-scope string, it starts empty.
std::string theProgramFolder;

namespace {

// All three module switches carry readOnly. No other table marks every one of its entries this
// way.
constexpr SettingEntry<ModuleSettings> kModuleSettings[] = {
    {"Settings", "tavEN", &ModuleSettings::tavEN, SettingRule::readOnly},
    {"Settings", "vantrelEN", &ModuleSettings::vantrelEN, SettingRule::readOnly},
    {"Settings", "dynacapEN", &ModuleSettings::dynacapEN, SettingRule::readOnly},
};

// One struct may draw from several sections. Here the folder and base name sit under
// "directories", and the two switches under "Dynamic settings".
constexpr SettingEntry<RecordSettings> kRecordSettings[] = {
    {"Dynamic settings", "direct2disc", &RecordSettings::direct2disc},
    {"directories", "recorddir", &RecordSettings::recorddir},
    {"directories", "basename", &RecordSettings::basename},
    {"Dynamic settings", "triggermovie", &RecordSettings::triggermovie},
};

// The section is spelled in lower case here and in kWorkingFolder, unlike the "Settings" of the
// other tables. Each entry names its section exactly as written.
constexpr SettingEntry<DustFilterSwitch> kDustFilterSwitch[] = {
    {"settings", "dustmask", &DustFilterSwitch::dustmask},
};

constexpr SettingEntry<InstrumentChannels> kInstrumentChannels[] = {
    {"TAVcalcs", "numberofchannels", &InstrumentChannels::numberofchannels},
};

constexpr SettingEntry<DatabaseSettings> kDatabaseSettings[] = {
    {"Settings", "database", &DatabaseSettings::database},
};

constexpr SettingEntry<WorkingFolderSettings> kWorkingFolder[] = {
    {"settings", "directory", &WorkingFolderSettings::directory},
};

// One shared name for the section, so the eight window entries cannot differ in its spelling.
constexpr const char* kMainWindow = "MainWindow";
constexpr SettingEntry<MainWindowSettings> kMainWindowSettings[] = {
    {kMainWindow, "left", &MainWindowSettings::left},
    {kMainWindow, "top", &MainWindowSettings::top},
    {kMainWindow, "w", &MainWindowSettings::w},
    {kMainWindow, "h", &MainWindowSettings::h},
    {kMainWindow, "statleft", &MainWindowSettings::statleft},
    {kMainWindow, "stattop", &MainWindowSettings::stattop},
    {kMainWindow, "TAV1", &MainWindowSettings::TAV1},
    {kMainWindow, "fg", &MainWindowSettings::fg},
};

// The only entries in this file that carry readAsDouble.
constexpr SettingEntry<PaletteLimits> kPaletteLimits[] = {
    {"Settings", "adjustpaldark", &PaletteLimits::adjustpaldark, SettingRule::readAsDouble},
    {"Settings", "adjustpallight", &PaletteLimits::adjustpallight, SettingRule::readAsDouble},
};

constexpr SettingEntry<ColourWeights> kColourWeights[] = {
    {"Settings", "red", &ColourWeights::red},
    {"Settings", "green", &ColourWeights::green},
    {"Settings", "blue", &ColourWeights::blue},
};

// A rule applies only to its own entry. Here showdb carries readOnly, while its two neighbours in
// the same section carry none.
constexpr SettingEntry<AppSettings> kAppSettings[] = {
    {"Settings", "expertmode", &AppSettings::expertmode},
    {"Settings", "showdb", &AppSettings::showdb, SettingRule::readOnly},
    {"Settings", "fgmode", &AppSettings::fgmode},
};

} // namespace

// Each accessor returns its constexpr array, which converts to a SettingsTable over all of its
// entries. The arrays have static storage duration, so they outlive any caller.
SettingsTable<ModuleSettings> moduleSettingsTable() {
    return kModuleSettings;
}
SettingsTable<RecordSettings> recordSettingsTable() {
    return kRecordSettings;
}
SettingsTable<ColourWeights> colourWeightsTable() {
    return kColourWeights;
}
SettingsTable<PaletteLimits> paletteLimitsTable() {
    return kPaletteLimits;
}
SettingsTable<AppSettings> appSettingsTable() {
    return kAppSettings;
}
SettingsTable<DustFilterSwitch> dustFilterSwitchTable() {
    return kDustFilterSwitch;
}
SettingsTable<InstrumentChannels> instrumentChannelsTable() {
    return kInstrumentChannels;
}
SettingsTable<DatabaseSettings> databaseSettingsTable() {
    return kDatabaseSettings;
}
SettingsTable<WorkingFolderSettings> workingFolderTable() {
    return kWorkingFolder;
}
SettingsTable<MainWindowSettings> mainWindowSettingsTable() {
    return kMainWindowSettings;
}

namespace {
// Each registrar is a namespace-scope object. It is constructed while the program initialises such
// objects and pairs a name with its accessor.
const SettingsRegistrar kModuleSettingsRegistered("moduleSettingsTable", moduleSettingsTable);
const SettingsRegistrar kRecordSettingsRegistered("recordSettingsTable", recordSettingsTable);
// The application object holds these; it is no program-wide object of its own.
const SettingsRegistrar kAppSettingsRegistered("appSettingsTable", appSettingsTable);
// The application context holds these.
const SettingsRegistrar kColourWeightsRegistered("colourWeightsTable", colourWeightsTable);
const SettingsRegistrar kPaletteLimitsRegistered("paletteLimitsTable", paletteLimitsTable);
const SettingsRegistrar kDustFilterRegistered("dustFilterSwitchTable", dustFilterSwitchTable);
const SettingsRegistrar kChannelsRegistered("instrumentChannelsTable", instrumentChannelsTable);
const SettingsRegistrar kDatabaseRegistered("databaseSettingsTable", databaseSettingsTable);
const SettingsRegistrar kWorkingFolderRegistered("workingFolderTable", workingFolderTable);
const SettingsRegistrar kMainWindowRegistered("mainWindowSettingsTable", mainWindowSettingsTable);
} // namespace

// The folder is cleared here. The values of the registered tables' owners are reset by
// resetSettingsOwners.
void ResetSettingsGlobals() {
    theProgramFolder.clear();
    resetSettingsOwners();
}
