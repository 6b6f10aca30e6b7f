#pragma once
// Program-wide values loaded from the settings at start-up. Their owners (the
// application object, the record bar, the Doppler parameter dialog) set them;
// everyone else reads them.

#include <string>

// The program's folder, with its trailing "/".
extern std::string theProgramFolder;

// Module switches: TAV1 instrument input, capillaroscopy images, video sequences.
extern int tavEN;
extern int vantrelEN;
extern int dynacapEN;

// Doppler calculation parameters, each named after its key in section "TAVcalcs".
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

// Recording settings, kept in step with the record bar. They live in a struct because a
// global named basename collides with the C library's basename() wherever <cstring> is seen.
struct RecordSettings {
    std::string recorddir;
    std::string basename;
    int direct2disc = 1;
    int triggermovie = 0;
};
extern RecordSettings theRecordSettings;

// Weights of red, green and blue in the grey value of a colour pixel; a struct so that
// the names red, green and blue stay free for local variables.
struct ColourWeights {
    double red = 0.299;
    double green = 0.587;
    double blue = 0.114;
};
extern ColourWeights theColourWeights;

// Display palette limits.
extern int adjustpaldark;
extern int adjustpallight;

// Puts every value above back to its compiled default (tests start from there).
void ResetSettingsGlobals();
