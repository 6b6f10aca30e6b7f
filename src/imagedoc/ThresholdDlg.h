#pragma once
// Dialog 8075 "Threshold": a modeless window that moves a threshold with an upside-down
// slider, a number and a spin button, and hands it to the window it serves with Apply
// without closing. Its owner fills the view, the value and the maximum. This is the
// dialog's data and behaviour; the window lives in ui/ThresholdDlgQt.

#include <cstdint>

#include "shell/res/commands.h"

// The window a threshold dialog serves: it takes the Apply message.
class IThresholdView {
public:
    virtual ~IThresholdView() = default;
    // WM_USER + 7 (wParam 1, lParam 0): the dialog's value is to be applied.
    virtual intptr_t OnThresholdMessage(uintptr_t wParam, intptr_t lParam) = 0;
};

class CThresholdDlg {
public:
    static constexpr unsigned kDialogId = IDD_THRESHOLD;
    enum : int { IDC_APPLY = 4014, IDC_CLOSE = 4073, IDC_SLIDER = 4374, IDC_VALUE = 4373, IDC_SPIN = 4375 };
    static constexpr int32_t kSliderMax = 200;
    static constexpr int32_t kSpinMax = 32767;

    IThresholdView* m_view = nullptr; // the window served; none: Apply sends nothing
    int32_t m_value = 0;
    int32_t m_shownValue = 0;      // the number in edit 4373
    double m_maximum = 0.0;        // what the top of the slider stands for
    int32_t m_slider = kSliderMax; // slider 4374's position; 0 is the top

    // Position 200 - p with p = 200 x value / maximum, truncated, at most 200. A maximum
    // that is 0 or no number gives no scale: the slider rests at the bottom.
    static int32_t SliderPosition(int32_t value, double maximum);
    // (200 - position) x maximum / 200, truncated.
    static int32_t ValueAt(int32_t position, double maximum);

    // The window opens: the shown value takes the value, the slider follows it.
    void OnInitDialog();
    // Data exchange, showing: the edit shows the value, the slider follows.
    void ShowFields();
    // Data exchange, taking: the edit's number becomes the value.
    void TakeFields(int32_t editNumber);
    // The slider moved: the value from its position, shown in the edit.
    void OnSliderMoved(int32_t position);
    // The spin button moved, or the edit was left (the spin follows the edit's number):
    // the value is the spin's position and the slider follows.
    void OnSpinPosition(int32_t position);
    // Apply: the edit's number becomes the value, then the view gets WM_USER + 7 (1, 0).
    void OnApply(int32_t editNumber);
};
