#pragma once
// Thresholds of the line dimensions' tortuosity. The program's copy is loaded with every
// image document from the section "tortuosity"; the measurements take them as an argument.

#include "platform/profile/SettingsTable.h"

struct TortuositySettings {
    double minlength = 10.0;      // a step shorter than this (calibrated units) keeps growing
    double mincurvelength = 20.0; // an arc shorter than this is no bend
    double minangle = 5.0;        // degrees: a smaller turn does not end a step
    bool log = false;             // every step to the program log

    bool operator==(const TortuositySettings&) const = default;
};
extern TortuositySettings theTortuositySettings;
SettingsTable<TortuositySettings> tortuositySettingsTable();
