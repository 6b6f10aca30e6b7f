/*
 * Checks the CBV parameter dialog's fields and runs it on a document: validate returns the message
 * for the first field out of range, and editCbvParameters edits copies of the Doppler settings and
 * threshold, writing both back and saving the program settings only after OK.
 */
#include "charts/CbvParametersDlg.h"

#include <cmath>

#include "charts/ZcommonTAVDoc.h"
#include "shell/Neighbours.h"
#include "shell/UserSettings.h"

std::optional<std::string> CCbvParametersDlg::validate() const {
    const DopplerSettings& s = m_settings;
    // The test is written as a negated range so that a threshold that is not a number also fails.
    if (!(s.FSthreshold >= 0.0 && s.FSthreshold <= 1.0))
        return "Please enter a threshold as ratio of FS between 0 and 1.";
    if (s.cbvMethod < 0 || s.cbvMethod > 4) return "Please choose a method.";
    if (s.FFTwindow < 0 || s.FFTwindow > 4) return "Please choose a window.";
    if (s.threshOfAv2 < 0 || s.threshOfAv2 > kMaxThreshOfAv2)
        return "Please enter a noise threshold between 0 and 1000 % of the noise SD.";
    return std::nullopt;
}

bool editCbvParameters(ZcommonTAVDoc& doc) {
    DopplerSettings& settings = userSettingsOf(doc).doppler;
    CCbvParametersDlg dlg(settings, doc.threshold);
    if (ui().DoModal(dlg) != IDOK) return false;
    // The dialog worked on its own copies, so Cancel leaves the settings and threshold as they
    // were.
    settings = dlg.m_settings;
    doc.threshold = dlg.m_threshold;
    // Confirming the parameters keeps every program setting, as the end of the run does.
    if (ISettingsStore* settings = settingsStoreOf(doc)) settings->SaveSettings();
    return true;
}
