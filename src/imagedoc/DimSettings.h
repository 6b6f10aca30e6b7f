#pragma once
// The table of the line dimensions' tortuosity thresholds, which every image document loads
// into the user's settings from the section "tortuosity".

#include "platform/profile/SettingsTable.h"
#include "shell/ImageUserSettings.h"

SettingsTable<TortuositySettings> tortuositySettingsTable();
