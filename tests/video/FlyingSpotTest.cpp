// The flying spot without a window: the dialog's slider and edits, the document's values
// made ready when the spot is switched on, the dialog and the frame's value kept in step,
// the spot's walk along the line once per frame shown, and where it is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagedoc/Dim.h"
#include "platform/profile/ProfileIni.h"
#include "support/DimTestSupport.h"
#include "support/ScopedProfile.h"
#include "video/FlyingSpot.h"

namespace {

// A line 100 pixels long along x; at 0.01 units a pixel it is 1.0 unit long.
struct SpotFixture {
    CDimLine line = lineOf({CPoint(10, 20), CPoint(110, 20)});
    FlyingSpotFrame at(int32_t frame, double fps = 25.0) const {
        FlyingSpotFrame f;
        f.line = &line;
        f.sx = f.sy = 0.01;
        f.fps = fps;
        f.frame = frame;
        f.frameCount = 30;
        f.frameWidth = 300;
        f.frameHeight = 400;
        return f;
    }
};

} // namespace

TEST(FlyingSpotDlg, TheSliderStandsUpsideDownOverZeroToTheMaximum) {
    struct Case {
        int32_t maximum;
        double value;
        int32_t position, ticks;
    };
    const Case cases[] = {
        {100, 0.0, 100, 10},  // no speed: the thumb at the bottom
        {100, 100.0, 0, 10},  // the maximum at the top
        {100, 37.6, 62, 10},  // 62.4 truncated
        {100, 250.0, 0, 10},  // typed past the top
        {100, -5.0, 100, 10}, // below the bottom
        {9, 3.0, 6, 0},       // too short for ticks
        {0, 0.0, 0, 0},       // the dialog as made
        {100, NAN, 100, 10},  // no number rests at the bottom
    };
    for (const Case& c : cases) {
        CFlyingSpotDlg d;
        d.m_maximum = c.maximum;
        d.m_value = c.value;
        EXPECT_EQ(d.SliderPosition(), c.position) << c.maximum << " " << c.value;
        EXPECT_EQ(d.TickFrequency(), c.ticks) << c.maximum;
    }
}

TEST(FlyingSpotDlg, EditsAndSliderSetTheFields) {
    CFlyingSpotDlg d;
    EXPECT_EQ(d.m_maximum, 0);
    EXPECT_EQ(d.m_value, 0.0);
    EXPECT_EQ(d.m_sliderDragging, 0);
    EXPECT_EQ(d.m_autoMaximum, 1);

    d.OnValueEdited(40, 12.5);
    EXPECT_EQ(d.m_maximum, 40);
    EXPECT_EQ(d.m_value, 12.5);
    EXPECT_EQ(d.m_autoMaximum, 1) << "the value alone keeps the maximum automatic";

    d.OnMaximumEdited(80, 12.5);
    EXPECT_EQ(d.m_maximum, 80);
    EXPECT_EQ(d.m_autoMaximum, 0) << "a maximum typed no longer follows the line";

    d.OnSliderMoved(30);
    EXPECT_EQ(d.m_value, 50.0);
    d.OnThumbTrack();
    EXPECT_EQ(d.m_sliderDragging, 1);
    d.OnEndScroll();
    EXPECT_EQ(d.m_sliderDragging, 0);
}

TEST(FlyingSpotDlg, ItsPlaceIsSectionFspotdlg) {
    ScopedProfile profile;
    EXPECT_EQ(loadFlyingSpotDlgPlace(), (FlyingSpotDlgPlace{500, 100}));
    saveFlyingSpotDlgPlace(FlyingSpotDlgPlace{640, 220});
    EXPECT_EQ(theProfile.GetInt("fspotdlg", "left", 0), 640);
    EXPECT_EQ(theProfile.GetInt("fspotdlg", "top", 0), 220);
    EXPECT_EQ(loadFlyingSpotDlgPlace(), (FlyingSpotDlgPlace{640, 220}));
}

TEST(FlyingSpot, TheDialogIsPlacedInsideTheScreensArea) {
    const CRect area(0, 30, 1920, 1080); // a bar above
    const CSize dialog(200, 400);
    struct Case {
        FlyingSpotDlgPlace place, expected;
    };
    const Case cases[] = {
        {{500, 100}, {500, 100}},             // inside: kept
        {{1800, 900}, {1720, 680}},           // past the right and bottom: pulled in
        {{-300, 0}, {0, 30}},                 // past the left and under the bar
        {{INT32_MAX, INT32_MIN}, {1720, 30}}, // any stored number
        {{INT32_MIN, INT32_MAX}, {0, 680}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeInside(c.place, dialog, area), c.expected) << c.place.left << "," << c.place.top;
    // Larger than the area: its top left corner in it.
    EXPECT_EQ(placeInside({900, 900}, CSize(2500, 1200), area), (FlyingSpotDlgPlace{0, 30}));
    EXPECT_EQ(placeInside({900, 900}, CSize(-5, -5), area), (FlyingSpotDlgPlace{900, 900}));
}

TEST(FlyingSpot, PrepareMakesOneValuePerFrame) {
    struct Case {
        bool on, dialog;
        std::vector<double> values;
        int32_t frames;
        std::vector<double> expected;
        bool replaced;
        double distance;
    };
    const Case cases[] = {
        {true, true, {}, 3, {0.0, 0.0, 0.0}, false, 0.0},
        {true, true, {1.0, 2.0, 3.0}, 3, {1.0, 2.0, 3.0}, false, 0.0}, // a value per frame: kept
        {true, true, {1.0, 2.0}, 3, {0.0, 0.0, 0.0}, true, 0.0},       // another count: zeros
        {true, true, {0.0, 0.0}, 3, {0.0, 0.0, 0.0}, false, 0.0},      // only zeros were lost
        {false, true, {1.0}, 3, {1.0}, false, 0.7},                    // spot off
        {true, false, {1.0}, 3, {1.0}, false, 0.7},                    // no dialog
    };
    for (const Case& c : cases) {
        FlyingSpotTool spot{c.on, 0.7};
        CFlyingSpotDlg dlg;
        std::vector<double> values = c.values;
        EXPECT_EQ(PrepareFlyingSpot(spot, c.dialog ? &dlg : nullptr, values, c.frames), c.replaced);
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(spot.distance, c.distance);
    }
}

TEST(FlyingSpot, PrepareSizesNoMoreValuesThanADocumentSaves) {
    for (const int32_t frames : {kMaxFlyingSpotValues, kMaxFlyingSpotValues + 1, INT32_MAX}) {
        SCOPED_TRACE(frames);
        FlyingSpotTool spot{true, 0.7};
        CFlyingSpotDlg dlg;
        std::vector<double> values;
        PrepareFlyingSpot(spot, &dlg, values, frames);
        EXPECT_EQ(values.size(), size_t(kMaxFlyingSpotValues));
    }
}

TEST(FlyingSpot, SyncShowsTheFramesValueOrStoresTheDialogsWhileDragging) {
    const SpotFixture f;
    // A 1.0-unit line at 25 fps: the automatic maximum is 12; without the line, the frame's
    // 5.0-unit diagonal gives 62.
    struct Case {
        bool on, dialog, line;
        uint8_t autoMax, dragging;
        int32_t frame;
        int32_t maximum;    // the dialog's afterwards
        double dialogValue; // afterwards
        double frameValue;  // values[1] afterwards
        bool refresh, stored;
    };
    const Case cases[] = {
        {true, true, true, 1, 0, 1, 12, 4.0, 4.0, true, false},   // shows the frame's value
        {true, true, true, 1, 1, 1, 12, 7.5, 7.5, true, true},    // dragging: the frame takes it
        {true, true, true, 0, 1, 1, 50, 7.5, 7.5, false, true},   // a maximum of its own stays
        {true, true, true, 1, 0, 9, 12, 7.5, 4.0, true, false},   // a frame without a value
        {true, true, false, 1, 0, 1, 62, 7.5, 4.0, true, false},  // no current line: the frame's
        {true, true, false, 0, 1, 1, 50, 7.5, 4.0, false, false}, // ... but no value taken
        {false, true, true, 1, 0, 1, 50, 7.5, 4.0, false, false}, // spot off
        {true, false, true, 1, 0, 1, 50, 7.5, 4.0, false, false}, // no dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const FlyingSpotTool spot{c.on, 0.0};
        CFlyingSpotDlg dlg;
        dlg.m_maximum = 50;
        dlg.m_value = 7.5;
        dlg.m_autoMaximum = c.autoMax;
        dlg.m_sliderDragging = c.dragging;
        std::vector<double> values = {1.0, 4.0, 2.0};
        FlyingSpotFrame at = f.at(c.frame);
        if (!c.line) at.line = nullptr;
        const FlyingSpotSync done = SyncFlyingSpot(spot, c.dialog ? &dlg : nullptr, values, at);
        EXPECT_EQ(dlg.m_maximum, c.maximum);
        EXPECT_EQ(dlg.m_value, c.dialogValue);
        EXPECT_EQ(values[1], c.frameValue);
        EXPECT_EQ(done.refreshDialog, c.refresh);
        EXPECT_EQ(done.valueStored, c.stored);
    }
}

TEST(FlyingSpot, MovesOncePerFrameShownAndWrapsAtTheLinesEnd) {
    const SpotFixture f;
    FlyingSpotTool spot{true, 0.0};
    const std::vector<double> values(30, 2.0); // 2.0 units/s at 25 fps: 0.08 a frame
    CPoint p;
    ASSERT_TRUE(FlyingSpotPoint(spot, values, f.at(0), &p));
    EXPECT_EQ(p, CPoint(10, 20)) << "prepared: at the line's start";
    for (int32_t frame = 1; frame <= 12; ++frame)
        ASSERT_TRUE(AdvanceFlyingSpot(spot, values, f.at(frame)));
    EXPECT_NEAR(spot.distance, 0.96, 1e-9);
    // Drawing does not move it.
    ASSERT_TRUE(FlyingSpotPoint(spot, values, f.at(12), &p));
    ASSERT_TRUE(FlyingSpotPoint(spot, values, f.at(12), &p));
    EXPECT_NEAR(spot.distance, 0.96, 1e-9);
    ASSERT_TRUE(AdvanceFlyingSpot(spot, values, f.at(13)));
    EXPECT_NEAR(spot.distance, 0.04, 1e-9) << "past the end it starts again";
    FlyingSpotTool half{true, 0.5};
    ASSERT_TRUE(FlyingSpotPoint(half, values, f.at(13), &p));
    EXPECT_EQ(p, CPoint(60, 20)) << "half way along the line, in image pixels";

    // A frame without a value leaves it; no spot without values, a line or the tool.
    ASSERT_TRUE(AdvanceFlyingSpot(spot, values, f.at(40)));
    EXPECT_NEAR(spot.distance, 0.04, 1e-9);
    FlyingSpotFrame noLine = f.at(3);
    noLine.line = nullptr;
    EXPECT_FALSE(AdvanceFlyingSpot(spot, values, noLine));
    EXPECT_FALSE(FlyingSpotPoint(spot, values, noLine, &p));
    EXPECT_FALSE(AdvanceFlyingSpot(spot, {}, f.at(3)));
    EXPECT_FALSE(FlyingSpotPoint(spot, {}, f.at(3), &p));
    spot.on = false;
    EXPECT_FALSE(AdvanceFlyingSpot(spot, values, f.at(3)));
    EXPECT_FALSE(FlyingSpotPoint(spot, values, f.at(3), &p));
}
