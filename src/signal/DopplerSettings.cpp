#include "signal/DopplerSettings.h"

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

void ResetDopplerSettings() {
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
}
