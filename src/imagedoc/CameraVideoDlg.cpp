/*
 * Connects the video dialog's controls to a frame grabber. OnInitDialog reads the rate, the
 * look-up table state and the boost factors from the camera and sizes the window. InitControls
 * loads each slider and its readout from the driver. The scroll, boost, rate and look-up table
 * handlers send each change to the camera and read back what it kept. A rate change re-initialises
 * the auto flash control with the accepted rate and then reloads every control. The base
 * brightness dialog handles any control id not claimed here.
 */
#include "imagedoc/CameraVideoDlg.h"

#include <cstdio>

#include "imagedoc/FrameGrabber.h"
#include "platform/base/Log.h"

namespace {

// max / 10 is the second range argument: 100 for white and black (max 1000), 10 for the colour
// levels (max 100). The readout shows the driver's value as a decimal.
void showLevel(InvertedSlider& slider, std::string& text, int32_t max, int32_t value) {
    slider.setRange(max, max / 10);
    slider.show(value);
    text = std::to_string(value);
}

} // namespace

// The member pointers let one static table reach each slider and its readout on any instance.
const CCameraVideoDlg::SliderControl CCameraVideoDlg::kSliders[7] = {
    {IDC_FLASH, &CCameraVideoDlg::m_flash, &CCameraVideoDlg::m_flashText},
    {IDC_WHITE, &CCameraVideoDlg::m_white, &CCameraVideoDlg::m_whiteText},
    {IDC_BLACK, &CCameraVideoDlg::m_black, &CCameraVideoDlg::m_blackText},
    {IDC_LUT, &CCameraVideoDlg::m_lut, &CCameraVideoDlg::m_lutText},
    {IDC_RED, &CCameraVideoDlg::m_red, &CCameraVideoDlg::m_redText},
    {IDC_GREEN, &CCameraVideoDlg::m_green, &CCameraVideoDlg::m_greenText},
    {IDC_BLUE, &CCameraVideoDlg::m_blue, &CCameraVideoDlg::m_blueText},
};

CCameraVideoDlg::CCameraVideoDlg(CFrameGrabber& camera, CAutoFlashControl& control)
    : CBrightnessDlg(camera, control) {}

// Example: a colour camera always gets 160; a grey camera whose table loads gets 80, one whose
// table does not load gets 60.
int CCameraVideoDlg::WidthFor(bool colour, bool lutLoadable) {
    if (colour) return kFullWidth;
    return lutLoadable ? kGreyLutWidth : kGreyWidth;
}

// %g drops trailing zeros, so the message reads "between 2 and 600".
std::string CCameraVideoDlg::FpsRangeMessage() {
    char text[80];
    std::snprintf(text, sizeof text, "Please enter a number between %g and %g.", kMinFps, kMaxFps);
    return text;
}

bool CCameraVideoDlg::OnInitDialog() {
    CBrightnessDlg::OnInitDialog();
    m_fps = m_camera.fgGetFps();
    m_lutOn = m_camera.fgGetLUTEnabled();
    // The boost list is built only once per object. Opening the dialog again on the same object
    // keeps the old entries and does not re-read the selection.
    if (m_boostEntries.empty()) {
        for (int i = 0; i < m_camera.fgGetBoostCount(); ++i) {
            char entry[32];
            // Each factor becomes a label such as x1.50: two decimals in a field at least four
            // characters wide.
            std::snprintf(entry, sizeof entry, "x%4.2f", m_camera.fgGetBoostFactor(i));
            m_boostEntries.push_back(entry);
        }
        RefreshBoost();
    }
    m_width = WidthFor(m_camera.fgIsColour(), m_camera.fgLoadLUT() != 0);
    return true;
}

void CCameraVideoDlg::InitControls() {
    CBrightnessDlg::InitControls();
    showLevel(m_white, m_whiteText, 1000, m_camera.fgGetWhiteLevel());
    showLevel(m_black, m_blackText, 1000, m_camera.fgGetBlackLevel());
    showLevel(m_red, m_redText, 100, m_camera.fgGetRedLevel());
    showLevel(m_green, m_greenText, 100, m_camera.fgGetGreenLevel());
    showLevel(m_blue, m_blueText, 100, m_camera.fgGetBlueLevel());
    // The table slider is set only when a table loads and the box is checked. Otherwise its range,
    // position and readout keep their previous values.
    m_lut.enabled = m_camera.fgLoadLUT() != 0 && m_lutOn != 0;
    if (m_lut.enabled) {
        m_lut.setRange(32, 4);
        m_lut.show(m_camera.fgGetLUTorg());
        m_lutText = std::to_string(m_camera.fgGetLUTorg());
    }
}

bool CCameraVideoDlg::OnVScroll(int id, int32_t position) {
    using C = CFrameGrabber;
    struct Level {
        int id;
        InvertedSlider* slider;
        std::string* text;
        void (*set)(C&, int);
        int (C::*get)() const;
    };
    const Level levels[] = {
        {IDC_BLACK, &m_black, &m_blackText, [](C& c, int v) { c.fgSetBlackLevel(v); }, &C::fgGetBlackLevel},
        {IDC_WHITE, &m_white, &m_whiteText, [](C& c, int v) { c.fgSetWhiteLevel(v); }, &C::fgGetWhiteLevel},
        {IDC_RED, &m_red, &m_redText, [](C& c, int v) { c.fgSetRedLevel(v); }, &C::fgGetRedLevel},
        {IDC_GREEN, &m_green, &m_greenText, [](C& c, int v) { c.fgSetGreenLevel(v); }, &C::fgGetGreenLevel},
        {IDC_BLUE, &m_blue, &m_blueText, [](C& c, int v) { c.fgSetBlueLevel(v); }, &C::fgGetBlueLevel},
    };
    // The slider keeps the raw position and the camera gets the value mapped from it. The readout
    // shows what the camera reports back, not the value that was sent.
    for (const Level& l : levels) {
        if (l.id != id) continue;
        l.slider->position = position;
        l.set(m_camera, l.slider->valueAt(position));
        *l.text = std::to_string((m_camera.*l.get)());
        return true;
    }
    // With the box unchecked the slider still moves but nothing is sent. The readout still shows
    // the camera's current table origin.
    if (id == IDC_LUT) {
        m_lut.position = position;
        if (m_lutOn) m_camera.fgSetLUT(m_lut.valueAt(position));
        m_lutText = std::to_string(m_camera.fgGetLUTorg());
        return true;
    }
    // Any other id, the flash slider's included, goes to the base dialog.
    return CBrightnessDlg::OnVScroll(id, position);
}

void CCameraVideoDlg::OnBoostChange(int index) {
    // -1 means no entry is selected: nothing is sent and the remembered selection stays.
    if (index < 0) return;
    m_camera.fgSetGainBoost(index);
    m_boostSelection = index;
}

bool CCameraVideoDlg::OnFps(double fps) {
    // The negated range test also refuses NaN, which fails every comparison.
    if (!(fps >= kMinFps && fps <= kMaxFps)) {
        const std::string message = FpsRangeMessage();
        LogPrintf("Video: frame rate %f refused\n", fps);
        ui().MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // m_fps keeps the rate fgSetFps returns, and the auto flash control is initialised with that
    // rate, not the typed one.
    m_fps = m_camera.fgSetFps(fps);
    m_control.Init(m_fps);
    InitControls();
    return true;
}

void CCameraVideoDlg::OnLutEnabled(bool on) {
    m_lutOn = on ? 1 : 0;
    m_camera.fgSetLUTEnabled(uint8_t(m_lutOn));
    InitControls();
}

void CCameraVideoDlg::RefreshFps() {
    m_fps = m_camera.fgGetFps();
    m_control.Init(m_fps);
}

void CCameraVideoDlg::RefreshBoost() {
    const int boost = m_camera.fgGetGainBoost();
    // A boost the driver reports outside the list, for example 5 with four entries, selects
    // nothing (-1).
    m_boostSelection = boost >= 0 && boost < int(m_boostEntries.size()) ? boost : -1;
}
