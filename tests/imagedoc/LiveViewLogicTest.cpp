// What the live view computes without a screen: the display-rate and time readouts, the
// numbering of a timed series, the kept zoom pair and the pixel-clock prompt.

#include <gtest/gtest.h>

#include "imagedoc/ImageViewLogic.h"
#include "imagedoc/LiveViewLogic.h"

TEST(LiveViewLogic, FrameRateIsFramesDrawnOverTimeSinceTheLastReadout) {
    FrameRateReadout r;
    // The first readout compares with time 0: 10 frames in 1000 s, a tiny rate once.
    EXPECT_EQ(r.update(1000.0, 10), "fps=0.0");
    EXPECT_EQ(r.update(1000.5, 25), "fps=30.0"); // 15 frames in 0.5 s
    EXPECT_EQ(r.update(1000.5, 40), std::nullopt) << "no time passed";
    EXPECT_EQ(r.update(1001.0, 40), "fps=30.0"); // 15 frames since 25, in 0.5 s
    // A restart counts from 0 again: the readout compares with what it saw last, 40 frames
    // fewer in 1 s.
    EXPECT_EQ(r.update(1002.0, 0), "fps=-40.0");
}

TEST(LiveViewLogic, AStartThatCountsFromZeroAgainRestartsTheRate) {
    FrameRateReadout r;
    EXPECT_EQ(r.update(1000.0, 0), "fps=0.0");
    EXPECT_EQ(r.update(1010.0, 5000), "fps=500.0");
    // The frames drawn count from 0 again at 1010.5: the rate is that since the start.
    r.restart(1010.5);
    EXPECT_EQ(r.update(1011.0, 15), "fps=30.0");
    EXPECT_EQ(r.update(1011.5, 30), "fps=30.0");
}

TEST(LiveViewLogic, TimeSinceStartIsMinutesAndSeconds) {
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {75, "01:15"}, {6001, "100:01"}};
    for (const auto& c : cases)
        EXPECT_EQ(liveTimeStatus(c.seconds), c.text) << c.seconds;
}

TEST(LiveViewLogic, ATimedSeriesNumbersFromOneAndEndsAtItsCount) {
    TimedSeries s;
    EXPECT_TRUE(s.toggle());
    bool finished = true;
    EXPECT_EQ(s.tick(3, &finished), 1);
    EXPECT_FALSE(finished);
    EXPECT_EQ(s.tick(3, &finished), 2);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(s.running());
    // A new series starts at 1 again; toggling a running one stops it.
    EXPECT_TRUE(s.toggle());
    EXPECT_EQ(s.next(), 1);
    EXPECT_FALSE(s.toggle());
    EXPECT_FALSE(s.running());
    // A count of 1 still saves image 1 before it ends, as the timer always did.
    s.toggle();
    EXPECT_EQ(s.tick(1, &finished), 1);
    EXPECT_TRUE(finished);
}

TEST(LiveViewLogic, OnlyZoomStepsAreTakenFromTheSettings) {
    const struct {
        int32_t num, den;
        bool taken;
    } cases[] = {
        {1, 1, true},
        {5, 4, true},
        {9, 16, true},
        {48828125, 4194304, true},
        {19683, 262144, true},
        {2, 3, false},
        {0, 1, false},
        {1, 0, false},
        {-5, -4, false},
        {25, 4, false},
        {244140625, 16777216, false},
    };
    for (const auto& c : cases) {
        ImageViewLogic map;
        EXPECT_EQ(map.SetZoom(c.num, c.den), c.taken) << c.num << "/" << c.den;
        EXPECT_EQ(map.zoomNum(), c.taken ? c.num : 1);
        EXPECT_EQ(map.zoomDen(), c.taken ? c.den : 1);
        // Every pair taken steps on the ladder without reaching 0.
        map.ZoomOut();
        EXPECT_GT(map.zoomNum(), 0);
        EXPECT_GT(map.zoomDen(), 0);
    }
}

TEST(LiveViewLogic, PixelClockPromptNamesTheRange) {
    EXPECT_EQ(pixelClockPrompt(5, 43, 1),
              "Set Pixel Clock (MHz)\n\nUse a lower value\nmin clk = 5 MHz\nmax clk = 43 MHz\ninc = 1 MHz");
}
