/*
 * Defines the program-wide settings globals with their compiled defaults; ResetSettingsGlobals
 * restores these and the Doppler and image ones.
 */
#include "app/Settings.h"

#include "image/ImageSettings.h"
#include "signal/DopplerSettings.h"

std::string theProgramFolder;

int tavEN = 0;
int vantrelEN = 1;
int dynacapEN = 1;

RecordSettings theRecordSettings;

void ResetSettingsGlobals() {
    theProgramFolder.clear();
    tavEN = 0;
    vantrelEN = 1;
    dynacapEN = 1;
    theRecordSettings = RecordSettings();
    ResetDopplerSettings();
    ResetImageSettings();
}
