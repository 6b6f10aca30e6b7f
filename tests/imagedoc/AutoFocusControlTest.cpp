// The focus controller's rectangle, measures and settings.

#include <gtest/gtest.h>

#include <random>

#include "imagedoc/AutoFocusControl.h"
#include "support/ImageTestSupport.h"
#include "support/ScopedProfile.h"
#include "support/SettingsTestSupport.h"

namespace {

class AutoFocusControlTest : public ::testing::Test {
protected:
    ScopedProfile profile;
};

} // namespace

TEST_F(AutoFocusControlTest, CentredRectangleIsMadeForEachImageSize) {
    std::mt19937 rng(5);
    CZZimage frame;
    fillGrey(frame, 2048, 1536, [](int32_t, int32_t) { return 0; });
    CAutoFocusControl control;
    control.Measure(&frame);
    EXPECT_EQ(control.rect, CRect(512, 384, 1536, 1152));
    control.Measure(&frame);
    EXPECT_EQ(control.rect, CRect(512, 384, 1536, 1152));
    // A smaller image gets a rectangle of its own, and a real value, not the frame's
    // rectangle reaching outside it.
    CZZimage small;
    fillGrey(small, 100, 100, [&](int32_t, int32_t) { return rng() & 255; });
    control.method = CAutoFocusControl::kGradient;
    control.Measure(&small);
    EXPECT_EQ(control.rect, CRect(25, 25, 75, 75));
    EXPECT_DOUBLE_EQ(control.focus, small.gradientfocus(25, 25, 75, 75));
    EXPECT_GT(control.focus, 0.0);
    control.Measure(nullptr);
    EXPECT_EQ(control.rect, CRect(25, 25, 75, 75));
    // A field image is measured by its frame height.
    CZZimage field(640, 480, 0, 1, ZZ_GREY);
    CAutoFocusControl other;
    other.fraction = 0.25;
    other.Measure(&field);
    EXPECT_EQ(other.rect, CRect(240, 180, 400, 300));
    // A damaged fraction gives a rectangle no measure can read, not a wrapped one.
    CAutoFocusControl damaged;
    damaged.fraction = 1e300;
    damaged.Measure(&small);
    EXPECT_EQ(damaged.focus, 0.0);
}

TEST_F(AutoFocusControlTest, GivenRectangleIsKeptWhileTheSizeStays) {
    // The video document's focus check measures its region of interest.
    CZZimage frame;
    fillGrey(frame, 200, 160, [](int32_t x, int32_t) { return x * 7 & 255; });
    CAutoFocusControl control;
    control.Init();
    control.rect = CRect(40, 30, 90, 70);
    control.Measure(&frame);
    control.Measure(&frame);
    EXPECT_EQ(control.rect, CRect(40, 30, 90, 70));
    EXPECT_DOUBLE_EQ(control.focus, frame.secondderivfocus(CRect(40, 30, 90, 70), 30, 1));
    CZZimage smaller;
    fillGrey(smaller, 80, 60, [](int32_t, int32_t) { return 0; });
    control.Measure(&smaller);
    EXPECT_EQ(control.rect, CRect(20, 15, 60, 45));
}

TEST_F(AutoFocusControlTest, InitRestartsTheSearch) {
    CZZimage frame;
    fillGrey(frame, 400, 300, [](int32_t, int32_t) { return 0; });
    CAutoFocusControl control;
    control.Measure(&frame);
    control.startValue = 3.0;
    control.lastValue = 4.0;
    control.misses = 5;
    control.minStep = 6;
    control.searchMinRange = 250;
    control.Init();
    EXPECT_TRUE(control.rect.IsRectEmpty());
    EXPECT_EQ(control.startValue, 100.0);
    EXPECT_EQ(control.lastValue, 0.0);
    EXPECT_EQ(control.misses, 0);
    EXPECT_EQ(control.step, 6);
    EXPECT_EQ(control.position, -7675); // the first probe of (-32512, 32512)
    EXPECT_EQ(control.search.low, -32512);
    EXPECT_EQ(control.search.high, 32512);
    EXPECT_EQ(control.search.minRange, 250);
    // The rectangle is made again on the next measure, for whatever image comes.
    control.fraction = 0.25;
    control.Measure(&frame);
    EXPECT_EQ(control.rect, CRect(150, 113, 250, 187));
}

TEST_F(AutoFocusControlTest, MethodBitsChooseTheMeasureTheLastOneWins) {
    std::mt19937 rng(3);
    CZZimage im;
    fillGrey(im, 200, 160, [&](int32_t, int32_t) { return rng() & 255; });
    const CRect r(50, 40, 150, 120);
    const double gradient = im.gradientfocus(r.left, r.top, r.right, r.bottom);
    const double second = im.secondderivfocus(r, 30, 1);
    const double laplacian = im.laplacianfocus(r.left, r.top, r.right, r.bottom, 30, 1);
    ASSERT_NE(gradient, second);
    ASSERT_NE(second, laplacian);
    struct Case {
        int32_t method;
        int32_t on;
        double expected;
    };
    const Case cases[] = {{1, 1, gradient},  {2, 1, second},    {4, 1, laplacian}, {3, 1, second},
                          {7, 1, laplacian}, {5, 1, laplacian}, {0, 1, -1.0},      {7, 0, -1.0}};
    for (const Case& c : cases) {
        CAutoFocusControl control;
        control.method = c.method;
        control.on = c.on;
        control.focus = -1.0;
        control.Measure(&im);
        EXPECT_EQ(control.rect, r);
        EXPECT_DOUBLE_EQ(control.focus, c.expected) << c.method << " on " << c.on;
    }
}

// The round trip of every row is the settings registry's test.
TEST_F(AutoFocusControlTest, AnEmptyFileGivesTheDefaults) {
    CAutoFocusControl loaded;
    changeEveryValue(CAutoFocusControl::settingsTable(), loaded);
    loaded.LoadSettings(); // empty file: the defaults
    EXPECT_EQ(loaded.fraction, 0.5);
    EXPECT_EQ(loaded.on, 1);
    EXPECT_EQ(loaded.refocusStep, 8000);
    EXPECT_EQ(loaded.minStep, 0);
    EXPECT_EQ(loaded.maxStep, 4096);
    EXPECT_EQ(loaded.focusGain, 1.0);
    EXPECT_EQ(loaded.gap, 30);
    EXPECT_EQ(loaded.threshold, 1);
    EXPECT_EQ(loaded.method, 2);
    EXPECT_EQ(loaded.hysteresis, 0.9);
    EXPECT_EQ(loaded.focusnessThreshold, 4.0);
    EXPECT_EQ(loaded.refocusCount, 30);
    EXPECT_EQ(loaded.searchMinRange, 500);
    for (const auto& e : CAutoFocusControl::settingsTable())
        EXPECT_TRUE(holdsDefault(e, loaded)) << e.key;
}

TEST_F(AutoFocusControlTest, SaveWritesItsKeysInOrderAndLoadReadsTheOlderForms) {
    CAutoFocusControl c;
    c.fraction = 0.75;
    c.on = 0;
    c.refocusStep = 1;
    c.minStep = 2;
    c.maxStep = 3;
    c.focusGain = 4.0;
    c.gap = 5;
    c.threshold = 6;
    c.method = 7;
    c.hysteresis = 0.5;
    c.focusnessThreshold = 8.25;
    c.refocusCount = 9;
    c.searchMinRange = 10;
    c.SaveSettings();
    const std::string text = profile.text();
    EXPECT_NE(text.find("[autofocuscontrol]"), std::string::npos);
    EXPECT_NE(text.find("focusgain=4.000000"), std::string::npos);
    EXPECT_NE(text.find("ROI=0.750000"), std::string::npos);
    EXPECT_EQ(text.find("fminrange"), std::string::npos); // read, never written
    // In this order: new keys go to the file in the order they are written.
    EXPECT_EQ(text, "[autofocuscontrol]\nROI=0.750000\nfocuson=0\nrefocusstep=1\nminstep=2\nmaxstep=3\n"
                    "focusgain=4.000000\nfocusgap=5\nfocusthreshold=6\nfmethod=7\nfhyst=0.500000\n"
                    "focusnessthreshold=8.250000\nrefocusn=9\n");

    // focusgain is read as an integer; fminrange is read, though never written.
    theProfile.WriteString("autofocuscontrol", "focusgain", "2.75");
    theProfile.WriteString("autofocuscontrol", "fminrange", "250");
    CAutoFocusControl back;
    back.LoadSettings();
    EXPECT_EQ(back.fraction, 0.75);
    EXPECT_EQ(back.focusGain, 2.0);
    EXPECT_EQ(back.searchMinRange, 250);
}
