#pragma once
// Dialog 8029 "Video": the video input controls. Beside the brightness dialog's flash slider
// and Auto box: white and black level, red, green and blue levels, the look-up table, the
// gain boost and the frame rate, each sent to the driver as it changes. With a grey camera
// the window keeps only its flash, white and black controls.

#include <string>
#include <vector>

#include "imagedoc/BrightnessDlg.h"

class CCameraVideoDlg : public CBrightnessDlg {
public:
    static constexpr unsigned kDialogId = IDD_VIDEO_CONTROLS;
    enum : int {
        IDC_LUT = 4234,
        IDC_BOOST = 4193,
        IDC_WHITE = 4079,
        IDC_BLACK = 4035,
        IDC_RED = 4313,
        IDC_GREEN = 4200,
        IDC_BLUE = 4034,
        IDC_FPS = 4183,
        IDC_LUT_ON = 4149,
    };
    static constexpr double kMinFps = 2.0, kMaxFps = 600.0;
    // The window's width in 160ths: all of it for a colour camera, else the flash, white and
    // black controls (and the look-up table's slider when one can be loaded).
    static constexpr int kFullWidth = 160, kGreyWidth = 60, kGreyLutWidth = 80;

    explicit CCameraVideoDlg(CFrameGrabber& camera, CAutoFlashControl& control = theFlashControl);

    InvertedSlider m_lut, m_white, m_black, m_red, m_green, m_blue;
    // Statics 4392, 4388, 4387, 4393, 4391, 4386.
    std::string m_lutText, m_whiteText, m_blackText, m_redText, m_greenText, m_blueText;
    std::vector<std::string> m_boostEntries; // list 4193
    int m_boostSelection = -1;
    double m_fps = 0.0;  // edit 4183
    int32_t m_lutOn = 0; // check box 4149
    int m_width = kFullWidth;

    // The sliders and their readouts by control id, the flash slider first.
    struct SliderControl {
        int id;
        InvertedSlider CCameraVideoDlg::*slider;
        std::string CCameraVideoDlg::*text;
    };
    static const SliderControl kSliders[7];

    bool OnInitDialog() override;
    void InitControls() override;
    bool OnVScroll(int id, int32_t position) override;
    // An entry of the gain boost list was selected (-1: none).
    void OnBoostChange(int index);
    // "fps": the typed rate to the camera; false, with the range message, outside 2..600.
    bool OnFps(double fps);
    // The look-up table box was clicked.
    void OnLutEnabled(bool on);
    void RefreshFps();
    void RefreshBoost();

    static int WidthFor(bool colour, bool lutLoadable);
    static std::string FpsRangeMessage();
};
