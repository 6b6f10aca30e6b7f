// The flash controller: its settings, Init, the brightness measure and the control step's
// rules, frame by frame.

#include <gtest/gtest.h>

#include <cmath>

#include "imagedoc/AutoFlashControl.h"
#include "support/ImageTestSupport.h"
#include "support/ScopedProfile.h"
#include "support/SettingsTestSupport.h"

namespace {

class AutoFlashControlTest : public ::testing::Test {
protected:
    ScopedProfile profile;
};

// A controller at 25 frames a second with the default settings, at a flash of 1000 us.
CAutoFlashControl running() {
    CAutoFlashControl c;
    c.Init(25.0);
    c.SetFlash(1000);
    return c;
}

} // namespace

// The round trip of every row is the settings registry's test.
TEST_F(AutoFlashControlTest, AnEmptyFileGivesTheDefaults) {
    CAutoFlashControl loaded;
    changeEveryValue(CAutoFlashControl::settingsTable(), loaded);
    loaded.LoadSettings(); // an empty file: the defaults
    EXPECT_EQ(loaded.rows, 8.0);
    EXPECT_EQ(loaded.on, 1);
    EXPECT_EQ(loaded.target, 170);
    EXPECT_EQ(loaded.goodError, 15);
    EXPECT_EQ(loaded.noTissue, 30);
    EXPECT_EQ(loaded.flashMin, 40);
    EXPECT_EQ(loaded.flashMax, 5000);
    EXPECT_EQ(loaded.timeConstant, 4.0);
    EXPECT_EQ(loaded.gain, 10.0);
    for (const auto& e : CAutoFlashControl::settingsTable())
        EXPECT_TRUE(holdsDefault(e, loaded)) << e.key;
}

TEST_F(AutoFlashControlTest, SaveWritesItsKeysInOrderButNotItsState) {
    CAutoFlashControl c;
    c.rows = 12.0;
    c.on = 0;
    c.target = 150;
    c.goodError = 5;
    c.noTissue = 20;
    c.flashMin = 60;
    c.flashMax = 3000;
    c.timeConstant = 2.5;
    c.gain = 7.25;
    c.brightness = 99; // state, not a setting
    c.SaveSettings();
    EXPECT_EQ(profile.text(), "[autoflashcontrol]\nROI3=12.000000\nflashon=0\nbrighttarget3=150\ngooderr=5\n"
                              "notissue=20\nflashmin=60\nflashmax=3000\nflashrc3=2.500000\n"
                              "flashgain3=7.250000\n");
    CAutoFlashControl back;
    back.LoadSettings();
    EXPECT_EQ(back.rows, 12.0);
    EXPECT_EQ(back.brightness, 0);
}

TEST_F(AutoFlashControlTest, InitStartsTheLoopForTheFrameRate) {
    CAutoFlashControl c;
    c.rect = CRect(1, 2, 3, 4);
    c.flash = 77;
    c.Init(25.0);
    EXPECT_TRUE(c.rect.IsRectEmpty());
    EXPECT_EQ(c.flash, 500);
    EXPECT_EQ(c.lastGood, 500); // 0 from construction
    EXPECT_NEAR(c.coefficient, 0.00995, 0.000005);
    EXPECT_DOUBLE_EQ(c.coefficient, 1.0 - std::exp(-1.0 / 100.0));
    // A last good duration stays; the coefficient follows rate and time constant.
    c.SetFlash(1200);
    c.timeConstant = 2.0;
    c.Init(50.0);
    EXPECT_EQ(c.flash, 500);
    EXPECT_EQ(c.lastGood, 1200);
    EXPECT_DOUBLE_EQ(c.coefficient, 1.0 - std::exp(-1.0 / 100.0));
}

TEST_F(AutoFlashControlTest, MeasureTakesTheMeanOfTheMeasuringRows) {
    // Rows 3, 6 and 9 of ten are sampled for two rows: a uniform 100 reports 150.
    CZZimage uniform;
    fillGrey(uniform, 16, 10, [](int32_t, int32_t) { return 100; });
    CZZimage striped; // row y holds y * 10
    fillGrey(striped, 16, 90, [](int32_t, int32_t y) { return y * 2; });
    struct Case {
        double rows;
        const CZZimage* image;
        int32_t expected;
    };
    const Case cases[] = {
        {2.0, &uniform, 150},
        {2.9, &uniform, 150}, // truncated
        {8.0, &striped, 90},  // rows 10, 20 .. 80: mean 45 x 2
        {0.5, &striped, 90},  // below 1: 8 rows
        {-3.0, &striped, 90}, // below 1: 8 rows
        {std::nan(""), &striped, 90},
        {1e12, &striped, 0}, // more rows than the image: every row, divided by the count
    };
    for (const Case& k : cases) {
        CAutoFlashControl c;
        c.rows = k.rows;
        c.brightness = -5;
        c.Measure(k.image);
        EXPECT_EQ(c.brightness, k.expected) << k.rows;
    }
    CAutoFlashControl c;
    c.brightness = 42;
    c.Measure(nullptr);
    EXPECT_EQ(c.brightness, 42);
    c.on = 0;
    c.Measure(&uniform);
    EXPECT_EQ(c.brightness, 42);
    // An image without pixels measures 0, which is kept.
    CZZimage empty;
    c.on = 1;
    c.Measure(&empty);
    EXPECT_EQ(c.brightness, 0);
}

TEST_F(AutoFlashControlTest, StepFollowsItsRules) {
    struct Case {
        const char* name;
        int32_t brightness, flash, lastGood, flashMax;
        int32_t expectedFlash, expectedLastGood;
    };
    // At 25 fps with gain 10 a step moves the flash by 0.0995 us per grey level of error.
    const Case cases[] = {
        {"dark frame: last good at once", 29, 1000, 700, 5000, 700, 700},
        {"no-tissue level itself is tissue", 30, 1000, 700, 5000, 1013, 700},
        {"too dark: longer flash", 70, 1000, 700, 5000, 1009, 700},
        {"too bright: shorter flash", 255, 1000, 700, 5000, 991, 700},
        {"good: the flash becomes last good", 160, 1000, 700, 5000, 1000, 1000},
        {"good the other way", 184, 1000, 700, 5000, 998, 1000},
        {"error of the good range is not good", 155, 1000, 700, 5000, 1001, 700},
        {"below the minimum: last good, not the minimum", 255, 47, 700, 5000, 700, 700},
        {"above the maximum: last good, not the maximum", 70, 4995, 700, 5000, 700, 700},
        {"the maximum itself is allowed", 70, 4991, 700, 5000, 5000, 700},
        {"last good above the maximum is halved", 70, 800, 1500, 1000, 809, 500},
        {"halved, then taken on a dark frame", 10, 800, 1500, 1000, 500, 500},
        {"halved, odd maximum", 10, 800, 1500, 999, 499, 499},
        // A camera that never had a flash reports 0; taken as last good it held the loop at 0.
        {"last good below the minimum: starts again at 500", 255, 0, 0, 5000, 500, 0},
        {"starts again within a lower maximum", 255, 0, 0, 300, 300, 0},
    };
    for (const Case& k : cases) {
        CAutoFlashControl c = running();
        c.brightness = k.brightness;
        c.flash = k.flash;
        c.lastGood = k.lastGood;
        c.flashMax = k.flashMax;
        EXPECT_EQ(c.Step(), k.expectedFlash) << k.name;
        EXPECT_EQ(c.flash, k.expectedFlash) << k.name;
        EXPECT_EQ(c.lastGood, k.expectedLastGood) << k.name;
    }
    // A computed 39 us with a minimum of 40 falls back to last good.
    CAutoFlashControl c = running();
    c.gain = 1.0;
    c.coefficient = 0.01;
    c.flash = 40;
    c.lastGood = 600;
    c.brightness = 270; // 0.01 x -100 + 40 = 39
    EXPECT_EQ(c.Step(), 600);
    c.flash = 40;
    c.brightness = 70; // 0.01 x 100 + 40 = 41
    EXPECT_EQ(c.Step(), 41);
    // No number at all (a rate of 0 and no time constant) falls back too.
    c.timeConstant = 0.0;
    c.Init(0.0);
    c.coefficient = std::nan("");
    c.brightness = 100;
    EXPECT_EQ(c.Step(), 600);
}

TEST_F(AutoFlashControlTest, OffLeavesTheFlashAlone) {
    CAutoFlashControl c = running();
    CZZimage dark;
    fillGrey(dark, 64, 64, [](int32_t, int32_t) { return 0; });
    c.on = 0;
    c.brightness = 100;
    c.lastGood = 9000; // above the maximum, but nothing runs
    c.Update(&dark);
    EXPECT_EQ(c.flash, 1000);
    EXPECT_EQ(c.lastGood, 9000);
    EXPECT_EQ(c.brightness, 100);
    EXPECT_EQ(c.Step(), 1000);
}

TEST_F(AutoFlashControlTest, UpdateMeasuresThenSteps) {
    CAutoFlashControl c = running();
    CZZimage grey;
    fillGrey(grey, 64, 90, [](int32_t, int32_t) { return 70; });
    c.Update(&grey);
    EXPECT_EQ(c.brightness, 70);
    EXPECT_EQ(c.flash, 1009);
    c.Update(nullptr); // the last measure stays and the loop goes on
    EXPECT_EQ(c.flash, 1018);
    // SetFlash sets both the output and the fallback.
    c.SetFlash(2500);
    EXPECT_EQ(c.flash, 2500);
    EXPECT_EQ(c.lastGood, 2500);
}
