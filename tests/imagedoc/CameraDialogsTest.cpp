// The camera control dialogs' data over the driver and a camera double: the slider
// mappings, each control reaching the driver, the Auto box and the timer, the frame rate's
// range; the focus-measurement settings and the exposure-tracking toggle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "imagedoc/CameraVideoDlg.h"
#include "imagedoc/FocusMeasureDlg.h"
#include "platform/framework/CmdTarget.h"
#include "support/CameraDriverFixture.h"
#include "support/ScriptedUi.h"

namespace {

// Each test gets the driver fixture's grabber, log and camera double, plus a scripted user whose
// messages and dialog answers stand in for a person.
class CameraDialogs : public CameraDriverFixture {
protected:
    ScriptedUi user;
    // Declared after user, so it is constructed after and destroyed before the ScriptedUi it
    // refers to.
    ScopedUi installed{user};
};

} // namespace

// The slider runs upside down: position = maximum − value, clamped to 0..maximum. For example,
// 5000 and 1200 give 3800, 6000 clamps to 0, and −5 or INT32_MIN give 5000. The tick is always
// maximum / 10 in integer division, so a maximum of 32 ticks at 3.
TEST(CameraDialogSliders, PositionIsTheMaximumLessTheValueInsideTheRange) {
    const struct {
        int32_t maximum, value, position;
    } cases[] = {
        {5000, 1200, 3800}, {5000, 5000, 0}, {5000, 0, 5000}, {5000, 6000, 0}, {5000, -5, 5000},
        {1000, 750, 250},   {100, 9, 91},    {32, 0, 32},     {0, 10, 0},      {5000, INT32_MIN, 5000},
    };
    for (const auto& c : cases) {
        InvertedSlider s;
        s.setRange(c.maximum, c.maximum / 10);
        s.show(c.value);
        EXPECT_EQ(s.position, c.position) << c.maximum << " " << c.value;
        EXPECT_EQ(s.tick, c.maximum / 10);
        // Only in-range values round-trip, because a clamped position no longer carries the value
        // that produced it.
        if (c.value >= 0 && c.value <= c.maximum) {
            EXPECT_EQ(s.valueAt(s.position), c.value);
        }
    }
}

// The flash range comes from the fgip/flashrange setting, and the test expects the grabber to log
// its read. With the default 5000 us, 1200 us sits at position 3800.
TEST_F(CameraDialogs, FlashSliderFollowsTheRangeSettingAndSetsTheFlash) {
    grabber.fgSetFlash(1200, true);
    CBrightnessDlg d(grabber);
    d.OnInitDialog();
    EXPECT_TRUE(log.contains("fgip flashrange=5000 us\n"));
    EXPECT_EQ(d.m_flash.maximum, 5000);
    EXPECT_EQ(d.m_flash.tick, 500);
    EXPECT_EQ(d.m_flash.position, 3800);
    EXPECT_EQ(d.m_flashText, "1200");

    // Dragged to the top: the longest flash, and the controller starts from it.
    EXPECT_TRUE(d.OnVScroll(CBrightnessDlg::IDC_FLASH, 0));
    // Position 0 is the top of the inverted slider, 5000 − 0 = 5000 us. The same scroll also hands
    // that value to the flash controller as both flash and fallback.
    EXPECT_EQ(grabber.fgGetFlashDuration(), 5000);
    EXPECT_EQ(d.m_flashText, "5000");
    EXPECT_EQ(theFlashControl.flash, 5000);
    EXPECT_EQ(theFlashControl.lastGood, 5000);
    EXPECT_FALSE(cam().flashSent.empty());
    // OnVScroll answers false for a control id that does not belong to this dialog, so the caller
    // can pass the scroll on.
    EXPECT_FALSE(d.OnVScroll(CCameraVideoDlg::IDC_WHITE, 0)); // not this dialog's

    // The range is read whenever the slider is set up.
    theProfile.WriteInt("fgip", "flashrange", 2000);
    d.InitControls();
    EXPECT_EQ(d.m_flash.maximum, 2000);
    // 5000 us clamps to position 0 under the new 2000 maximum, while the readout keeps the
    // driver's real value.
    EXPECT_EQ(d.m_flash.position, 0); // 5000 us lies above the range
    EXPECT_EQ(d.m_flashText, "5000");
    EXPECT_TRUE(d.OnVScroll(CBrightnessDlg::IDC_FLASH, 500));
    // With a maximum of 2000, position 500 maps to 2000 − 500 = 1500 us.
    EXPECT_EQ(grabber.fgGetFlashDuration(), 1500);
}

TEST_F(CameraDialogs, AutoBoxSwitchesTheFlashControllerAndTheTimerFollowsIt) {
    theFlashControl.on = 0;
    theFlashControl.SetFlash(900);
    CBrightnessDlg d(grabber);
    d.OnInitDialog();
    EXPECT_EQ(d.m_auto, 0);
    // OnTimer returns true only when it had something to copy into the dialog; here the box
    // already matches the controller.
    EXPECT_FALSE(d.OnTimer());

    d.OnAuto(true);
    EXPECT_EQ(theFlashControl.on, 1);
    // Switching on calls Init at the grabber's rate, so the flash restarts at 500 and the
    // coefficient uses the default time constant of 4 s.
    EXPECT_EQ(theFlashControl.flash, 500); // restarted
    EXPECT_NEAR(theFlashControl.coefficient, 1.0 - std::exp(-1.0 / (grabber.fgGetFps() * 4.0)), 1e-12);
    d.OnAuto(false);
    EXPECT_EQ(theFlashControl.on, 0);

    // Changes made elsewhere: the controller switched on, the flash set by the loop.
    theFlashControl.on = 1;
    grabber.fgSetFlash(2300, false);
    // The timer picks up both outside changes at once: the Auto box is set and the slider moves to
    // 5000 − 2300 = 2700.
    EXPECT_TRUE(d.OnTimer());
    EXPECT_EQ(d.m_auto, 1);
    EXPECT_EQ(d.m_flash.position, 5000 - 2300);
    EXPECT_EQ(d.m_flashText, "2300");
    EXPECT_FALSE(d.OnTimer());

    // The live view's refresh hands the camera's flash to the controller.
    theFlashControl.SetFlash(700);
    // RefreshFlash copies the grabber's flash into the controller's flash and last good,
    // overriding the 700 set just before.
    d.RefreshFlash();
    EXPECT_EQ(theFlashControl.flash, 2300);
    EXPECT_EQ(theFlashControl.lastGood, 2300);
}

TEST_F(CameraDialogs, EachVideoControlReachesTheDriver) {
    CCameraVideoDlg d(grabber);
    d.OnInitDialog();
    using C = CCameraVideoDlg;
    const struct {
        int id;
        int32_t position;
        // A pointer to a const getter of the grabber, so one table can check each slider against
        // its own driver value.
        int (CFrameGrabber::*get)() const;
        int value;
        const char* readout;
    } cases[] = {
        {C::IDC_WHITE, 250, &CFrameGrabber::fgGetWhiteLevel, 750, "750"},
        {C::IDC_WHITE, 255, &CFrameGrabber::fgGetWhiteLevel, 740, "740"}, // kept in steps of 10
        {C::IDC_BLACK, 990, &CFrameGrabber::fgGetBlackLevel, 10, "10"},
        {C::IDC_RED, 97, &CFrameGrabber::fgGetRedLevel, 3, "3"},
        {C::IDC_GREEN, 96, &CFrameGrabber::fgGetGreenLevel, 4, "4"},
        {C::IDC_BLUE, 95, &CFrameGrabber::fgGetBlueLevel, 5, "5"},
        {C::IDC_FLASH, 4000, &CFrameGrabber::fgGetFlashDuration, 1000, "1000"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(d.OnVScroll(c.id, c.position)) << c.id;
        EXPECT_EQ((grabber.*c.get)(), c.value) << c.id;
        const std::string* text = nullptr;
        // The readout string is found through the dialog's kSliders table, which pairs each id
        // with a pointer to its text member.
        for (const C::SliderControl& s : C::kSliders)
            if (s.id == c.id) text = &(d.*s.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.readout) << c.id;
    }
    // The white level reaches the camera as its share of the level's maximum (100 here).
    ASSERT_GE(cam().levelsSent.size(), 2u);
    EXPECT_DOUBLE_EQ(cam().levelsSent[cam().levelsSent.size() - 2], 75.0);
    // An id that no slider uses is refused.
    EXPECT_FALSE(d.OnVScroll(4444, 0));

    // The sliders come back from the driver where the scrolls left it.
    d.InitControls();
    // White was last left at 740, so the inverted 0..1000 slider shows it at 1000 − 740 = 260.
    // Ticks are again a tenth of each maximum.
    EXPECT_EQ(d.m_white.position, 260);
    EXPECT_EQ(d.m_white.tick, 100);
    EXPECT_EQ(d.m_red.maximum, 100);
    EXPECT_EQ(d.m_red.tick, 10);
    EXPECT_EQ(d.m_blue.position, 95);
    EXPECT_EQ(d.m_flash.position, 4000);
}

TEST_F(CameraDialogs, VideoDialogOpensWithTheDriversValuesNarrowedForAGreyCamera) {
    grabber.fgSetGainBoost(1);
    CCameraVideoDlg d(grabber);
    d.OnInitDialog();
    EXPECT_EQ(d.m_fps, grabber.fgGetFps());
    // Boost 1 selects the second entry.
    EXPECT_EQ(d.m_boostEntries, (std::vector<std::string>{"x1.00", "x1.60"}));
    EXPECT_EQ(d.m_boostSelection, 1);
    EXPECT_FALSE(d.m_lut.enabled); // no table can be loaded
    EXPECT_EQ(d.m_width, CCameraVideoDlg::kGreyWidth);

    d.OnBoostChange(0);
    EXPECT_EQ(grabber.fgGetGainBoost(), 0);
    // A selection of −1 means nothing is chosen and must leave the driver's boost alone.
    d.OnBoostChange(-1); // nothing selected
    EXPECT_EQ(grabber.fgGetGainBoost(), 0);
    grabber.fgSetGainBoost(1);
    d.RefreshBoost();
    EXPECT_EQ(d.m_boostSelection, 1);

    d.OnLutEnabled(true);
    EXPECT_EQ(grabber.fgGetLUTEnabled(), 1);
    // The driver takes the LUT flag, but the check box stays disabled because no table can be
    // loaded.
    EXPECT_FALSE(d.m_lut.enabled);

    const struct {
        bool colour, lut;
        int width;
    } widths[] = {{true, false, 160}, {true, true, 160}, {false, false, 60}, {false, true, 80}};
    for (const auto& w : widths)
        EXPECT_EQ(CCameraVideoDlg::WidthFor(w.colour, w.lut), w.width) << w.colour << w.lut;
}

TEST_F(CameraDialogs, FrameRateOutsideItsRangeIsRefused) {
    CCameraVideoDlg d(grabber);
    d.OnInitDialog();
    const double before = cam().fps;
    // The accepted range is 2..600 inclusive, and NaN fails it too. Each refusal shows one message
    // and leaves the camera's rate unchanged.
    for (double fps : {1.0, 1.99, 600.5, std::nan("")}) {
        EXPECT_FALSE(d.OnFps(fps)) << fps;
        EXPECT_EQ(user.lastMessage(), "Please enter a number between 2 and 600.");
        EXPECT_EQ(cam().fps, before);
    }
    EXPECT_EQ(user.messages.size(), 4u);
    for (double fps : {2.0, 600.0, 50.0}) {
        EXPECT_TRUE(d.OnFps(fps)) << fps;
        EXPECT_EQ(cam().fps, fps);
        EXPECT_EQ(d.m_fps, fps);
        // An accepted rate also re-derives the flash loop's coefficient. For example, 50 fps with
        // the default 4 s gives 1 − e^(−1/200) ≈ 0.0049875.
        EXPECT_NEAR(theFlashControl.coefficient, 1.0 - std::exp(-1.0 / (fps * theFlashControl.timeConstant)),
                    1e-12);
    }
    grabber.fgSetFps(40.0);
    // RefreshFps pulls a rate that was set behind the dialog's back.
    d.RefreshFps();
    EXPECT_EQ(d.m_fps, 40.0);
}

TEST(FocusMeasureDlg, BoxShowsTheFractionInWholePercent) {
    const struct {
        double fraction;
        int32_t percent;
    } cases[] = {{0.5, 50}, {0.555, 55}, {0.57, 57}, {0.29, 29}, {1.0, 100}, {-0.5, -50}, {0.999, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(CFocusMeasureDlg::BoxPercent(c.fraction), c.percent) << c.fraction;
}

TEST(FocusMeasureDlg, OkStoresTheValuesAndCancelChangesNothing) {
    ScopedProfile profile;
    ScriptedUi user;
    ScopedUi installed{user};
    CAutoFocusControl& focus = theFocusControl;
    focus.fraction = 0.555;
    focus.gap = 30;
    focus.threshold = 1;
    focus.method = 2;
    focus.rect = CRect(10, 10, 20, 20);
    FocusSwitch focusSwitch;
    focusSwitch.enable = 0;

    user.answerDialog<CFocusMeasureDlg>([](CFocusMeasureDlg& d) {
        EXPECT_FALSE(d.m_enable);
        EXPECT_EQ(d.m_gap, 30);
        EXPECT_EQ(d.m_threshold, 1);
        EXPECT_EQ(d.m_box, 55);
        EXPECT_EQ(d.m_method, 2);
        // No range check applies, so a gap of 0 is stored.
        d.m_gap = 0; // taken as typed
        d.m_method = 5;
    });
    runFocusMeasureDialog(focusSwitch);
    EXPECT_DOUBLE_EQ(focus.fraction, 0.55);
    EXPECT_EQ(focus.gap, 0);
    EXPECT_EQ(focus.method, 5);
    // Changing the box empties the measuring rectangle, so the next Measure builds it from the new
    // fraction.
    EXPECT_TRUE(focus.rect.IsRectEmpty()); // made anew for the new box
    EXPECT_EQ(theProfile.GetDouble("autofocuscontrol", "ROI", 0.0), 0.55);
    EXPECT_EQ(theProfile.GetInt("autofocuscontrol", "focusgap", -1), 0);
    EXPECT_EQ(theProfile.GetInt("autofocuscontrol", "fmethod", -1), 5);
    // The enable switch is stored in its own "focus" section, apart from the controller's keys.
    EXPECT_EQ(theProfile.GetInt("focus", "enable", -1), 0);

    user.answerDialog<CFocusMeasureDlg>([](CFocusMeasureDlg& d) {
        d.m_enable = true;
        d.m_box = 40;
        d.m_threshold = 7;
    });
    runFocusMeasureDialog(focusSwitch);
    EXPECT_EQ(focusSwitch.enable, 1);
    EXPECT_EQ(theProfile.GetInt("focus", "enable", -1), 1);
    EXPECT_DOUBLE_EQ(focus.fraction, 0.4);
    EXPECT_EQ(focus.threshold, 7);

    // A copy of the controller and of the file text lets the test show that Cancel changes
    // neither.
    const CAutoFocusControl before = focus;
    const std::string file = profile.text();
    user.cancelDialog<CFocusMeasureDlg>();
    runFocusMeasureDialog(focusSwitch);
    EXPECT_EQ(focus.fraction, before.fraction);
    EXPECT_EQ(focus.threshold, before.threshold);
    EXPECT_EQ(focusSwitch.enable, 1);
    EXPECT_EQ(profile.text(), file);
}

TEST_F(CameraDialogs, ExposureTracksFlashTogglesAndTheCameraTakesItAtOnce) {
    EXPECT_TRUE(grabber.fgGetExpTracksFlash()); // -1 in the file becomes 1
    grabber.fgSetFlash(1000, true);
    CCmdUI cmd(ID_SETTINGS_EXPOSURE_TRACKS_FLASH);
    updateExposureTracksFlash(grabber, &cmd);
    // The menu item's check mark mirrors the grabber's flag.
    EXPECT_EQ(cmd.m_nCheck, 1);

    toggleExposureTracksFlash(grabber);
    EXPECT_FALSE(grabber.fgGetExpTracksFlash());
    EXPECT_EQ(theProfile.GetInt("ueyeP", "usrexptracksflash", -1), 0);
    // Turning tracking off gives the camera the whole frame's exposure at once, not on the next
    // frame.
    EXPECT_EQ(cam().exposuresSent.back(), 10000.0); // the frame's exposure at 30 fps
    updateExposureTracksFlash(grabber, &cmd);
    EXPECT_EQ(cmd.m_nCheck, 0);

    toggleExposureTracksFlash(grabber);
    EXPECT_TRUE(grabber.fgGetExpTracksFlash());
    EXPECT_EQ(theProfile.GetInt("ueyeP", "usrexptracksflash", -1), 1);
    EXPECT_EQ(cam().exposuresSent.back(), 1020.0); // the flash and the range's increment
}
