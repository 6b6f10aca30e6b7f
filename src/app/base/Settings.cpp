/*
 * Defines the program-wide settings with their compiled defaults, and ResetSettingsGlobals assigns
 * each one the same value again. The two lists must be kept in step: a default changed in only one
 * of them makes a reset state differ from a fresh start.
 */
#include "app/base/Settings.h"

std::string theProgramFolder;

int tavEN = 0;
int vantrelEN = 1;
int dynacapEN = 1;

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

RecordSettings theRecordSettings;
ColourWeights theColourWeights;

int adjustpaldark = 70;
int adjustpallight = 230;

void ResetSettingsGlobals() {
    theProgramFolder.clear();
    tavEN = 0;
    vantrelEN = 1;
    dynacapEN = 1;
    cbvMethod = 0;
    minThreshold = 50;
    threshOfAv2 = 30;
    nOverThresh = 4;
    LoCutOff = 10;
    noisefloorRC = 1;
    autonoise = false;
    ped1 = 10;
    ped2 = 60;
    ped3 = 90;
    keepDop = 1;
    cutDopTop = 0;
    FFTwindow = 0;
    FSlinkthreshold = true;
    FSthreshold = 0.5;
    // The structs are reset by assigning a default-constructed value, so their member initialisers
    // in Settings.h are the defaults.
    theRecordSettings = RecordSettings();
    theColourWeights = ColourWeights();
    adjustpaldark = 70;
    adjustpallight = 230;
}
