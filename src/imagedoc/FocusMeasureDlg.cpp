#include "imagedoc/FocusMeasureDlg.h"

#include <cmath>

#include "imagedoc/FrameGrabber.h"
#include "platform/framework/CmdTarget.h"
#include "signal/SampleConvert.h"

CFocusMeasureDlg::CFocusMeasureDlg(FocusSwitch& focusSwitch, CAutoFocusControl& control)
    : m_control(control), m_switch(focusSwitch) {}

int32_t CFocusMeasureDlg::BoxPercent(double fraction) {
    // A percent times 0.01 is seldom exact (0.57 x 100 = 56.999...): a product that close
    // to a whole number is that number, so OK without an edit keeps the box.
    const double percent = fraction * 100.0;
    const double whole = std::round(percent);
    return fromDouble<int32_t>(std::fabs(percent - whole) < 1e-9 ? whole : percent);
}

void CFocusMeasureDlg::OnInitDialog() {
    m_enable = m_switch.enable != 0;
    m_gap = m_control.gap;
    m_threshold = m_control.threshold;
    m_box = BoxPercent(m_control.fraction);
    m_method = m_control.method;
}

void CFocusMeasureDlg::OnOK() {
    m_switch.enable = m_enable ? 1 : 0;
    saveSettings(focusSwitchTable(), m_switch);
    m_control.gap = m_gap;
    m_control.threshold = m_threshold;
    m_control.method = m_method;
    const double fraction = m_box * 0.01;
    // The measured rectangle is made from the fraction: a new box measures from now on,
    // not from the next camera start.
    if (fraction != m_control.fraction) m_control.rect = CRect();
    m_control.fraction = fraction;
    m_control.SaveSettings();
}

void runFocusMeasureDialog(FocusSwitch& focusSwitch) {
    CFocusMeasureDlg dlg(focusSwitch);
    dlg.OnInitDialog();
    if (ui().DoModal(dlg) == IDOK) dlg.OnOK();
}

void toggleExposureTracksFlash(CFrameGrabber& camera) {
    camera.fgSetExpTracksFlash(!camera.fgGetExpTracksFlash());
    // The camera takes the new rule now, not at the next change of the flash.
    camera.fgSetExposure(camera.fgGetExposure(), true);
    camera.fgSetFlash(camera.fgGetFlashDuration(), true);
}

void updateExposureTracksFlash(const CFrameGrabber& camera, CCmdUI* cmdUI) {
    cmdUI->SetCheck(camera.fgGetExpTracksFlash() ? 1 : 0);
}
