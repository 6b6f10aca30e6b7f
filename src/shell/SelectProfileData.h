#pragma once
// The Select Profile dialog's data: which settings profile of the program folder
// to run with. Start-up fills the inputs; the dialog sets profileName.

#include <string>

#include "platform/framework/Ui.h"

struct SelectProfileData : DialogData {
    std::string folder;              // program folder, with its trailing "/"
    std::string programName;         // the program's name without folder or extension
    std::string extension = ".ini";  // of the profile files
    std::string defaultSettingsPath; // the ".def" file new profiles start from
    std::string defaultProfileName = "normal";

    // The chosen profile, without folder or extension; empty or "normal" keeps the
    // program's own settings file.
    std::string profileName;
};
