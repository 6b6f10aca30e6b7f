#pragma once
// Doppler calculation parameters, each named after its key in section "TAVcalcs".
// The application loads them at start-up and the parameter dialog sets them; the
// documents and commands pass them to the calculations, which read no program-wide copy.

#include "platform/profile/SettingsTable.h"

struct DopplerSettings {
    int cbvMethod = 0;
    int minThreshold = 50;
    int threshOfAv2 = 30;
    int nOverThresh = 4;
    int LoCutOff = 10;
    int noisefloorRC = 1;
    bool autonoise = false;
    int ped1 = 10;
    int ped2 = 60;
    int ped3 = 90;
    int keepDop = 1;
    int cutDopTop = 0;
    int FFTwindow = 0;
    bool FSlinkthreshold = true;
    double FSthreshold = 0.5;

    bool operator==(const DopplerSettings&) const = default;
};
SettingsTable<DopplerSettings> dopplerSettingsTable();
