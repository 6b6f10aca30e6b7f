#pragma once
// Program-wide values loaded from the settings at start-up. Their owners (the
// application object, the record bar) set them; everyone else reads them.

#include <string>

// The program's folder, with its trailing "/".
extern std::string theProgramFolder;

// Module switches: TAV1 instrument input, capillaroscopy images, video sequences.
extern int tavEN;
extern int vantrelEN;
extern int dynacapEN;

// Recording settings, kept in step with the record bar. They live in a struct because a
// global named basename collides with the C library's basename() wherever <cstring> is seen.
struct RecordSettings {
    std::string recorddir;
    std::string basename;
    int direct2disc = 1;
    int triggermovie = 0;
};
extern RecordSettings theRecordSettings;

// Puts every program setting, the signal and image ones included, back to its
// compiled default (tests start from there).
void ResetSettingsGlobals();
