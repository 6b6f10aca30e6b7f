#pragma once
// Dialog 8085 "Focus Measurement" (Settings/Focus measurement settings... of image
// documents): the program-wide focus-measurement switch and the focus controller's gap,
// noise threshold, box and method. OK takes the values as typed and stores them; Cancel
// changes nothing. Beside it, Settings/Exposure tracks flash of the live document.

#include <cstdint>

#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CCmdUI;
class CFrameGrabber;

class CFocusMeasureDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_FOCUS_MEASURE;

    explicit CFocusMeasureDlg(FocusSwitch& focusSwitch, CAutoFocusControl& control = theFocusControl);

    bool m_enable = false;   // check 4467
    int32_t m_gap = 0;       // edit 4174
    int32_t m_threshold = 0; // edit 4180
    int32_t m_box = 0;       // edit 4177: the rectangle fraction in percent
    int32_t m_method = 0;    // edit 4171: the method bits

    // The fields from the switch and the controller.
    void OnInitDialog();
    // The fields into the switch and the controller, and both into the settings.
    void OnOK();

    // The percent shown for a fraction, truncated (a fraction stored as 0.57 shows 57).
    static int32_t BoxPercent(double fraction);

private:
    CAutoFocusControl& m_control;
    FocusSwitch& m_switch;
};

// The image document's Settings/Focus measurement settings... (33077).
void runFocusMeasureDialog(FocusSwitch& focusSwitch);

// The live document's Settings/Exposure tracks flash (33102): the camera's exposure follows
// the flash, or stops following it; the menu item is checked while it does.
void toggleExposureTracksFlash(CFrameGrabber& camera);
void updateExposureTracksFlash(const CFrameGrabber& camera, CCmdUI* cmdUI);
