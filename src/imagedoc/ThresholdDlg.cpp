/*
 * Keeps the threshold's value, the edit's number and the slider position in step. Each handler
 * sets the value from one control and derives the others through SliderPosition or ValueAt.
 */
#include "imagedoc/ThresholdDlg.h"

#include <algorithm>
#include <cmath>

// Example: value 64 with maximum 255 gives p = trunc(50.2) = 50 and position 150. A negative value
// clamps p to 0, which gives position 200.
int32_t CThresholdDlg::SliderPosition(int32_t value, double maximum) {
    if (!(maximum > 0.0) || !std::isfinite(maximum)) return kSliderMax;
    const double p = std::trunc(double(kSliderMax) * value / maximum);
    return kSliderMax - int32_t(std::clamp(p, 0.0, double(kSliderMax)));
}

int32_t CThresholdDlg::ValueAt(int32_t position, double maximum) {
    // Example: position 150 with maximum 255 gives trunc(63.75) = 63, so a round trip from 64 can
    // lose one.
    const double v = std::trunc(double(kSliderMax - position) * maximum / kSliderMax);
    // A maximum from a file may be anything: the value stays a number in range.
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

void CThresholdDlg::OnInitDialog() {
    ShowFields();
}

void CThresholdDlg::ShowFields() {
    m_shownValue = m_value;
    m_slider = SliderPosition(m_value, m_maximum);
}

void CThresholdDlg::TakeFields(int32_t editNumber) {
    m_shownValue = editNumber;
    m_value = editNumber;
}

void CThresholdDlg::OnSliderMoved(int32_t position) {
    m_slider = std::clamp(position, 0, kSliderMax);
    m_value = ValueAt(m_slider, m_maximum);
    m_shownValue = m_value;
}

void CThresholdDlg::OnSpinPosition(int32_t position) {
    m_value = position;
    m_shownValue = position;
    m_slider = SliderPosition(m_value, m_maximum);
}

void CThresholdDlg::OnApply(int32_t editNumber) {
    TakeFields(editNumber);
    // The value is updated first, so the view reads the new number when the message arrives.
    if (m_view != nullptr) m_view->OnThresholdMessage(1, 0);
}
