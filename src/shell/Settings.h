#pragma once
// Program-wide values loaded from the settings at start-up. Their owners (the
// application object, the record bar) set them; everyone else reads them. Each owner's
// table (platform/profile/SettingsTable.h) says where its values live in the file.

#include <string>

#include "imagecore/ColourWeights.h"
#include "imagecore/DisplayContrast.h"
#include "platform/profile/SettingsTable.h"

// The program's folder, with its trailing "/".
extern std::string theProgramFolder;

// Module switches: TAV1 instrument input, capillaroscopy images, video sequences. Read
// at start-up and never written back; the application context holds them
// (UserSettings::modules).
struct ModuleSettings {
    int tavEN = 0;
    int vantrelEN = 1;
    int dynacapEN = 1;

    bool operator==(const ModuleSettings&) const = default;
};
SettingsTable<ModuleSettings> moduleSettingsTable();

// Recording settings (UserSettings::record), kept in step with the record bar. They live in
// a struct because a name basename collides with the C library's basename() wherever
// <cstring> is seen.
struct RecordSettings {
    std::string recorddir;
    std::string basename;
    int direct2disc = 1;
    int triggermovie = 0;

    bool operator==(const RecordSettings&) const = default;
};
SettingsTable<RecordSettings> recordSettingsTable();

// Read once at start-up: the dust filter switch (UserSettings::useDustMask), which the
// image document's command writes, and the instrument's input channels, which its
// auxiliary-input command writes.
struct DustFilterSwitch {
    int dustmask = 0;

    bool operator==(const DustFilterSwitch&) const = default;
};
SettingsTable<DustFilterSwitch> dustFilterSwitchTable();
struct InstrumentChannels {
    int numberofchannels = 1;

    bool operator==(const InstrumentChannels&) const = default;
};
SettingsTable<InstrumentChannels> instrumentChannelsTable();

// The database file, read each time the database is opened and written when the user
// chooses another.
struct DatabaseSettings {
    std::string database;

    bool operator==(const DatabaseSettings&) const = default;
};
SettingsTable<DatabaseSettings> databaseSettingsTable();

// The working folder a file was last opened from or saved to.
struct WorkingFolderSettings {
    std::string directory = "./";

    bool operator==(const WorkingFolderSettings&) const = default;
};
SettingsTable<WorkingFolderSettings> workingFolderTable();

// Section "MainWindow", written when the main window closes: its place and size (a missing
// size is the screen's), the status box's place, and which acquisition windows were open.
// TAV1 opens the instrument monitor again at the next start; fg is only kept.
struct MainWindowSettings {
    int left = 0;
    int top = 0;
    int w = 0;
    int h = 0;
    int statleft = 100;
    int stattop = 100;
    int TAV1 = 1;
    int fg = 0;

    bool operator==(const MainWindowSettings&) const = default;
};
SettingsTable<MainWindowSettings> mainWindowSettingsTable();

// The weights of colour in grey, held by the application context (DisplaySettings::colourWeights).
SettingsTable<ColourWeights> colourWeightsTable();
// The display levels of the contrast stretch, held by the application context
// (DisplaySettings::displayContrast).
SettingsTable<PaletteLimits> paletteLimitsTable();

// The application object's own settings (CVantrelApp derives from this). showdb is read
// but not written back.
struct AppSettings {
    int expertmode = 1;
    int showdb = 1;
    int fgmode = 1;

    bool operator==(const AppSettings&) const = default;
};
SettingsTable<AppSettings> appSettingsTable();

// Puts every program-wide owner of a registered settings table, the signal and image ones
// included, back to its defaults, and the program folder to none (tests start from there).
void ResetSettingsGlobals();
