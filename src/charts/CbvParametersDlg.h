#pragma once
// Dialog 8014 "CBV calculation parameters": the program-wide calculation settings
// ("TAVcalcs") and the document's threshold. OK writes them back and saves the section.

#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"
#include "signal/DopplerSettings.h"

class ZcommonTAVDoc;

class CCbvParametersDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_CBV_PARAMETERS;

    CCbvParametersDlg(const DopplerSettings& settings, int threshold)
        : m_settings(settings), m_threshold(threshold) {}

    // Ten standard deviations over the noise mean are already far above any signal.
    static constexpr int kMaxThreshOfAv2 = 1000;

    // FSthreshold within 0.0 to 1.0; the method and window within their radios;
    // threshOfAv2 within 0 to kMaxThreshOfAv2 percent.
    std::optional<std::string> validate() const override;

    DopplerSettings m_settings; // cbvMethod and FFTwindow are the radios' indexes
    int m_threshold;
};

// Runs the dialog on the document's threshold and the program's Doppler settings; OK
// takes both and saves "TAVcalcs". True on OK.
bool editCbvParameters(ZcommonTAVDoc& doc);
