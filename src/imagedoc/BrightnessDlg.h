#pragma once
// Dialog 8084 "Brightness": one large vertical slider for the flash duration and an "Auto"
// box that switches the automatic flash controller on and off. Every change goes straight
// to the camera driver; nothing waits for OK. While shown, a timer makes the slider follow
// changes made elsewhere (the automatic flash, the other dialog). The video dialog (8029)
// derives from it.

#include <cstdint>
#include <string>

#include "imagedoc/AutoFlashControl.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"
#include "shell/res/commands.h"

class CFrameGrabber;

// A slider the dialogs show upside down: its top (position 0) is the largest value, so
// position = maximum - value. Positions stay inside 0..maximum, as the control holds them.
struct InvertedSlider {
    int32_t maximum = 0;
    int32_t tick = 0; // tick frequency
    int32_t position = 0;
    bool enabled = true;

    void setRange(int32_t max, int32_t tickFrequency);
    void show(int32_t value);
    int32_t valueAt(int32_t pos) const { return maximum - pos; }
};

// Where the live view keeps a camera dialog and whether it shows it: section "fgip" for the
// video dialog, "fgip1" for the brightness dialog.
struct CameraDlgPlace {
    int show = 0;
    int left = 0;
    int top = 0;

    bool operator==(const CameraDlgPlace&) const = default;
};
inline constexpr CameraDlgPlace kVideoDlgPlace{1, 500, 100};
inline constexpr CameraDlgPlace kBrightnessDlgPlace{0, 400, 100};
SettingsTable<CameraDlgPlace> videoDlgPlaceTable();
SettingsTable<CameraDlgPlace> brightnessDlgPlaceTable();

// Section "fgip": the flash slider's range in us, read whenever the slider is set up.
struct FlashSliderSettings {
    int flashrange = 5000;

    bool operator==(const FlashSliderSettings&) const = default;
};
SettingsTable<FlashSliderSettings> flashSliderSettingsTable();

class CBrightnessDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_BRIGHTNESS;
    static constexpr int kRefreshMs = 250; // the timer while the dialog is shown
    enum : int { IDC_FLASH = 4169, IDC_AUTO = 4015 };

    // camera: the live document's driver, which every change goes to.
    explicit CBrightnessDlg(CFrameGrabber& camera, CAutoFlashControl& control = theFlashControl);

    InvertedSlider m_flash;
    std::string m_flashText; // static 4394
    int32_t m_auto = 0;      // check box 4015: the flash controller is on
    int32_t m_shownFlash = 0;

    // The controls, then the Auto box from the controller.
    virtual bool OnInitDialog();
    // The sliders from the driver (this dialog: the flash slider only).
    virtual void InitControls();
    virtual void SetFlashPosition(int32_t us);
    // The driver's flash into the controller and onto the slider.
    void RefreshFlash();
    // A slider moved to a position: its value goes to the driver. False for a control
    // this dialog does not have.
    virtual bool OnVScroll(int id, int32_t position);
    // The Auto box was clicked: the controller on or off, restarted at the camera's rate.
    void OnAuto(bool on);
    // The timer: true when the slider or the Auto box must show the fields again.
    bool OnTimer();

protected:
    CFrameGrabber& m_camera;
    CAutoFlashControl& m_control;
};
