#pragma once
// Program-wide values loaded from the settings at start-up. Their owners (the
// application object, the record bar) set them; everyone else reads them. Each owner's
// table (platform/profile/SettingsTable.h) says where its values live in the file.

#include <string>

#include "platform/profile/SettingsTable.h"

// The program's folder, with its trailing "/".
extern std::string theProgramFolder;

// Module switches: TAV1 instrument input, capillaroscopy images, video sequences. Read
// at start-up and never written back.
struct ModuleSettings {
    int tavEN = 0;
    int vantrelEN = 1;
    int dynacapEN = 1;

    bool operator==(const ModuleSettings&) const = default;
};
extern ModuleSettings theModuleSettings;
SettingsTable<ModuleSettings> moduleSettingsTable();
// The names the rest of the program reads.
extern int& tavEN;
extern int& vantrelEN;
extern int& dynacapEN;

// Recording settings, kept in step with the record bar. They live in a struct because a
// global named basename collides with the C library's basename() wherever <cstring> is seen.
struct RecordSettings {
    std::string recorddir;
    std::string basename;
    int direct2disc = 1;
    int triggermovie = 0;

    bool operator==(const RecordSettings&) const = default;
};
extern RecordSettings theRecordSettings;
SettingsTable<RecordSettings> recordSettingsTable();

// The application object's own settings (CVantrelApp derives from this). showdb is read
// but not written back.
struct AppSettings {
    int expertmode = 1;
    int showdb = 1;
    int fgmode = 1;

    bool operator==(const AppSettings&) const = default;
};
SettingsTable<AppSettings> appSettingsTable();

// Puts every program setting, the signal and image ones included, back to its
// compiled default (tests start from there).
void ResetSettingsGlobals();
