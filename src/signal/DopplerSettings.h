#pragma once
// Doppler calculation parameters, each named after its key in section "TAVcalcs".
// The application loads them at start-up and the parameter dialog sets them;
// the calculations read them.

extern int cbvMethod;
extern int minThreshold;
extern int threshOfAv2;
extern int nOverThresh;
extern int LoCutOff;
extern int noisefloorRC;
extern bool autonoise;
extern int ped1;
extern int ped2;
extern int ped3;
extern int keepDop;
extern int cutDopTop;
extern int FFTwindow;
extern bool FSlinkthreshold;
extern double FSthreshold;

// Puts every value above back to its compiled default.
void ResetDopplerSettings();
