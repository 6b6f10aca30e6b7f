/*
 * The Auto Brightness dialog's behaviour. OnInitDialog copies the controller's parameters into
 * m_params, which the fields edit. OnApply checks them and writes them back whole. OnTimer
 * refreshes the three readout strings from the controller and takes over a maximum flash changed
 * elsewhere, leaving the other fields as the user typed them.
 */
#include "imagedoc/AutoBrightnessDlg.h"

#include <cmath>
#include <cstdio>

#include "platform/base/Log.h"
#include "signal/SampleConvert.h"

namespace {

// The format fills a 32-byte buffer; snprintf cuts off a longer text.
std::string readout(const char* format, int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, int(value));
    return text;
}

} // namespace

CAutoBrightnessDlg::CAutoBrightnessDlg(CAutoFlashControl& control) : m_control(control) {}

bool CAutoBrightnessDlg::OnInitDialog() {
    m_params = static_cast<const AutoFlashParameters&>(m_control);
    m_params.rows = fromDouble<int32_t>(m_control.rows);
    ShowReadouts();
    return true;
}

void CAutoBrightnessDlg::ShowReadouts() {
    m_brightnessText = readout("brightness=%i", m_control.brightness);
    m_lastGoodText = readout("lastgood=%i", m_control.lastGood);
    m_flashText = readout("flash=%i", m_control.flash);
}

bool CAutoBrightnessDlg::OnTimer() {
    ShowReadouts();
    // False tells the caller that no field needs showing again.
    if (m_control.flashMax == m_params.flashMax) return false;
    m_params.flashMax = m_control.flashMax;
    return true;
}

std::optional<std::string> CAutoBrightnessDlg::validate() const {
    // A fractional entry such as 7.5 fails the trunc test, and so does NaN, since NaN never equals
    // itself.
    if (m_params.rows < kMinRows || m_params.rows > kMaxRows || std::trunc(m_params.rows) != m_params.rows)
        return "Please enter an integer between " + std::to_string(kMinRows) + " and " +
               std::to_string(kMaxRows) + ".";
    return std::nullopt;
}

bool CAutoBrightnessDlg::OnApply() {
    if (std::optional<std::string> problem = validate()) {
        LogPrintf("Auto Brightness: %s\n", problem->c_str());
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Only the AutoFlashParameters base is assigned, so flash, lastGood and coefficient are left
    // as they were.
    static_cast<AutoFlashParameters&>(m_control) = m_params;
    return true;
}
