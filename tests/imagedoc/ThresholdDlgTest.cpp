// The threshold dialog's behaviour without a window: the upside-down slider's scale, the
// number and spin button following each other, and Apply reaching the view it serves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "imagedoc/ThresholdDlg.h"

namespace {

class RecordingView : public IThresholdView {
public:
    intptr_t OnThresholdMessage(uintptr_t wParam, intptr_t lParam) override {
        calls.emplace_back(wParam, lParam);
        return 0;
    }
    std::vector<std::pair<uintptr_t, intptr_t>> calls;
};

} // namespace

TEST(ThresholdDlg, SliderPositionFromTheValue) {
    struct Case {
        int32_t value;
        double maximum;
        int32_t position;
    };
    const Case cases[] = {
        {25, 50.0, 100}, // the middle
        {50, 50.0, 0},   // the top
        {0, 50.0, 200},  // the bottom
        {1000, 50.0, 0}, // above the maximum: the top
        {-5, 50.0, 200}, // below 0: the bottom
        {1, 3.0, 134},   // 66.67 truncated to 66
        {7, 0.0, 200},   // no scale: the bottom
        {7, -10.0, 200},
        {7, std::numeric_limits<double>::quiet_NaN(), 200},
        {7, std::numeric_limits<double>::infinity(), 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CThresholdDlg::SliderPosition(c.value, c.maximum), c.position)
            << c.value << "/" << c.maximum;
}

TEST(ThresholdDlg, ValueFromTheSliderPosition) {
    struct Case {
        int32_t position;
        double maximum;
        int32_t value;
    };
    const Case cases[] = {
        {0, 50.0, 50},         {100, 50.0, 25},
        {200, 50.0, 0},        {1, 3.0, 2}, // 2.985 truncated
        {0, 1e300, INT32_MAX}, {0, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CThresholdDlg::ValueAt(c.position, c.maximum), c.value) << c.position << "/" << c.maximum;
}

TEST(ThresholdDlg, NumberSpinAndSliderFollowEachOtherAndApplyReachesTheView) {
    CThresholdDlg dlg;
    EXPECT_EQ(dlg.m_view, nullptr);
    EXPECT_EQ(dlg.m_value, 0);
    dlg.m_maximum = 50.0;
    dlg.m_value = 25;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_shownValue, 25);
    EXPECT_EQ(dlg.m_slider, 100);

    dlg.OnSliderMoved(0);
    EXPECT_EQ(dlg.m_value, 50);
    EXPECT_EQ(dlg.m_shownValue, 50);

    dlg.OnSpinPosition(10);
    EXPECT_EQ(dlg.m_value, 10);
    EXPECT_EQ(dlg.m_slider, 160);

    // Without a view Apply still takes the number and sends nothing.
    dlg.OnApply(30);
    EXPECT_EQ(dlg.m_value, 30);
    RecordingView view;
    dlg.m_view = &view;
    dlg.OnApply(40);
    EXPECT_EQ(dlg.m_value, 40);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0], (std::pair<uintptr_t, intptr_t>(1, 0)));
    // The slider is not moved by Apply; showing the fields moves it.
    EXPECT_EQ(dlg.m_slider, 160);
    dlg.ShowFields();
    EXPECT_EQ(dlg.m_slider, 40);
}
