// The video view without a screen: playback to the end (also faster than a frame a
// tick) and in a loop, the speed keys, stepping, the scroll bar and the readouts, drag
// correction and tracking stored into the movie's frame offsets, the stepped runs on
// their timer, region editing and the drawing's difference picture and offset trail.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "imagedoc/ImageTools.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/DynaCapViewLogic.h"

namespace {

// What the logic asked of its window.
struct RecordingHost : DynaCapViewHost {
    bool setTimer(unsigned id, unsigned ms) override {
        timers[id] = ms;
        return timersStart;
    }
    void killTimer(unsigned id) override {
        timers.erase(id);
        ++kills;
    }
    void setFrameScrollRange(int32_t l) override { last = l; }
    void setFrameScrollPos(int32_t p) override { pos = p; }
    void frameChanged(int32_t f) override { fields.push_back(f); }
    void redrawNow() override { ++redraws; }
    void invalidate() override { ++invalidates; }
    void cancelImageTool() override { ++toolCancels; }

    bool timersStart = true;
    std::map<unsigned, unsigned> timers;
    int kills = 0;
    int32_t last = -1, pos = -1;
    std::vector<int32_t> fields;
    int redraws = 0, invalidates = 0, toolCancels = 0;
};

// Frame i: pixel (x, y) = i * 20 + x + y, field number 2 i + 10 (two fields a frame).
void fillViewMovie(CZZMovie& movie, int count, int w = 8, int h = 6) {
    ASSERT_TRUE(movie.Record(count, "", 0, 0, 0, w, h, nullptr, false));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.row(y)[x] = uint8_t(i * 20 + x + y);
        frame.setFieldNumber(2 * i + 10);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    movie.firstFrame();
}

std::vector<CPoint> origins(CZZMovie& movie) {
    std::vector<CPoint> out;
    for (int i = 0; i < movie.frameCount(); ++i)
        out.emplace_back(movie.frameRecord(i)->originx, movie.frameRecord(i)->originy);
    return out;
}

class DynaCapViewLogicTest : public ZBasicDocFixture {
protected:
    void SetUp() override {
        doc.m_bAutoDelete = false;
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void frames(int count) {
        fillViewMovie(*doc.Movie(), count);
        doc.UpdateCurrentImage();
        ASSERT_NE(doc.GetImage(), nullptr);
    }
    int32_t current() { return doc.Movie()->currentFrame(); }
    // Ticks the playback timer until it stops, at most limit times; the frames shown.
    std::vector<int32_t> playToTheEnd(int limit = 100) {
        std::vector<int32_t> shown;
        for (int i = 0; i < limit && logic.playing(); ++i) {
            logic.OnPlaybackTimer();
            shown.push_back(current());
        }
        return shown;
    }

    InContext<CDynaCapDoc> doc;
    RecordingHost host;
    DynaCapViewLogic logic{doc, host};
};

TEST_F(DynaCapViewLogicTest, PlaybackWithoutLoopStopsAtTheEndAtAnySpeed) {
    frames(10);
    doc.m_frameInterval = 33;
    struct Case {
        int faster; // F presses after P
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {1, {2, 4, 6, 8, 0}},
        // Four frames a tick never meets the last frame: it stops when a step would leave.
        {2, {4, 8, 0}},
        {3, {8, 0}},
    };
    for (const Case& c : cases) {
        logic.GoToFrame(0);
        logic.OnPlay();
        ASSERT_TRUE(logic.playing());
        EXPECT_EQ(host.timers.at(DynaCapViewLogic::kPlaybackTimer), 33u);
        for (int i = 0; i < c.faster; ++i)
            logic.Faster();
        EXPECT_EQ(playToTheEnd(), c.shown) << "speed " << (1 << c.faster);
        EXPECT_FALSE(logic.playing());
        EXPECT_EQ(host.timers.count(DynaCapViewLogic::kPlaybackTimer), 0u) << "the timer is killed";
    }
}

TEST_F(DynaCapViewLogicTest, ALoopPlaysOnUntilStopped) {
    frames(10);
    logic.OnLoop();
    ASSERT_TRUE(logic.playing());
    EXPECT_TRUE(logic.looping());
    logic.Faster();
    logic.Faster();
    std::vector<int32_t> shown;
    for (int i = 0; i < 7; ++i) {
        logic.OnPlaybackTimer();
        shown.push_back(current());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{4, 8, 0, 4, 8, 0, 4}));
    EXPECT_TRUE(logic.playing());
    // Loop again ends the loop; so does Stop, which does nothing when nothing plays.
    logic.OnLoop();
    EXPECT_FALSE(logic.playing());
    EXPECT_FALSE(logic.looping());
    logic.OnStop();
    EXPECT_FALSE(logic.playing());
    logic.OnLoop();
    logic.OnStop();
    EXPECT_FALSE(logic.playing());
    EXPECT_FALSE(logic.looping());
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(DynaCapViewLogicTest, SpeedKeysDoubleAndHalveWithinBounds) {
    frames(3);
    logic.Faster();
    logic.Faster();
    EXPECT_EQ(logic.speed(), 4);
    EXPECT_EQ(logic.SpeedText(), ">>x4");
    logic.Slower();
    EXPECT_EQ(logic.speed(), 2);
    logic.Slower();
    logic.Slower();
    EXPECT_EQ(logic.speed(), 1);
    EXPECT_EQ(logic.SpeedText(), "");
    for (int i = 0; i < 40; ++i)
        logic.Faster();
    EXPECT_EQ(logic.speed(), DynaCapViewLogic::kMaxSpeed) << "no overflow";
    // A tick at the largest speed wraps to frame 0 in a loop.
    logic.OnLoop();
    EXPECT_EQ(logic.speed(), 1) << "play starts at normal speed";
    for (int i = 0; i < 40; ++i)
        logic.Faster();
    logic.GoToFrame(2);
    logic.OnPlaybackTimer();
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(logic.playing());
}

TEST_F(DynaCapViewLogicTest, PlayNeedsFramesAndAUsableTimer) {
    EXPECT_FALSE(logic.CanPlay()) << "an empty movie";
    frames(3);
    EXPECT_TRUE(logic.CanPlay());
    // Intervals the Playback dialog lets through still give a ticking timer.
    const std::pair<int32_t, unsigned> intervals[] = {{40, 40u}, {1, 1u}, {0, 1u}, {-20, 1u}};
    for (auto [kept, ms] : intervals)
        EXPECT_EQ(DynaCapViewLogic::PlaybackInterval(kept), ms) << kept;
    host.timersStart = false;
    logic.OnPlay();
    EXPECT_FALSE(logic.playing()) << "no timer, no playback";
    // Without frames a tick does nothing.
    doc.Movie()->closeAll();
    doc.UpdateCurrentImage();
    logic.OnPlaybackTimer();
    logic.StepForward();
    EXPECT_FALSE(logic.CanPlay());
    EXPECT_EQ(host.redraws, 0);
}

TEST_F(DynaCapViewLogicTest, SteppingScrollingAndReadouts) {
    frames(21);
    doc.m_fps = 25.0;
    logic.OnUpdate();
    EXPECT_EQ(host.last, 20);
    EXPECT_EQ(host.pos, 0);
    EXPECT_EQ(logic.FrameStatus(), "Image# 000/021");
    EXPECT_EQ(logic.FieldStatus(), "Field#  10");
    EXPECT_EQ(logic.TimeStatus(), "00:00.00");

    logic.StepForward();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(host.pos, 1);
    EXPECT_EQ(host.fields, (std::vector<int32_t>{2}));
    EXPECT_EQ(logic.FrameStatus(), "Image# 001/021");
    EXPECT_EQ(logic.FieldStatus(), "Field#  12");
    EXPECT_EQ(logic.TimeStatus(), "00:00.04");
    logic.StepBack();
    logic.StepBack(); // the movie takes frame -1 as frame 0
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(host.fields.back(), 0);

    struct Case {
        int32_t from, code, thumb, to;
    };
    const Case cases[] = {
        {0, kFrameLineLeft, 0, 0},  {20, kFrameLineRight, 0, 20},  {5, kFrameLineRight, 0, 6},
        {5, kFramePageRight, 0, 7}, {19, kFramePageRight, 0, 19},  {1, kFramePageLeft, 0, 1},
        {3, kFramePageLeft, 0, 1},  {4, kFrameThumbTrack, 17, 17}, {4, kFrameThumbPosition, 99, 20},
        {4, kFrameTop, 0, 0},       {4, kFrameBottom, 0, 20},
    };
    for (const Case& c : cases) {
        logic.GoToFrame(c.from);
        logic.OnHScroll(c.code, c.thumb);
        EXPECT_EQ(current(), c.to) << "code " << c.code << " from " << c.from;
        EXPECT_EQ(host.pos, c.to);
    }
    EXPECT_EQ(logic.FrameStatus(), "Image# 020/021");
}

TEST(DynaCapViewReadouts, TimeIsMinutesAndSecondsOfTheFieldsElapsed) {
    struct Case {
        int32_t fields;
        double fps;
        const char* text;
    };
    const Case cases[] = {
        {0, 25.0, "00:00.00"},   {6000, 25.0, "02:00.00"}, {3001, 25.0, "01:00.02"},
        {59, 29.97, "00:00.98"}, {-50, 25.0, "-00:01.00"}, {100, 0.0, "00:00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DynaCapViewLogic::TimeStatus(c.fields, c.fps), c.text) << c.fields << " at " << c.fps;
    EXPECT_EQ(DynaCapViewLogic::FrameStatus(7, 1500), "Image# 007/1500");
    EXPECT_EQ(DynaCapViewLogic::FieldStatus(-1), "Field#  -1");
    EXPECT_EQ(DynaCapViewLogic::RmsText(12.345), "12.3");
}

TEST_F(DynaCapViewLogicTest, CorrectingADragMovesTheFrameAndTheFramesAfterIt) {
    frames(6);
    doc.m_lastSelected = 5; // frames after the current one up to 5, not including it
    logic.GoToFrame(2);
    EXPECT_FALSE(logic.OnLButtonDown(CPoint(10, 10))) << "no drag mode: the image tools'";
    logic.ToggleCorrectMovement();
    EXPECT_EQ(host.toolCancels, 1);
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(logic.OnLButtonDown(CPoint(10, 10)));
    EXPECT_TRUE(logic.dragging());
    EXPECT_TRUE(doc.IsModified());
    logic.OnMouseMove(CPoint(13, 8));
    EXPECT_EQ(origins(*doc.Movie())[2], CPoint(3, -2));
    logic.OnMouseMove(CPoint(12, 12));
    EXPECT_EQ(logic.appliedShift(), CPoint(2, 2));
    EXPECT_EQ(doc.GetImage()->originX(), 2);
    EXPECT_EQ(doc.GetImage()->originY(), 2);
    ASSERT_TRUE(logic.OnLButtonUp(CPoint(12, 12), false));
    EXPECT_FALSE(logic.dragging());
    EXPECT_EQ(origins(*doc.Movie()), (std::vector<CPoint>{{0, 0}, {0, 0}, {2, 2}, {2, 2}, {2, 2}, {0, 0}}));

    // Stepping during a drag carries the shift to the frame stepped to.
    logic.GoToFrame(0);
    logic.OnLButtonDown(CPoint(0, 0));
    logic.OnMouseMove(CPoint(-1, 4));
    logic.StepForward();
    EXPECT_EQ(logic.appliedShift(), CPoint(-1, 4));
    EXPECT_EQ(doc.GetImage()->originX(), -1);
    // Shift at the end keeps the correction to the frames moved by hand.
    logic.OnLButtonUp(CPoint(-1, 4), true);
    EXPECT_EQ(origins(*doc.Movie()), (std::vector<CPoint>{{-1, 4}, {-1, 4}, {2, 2}, {2, 2}, {2, 2}, {0, 0}}));
    // Esc leaves both modes.
    logic.CancelTool();
    EXPECT_FALSE(logic.correctMovement());
    EXPECT_FALSE(logic.OnLButtonDown(CPoint(1, 1)));
}

TEST_F(DynaCapViewLogicTest, TrackingMovesEachFrameLeftBackByThePointersShift) {
    frames(5);
    logic.ToggleTrackMovement();
    logic.ToggleCorrectMovement(); // one mode at a time
    EXPECT_FALSE(logic.trackMovement());
    logic.ToggleTrackMovement();
    ASSERT_TRUE(logic.trackMovement());
    logic.OnLButtonDown(CPoint(20, 20));
    logic.OnMouseMove(CPoint(23, 21));
    EXPECT_EQ(origins(*doc.Movie())[0], CPoint(0, 0)) << "tracking moves nothing while the pointer moves";
    logic.StepForward();
    logic.OnMouseMove(CPoint(25, 19));
    logic.OnLButtonUp(CPoint(25, 19), false);
    // Frame 0 left with shift (3, 1); frame 1 ends with (5, -1); frames 2.. follow it.
    EXPECT_EQ(origins(*doc.Movie()), (std::vector<CPoint>{{-3, -1}, {-5, 1}, {-5, 1}, {-5, 1}, {-5, 1}}));
    // Stopping playback ends a drag mode.
    logic.OnPlay();
    logic.StopPlayback();
    EXPECT_FALSE(logic.trackMovement());
}

TEST_F(DynaCapViewLogicTest, ADragOnAMovieFileKeepsItsOffsetsForFramesNotYetRead) {
    CZZMovie source;
    fillViewMovie(source, 4);
    const std::string path = dir.file("drag.mve");
    ASSERT_TRUE(source.save(path.c_str(), 0, -1));
    ASSERT_EQ(doc.OpenMovie(path), 1);
    logic.ToggleCorrectMovement();
    logic.OnLButtonDown(CPoint(0, 0));
    logic.OnMouseMove(CPoint(3, 2));
    logic.OnLButtonUp(CPoint(3, 2), false);
    for (int32_t i : {3, 1, 2}) {
        logic.GoToFrame(i);
        EXPECT_EQ(doc.GetImage()->originX(), 3) << "frame " << i;
        EXPECT_EQ(doc.GetImage()->originY(), 2) << "frame " << i;
    }
}

TEST_F(DynaCapViewLogicTest, ADraggedFrameShowsItsDifferenceToTheOneBefore) {
    frames(3);
    CZZimage out;
    double rms = -1.0;
    logic.ToggleCorrectMovement();
    logic.OnLButtonDown(CPoint(5, 5));
    EXPECT_TRUE(logic.ShowsDifference());
    EXPECT_FALSE(logic.DifferenceImage(out, &rms)) << "frame 0 has none before it";
    logic.StepForward();
    ASSERT_TRUE(logic.DifferenceImage(out, &rms));
    EXPECT_DOUBLE_EQ(rms, 20.0); // every pixel 20 above the frame before
    EXPECT_EQ(out.row(3)[4], 255);
    // One pixel to the right: the overlap compares x + 1 with x, 19 apart.
    logic.OnMouseMove(CPoint(6, 5));
    ASSERT_TRUE(logic.DifferenceImage(out, &rms));
    EXPECT_DOUBLE_EQ(rms, 19.0);
    EXPECT_EQ(out.originX(), 1);
    logic.OnLButtonUp(CPoint(6, 5), true);
    EXPECT_FALSE(logic.ShowsDifference());
}

TEST_F(DynaCapViewLogicTest, SteppedRunsTickUntilTheirStepEnds) {
    int steps = 0;
    ASSERT_TRUE(logic.StartSteppedRun(32777, [&] { return ++steps < 3; }));
    EXPECT_EQ(host.timers.at(32777), 1u);
    EXPECT_FALSE(logic.StartSteppedRun(32863, [] { return true; })) << "one run at a time";
    logic.OnStepTimer(32777);
    logic.OnStepTimer(32777);
    EXPECT_EQ(host.redraws, 2);
    logic.OnStepTimer(32777);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(host.timers.count(32777), 0u);
    EXPECT_EQ(logic.stepTimer(), 0u);
    // A tick of a timer that runs nothing stops it.
    host.timers[32863] = 1;
    logic.OnStepTimer(32863);
    EXPECT_TRUE(host.timers.empty());
    host.timersStart = false;
    EXPECT_FALSE(logic.StartSteppedRun(32863, [] { return true; }));
    EXPECT_EQ(logic.stepTimer(), 0u);
}

TEST_F(DynaCapViewLogicTest, RegionEditingShowsTheRegionListWithItsTool) {
    frames(2);
    logic.ToggleCorrectMovement();
    logic.ToggleRegionEditing();
    EXPECT_TRUE(logic.editingRegions());
    EXPECT_FALSE(logic.correctMovement());
    EXPECT_EQ(userSettingsOf(doc).imageTool, DynaCapViewLogic::kRegionTool);
    EXPECT_EQ(doc.GetCurrentListIndex(), 7);
    EXPECT_FALSE(doc.List(7).hidden);
    EXPECT_EQ(theProfile.GetInt("movement", "newRgnOld", -1), 1);

    // The trail of frame origins up to the current frame, and the frame's outline.
    doc.Movie()->frameRecord(1)->originx = 4;
    doc.Movie()->frameRecord(1)->originy = -3;
    logic.GoToFrame(1);
    std::vector<CPoint> trail;
    CRect outline;
    ASSERT_TRUE(logic.OffsetTrail(&trail, &outline));
    EXPECT_EQ(trail, (std::vector<CPoint>{{0, 0}, {0, 0}, {4, -3}}));
    EXPECT_EQ(outline, CRect(4, -3, 11, 2));

    logic.ToggleRegionEditing();
    EXPECT_FALSE(logic.editingRegions());
    EXPECT_EQ(doc.GetCurrentListIndex(), 0);
    EXPECT_TRUE(doc.List(7).hidden);
    EXPECT_FALSE(logic.OffsetTrail(&trail, &outline));
}

} // namespace
