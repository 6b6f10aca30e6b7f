#pragma once
// Dialog 8004 "Auto Brightness": the flash controller's settings to edit and its state to
// watch. It opens with a copy of the controller's parameters; Apply gives them back to the
// controller whole (the loop coefficient follows at its next Init); while it is shown a timer
// refreshes the three readouts. The settings are saved with the camera's, not here.

#include <cstdint>
#include <optional>
#include <string>

#include "imagedoc/AutoFlashControl.h"
#include "platform/framework/Ui.h"

class CAutoBrightnessDlg : public DialogData {
public:
    enum { IDD = 8004 };
    static constexpr int kRefreshMs = 250; // the readouts' timer while the dialog is shown

    explicit CAutoBrightnessDlg(CAutoFlashControl& control = theFlashControl);

    // Edits 4036 target, 4195 goodError, 4264 noTissue, 4166 flashMin, 4165 flashMax,
    // 4167 timeConstant, 4164 gain, 4168 rows (a whole number, 2..100).
    AutoFlashParameters m_params;
    // Statics 4008, 4218, 4162.
    std::string m_brightnessText;
    std::string m_lastGoodText;
    std::string m_flashText;

    // The parameters from the controller (its rows truncated) and the readouts.
    bool OnInitDialog();
    // The timer: the readouts anew. True when the controller's maximum changed under the
    // dialog: the maximum field then holds it and the controls are to show the fields again.
    bool OnTimer();
    // The parameters into the controller; false, with a message, when they do not pass.
    bool OnApply();

    std::optional<std::string> validate() const override;

    static constexpr int32_t kMinRows = 2, kMaxRows = 100;

private:
    void ShowReadouts();

    CAutoFlashControl& m_control;
};
