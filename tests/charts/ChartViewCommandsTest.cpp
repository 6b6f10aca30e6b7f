// The chart view's own commands on its logic, without a screen: the enable rules,
// Hide Trace across the views of a document, the spectrum's intensity steps and palette
// toggles, and matching the value scales of all traces.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ChartViewLogicTestSupport.h"
#include "charts/ChartViewCommands.h"
#include "charts/ScreenTrace.h"
#include "signal/C2DTrace.h"

namespace {

class ChartViewCommands : public ChartFixture {
protected:
    void SetUp() override {
        line = addDoubleTrace(doc, 400, 0.01, 0.01, [](uint32_t k) { return double(k % 50); });
        spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 400, 16, false));
        ASSERT_NE(spectrum, nullptr);
        spectrum->sampleInterval = 0.01;
        view.logic.OnUpdate(nullptr);
        ASSERT_EQ(view.logic.screenTraces.size(), 2u);
    }
    void activate(ZZTrace* t) { view.logic.SetActiveTrace(t); }

    TestChartDoc doc;
    LogicView view{doc, 300, 200};
    ZZTrace* line = nullptr;
    C2DTrace* spectrum = nullptr;
};

} // namespace

TEST_F(ChartViewCommands, EnableRulesFollowTheActiveTrace) {
    struct Case {
        int active; // 0 none, 1 line, 2 spectrum
        bool any, spectrumOnly, lineOnly, hideEnabled;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, false, true, true},
        {2, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        view.logic.activeTrace = c.active == 0 ? nullptr : c.active == 1 ? line : spectrum;
        EXPECT_EQ(hasActiveTrace(view.logic), c.any);
        EXPECT_EQ(activeIsSpectrum(view.logic), c.spectrumOnly);
        EXPECT_EQ(activeIsLine(view.logic), c.lineOnly);
        EXPECT_EQ(activeTraceHidden(view.logic).has_value(), c.hideEnabled);
        // Palette toggles are for spectra only.
        EXPECT_EQ(paletteToggleState(view.logic, PaletteToggle::colour).has_value(), c.spectrumOnly);
    }
}

TEST_F(ChartViewCommands, HideTraceHidesItInEveryViewOfTheDocument) {
    LogicView second(doc, 300, 200);
    second.logic.OnUpdate(nullptr);
    activate(line);
    second.logic.SetActiveTrace(spectrum);
    const int firstBefore = view.invalidations, secondBefore = second.invalidations;

    ASSERT_TRUE(toggleActiveTraceHidden(view.logic));
    EXPECT_TRUE(line->hidden);
    EXPECT_EQ(activeTraceHidden(view.logic), std::optional<bool>(true));
    // The flag lives in the trace: the other view draws without it too, and repaints.
    EXPECT_TRUE(second.logic.screenTraces.Lookup(line)->IsHidden());
    EXPECT_GT(view.invalidations, firstBefore);
    EXPECT_GT(second.invalidations, secondBefore);
    // The check mark follows each view's own active trace.
    EXPECT_EQ(activeTraceHidden(second.logic), std::optional<bool>(false));
    EXPECT_EQ(second.logic.activeTrace, spectrum);

    ASSERT_TRUE(toggleActiveTraceHidden(view.logic));
    EXPECT_FALSE(line->hidden);

    view.logic.activeTrace = nullptr;
    EXPECT_FALSE(toggleActiveTraceHidden(view.logic));
}

TEST_F(ChartViewCommands, SpectrumStepsChangeItsIntensityAndRefuseLines) {
    activate(spectrum);
    auto* st = dynamic_cast<C2DScreenTrace*>(view.logic.activeScreenTrace());
    ASSERT_NE(st, nullptr);
    st->intensityFullScale = 400;
    spectrum->zoomStep = 2;
    spectrum->baseline = 0;
    struct Case {
        SpectrumStep step;
        double result, fullScale, baseline, last;
    };
    // From 400: reduce halves it, increase doubles it back, each baseline step is a tenth of it.
    const Case cases[] = {
        {SpectrumStep::reduceFullScale, 200, 200, 0, 200},
        {SpectrumStep::raiseBaseline, 20, 200, 20, 200},
        {SpectrumStep::raiseBaseline, 40, 200, 40, 200},
        {SpectrumStep::increaseFullScale, 400, 400, 40, 400},
        {SpectrumStep::lowerBaseline, 0, 400, 0, 400},
        {SpectrumStep::lowerBaseline, -40, 400, -40, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.step));
        const std::optional<double> r = stepSpectrum(view.logic, c.step);
        ASSERT_TRUE(r.has_value());
        EXPECT_DOUBLE_EQ(*r, c.result);
        EXPECT_DOUBLE_EQ(st->intensityFullScale, c.fullScale);
        EXPECT_DOUBLE_EQ(spectrum->intensityFullScale, c.fullScale);
        EXPECT_DOUBLE_EQ(spectrum->baseline, c.baseline);
        EXPECT_DOUBLE_EQ(view.logic.lastIntensityFullScale, c.last);
    }
    // A brighter spectrum is drawn with higher levels.
    const uint8_t dim = st->LevelOf(100.0);
    stepSpectrum(view.logic, SpectrumStep::raiseBaseline);
    stepSpectrum(view.logic, SpectrumStep::raiseBaseline);
    EXPECT_GT(st->LevelOf(100.0), dim);

    activate(line);
    for (SpectrumStep s : {SpectrumStep::reduceFullScale, SpectrumStep::increaseFullScale,
                           SpectrumStep::raiseBaseline, SpectrumStep::lowerBaseline})
        EXPECT_FALSE(stepSpectrum(view.logic, s).has_value());
    EXPECT_DOUBLE_EQ(spectrum->baseline, 40.0);
}

TEST_F(ChartViewCommands, PaletteTogglesFlipTheSpectrumsPalette) {
    activate(spectrum);
    CColourPalette& p = spectrum->palette;
    p.Init(0, false, false);
    const PaletteEntry greyTop = p.Entries()[255];
    struct Case {
        PaletteToggle toggle;
        int type, reversed, windowFirst;
    };
    const Case cases[] = {
        {PaletteToggle::colour, 1, 0, 0},
        {PaletteToggle::inverse, 1, 1, 0},
        {PaletteToggle::minimumToBackground, 1, 1, 1},
        {PaletteToggle::colour, 0, 1, 1},
        {PaletteToggle::inverse, 0, 0, 1},
        {PaletteToggle::minimumToBackground, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.toggle));
        ASSERT_TRUE(flipPaletteToggle(view.logic, c.toggle));
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.reversed, c.reversed);
        EXPECT_EQ(p.windowColourFirst, c.windowFirst);
        EXPECT_EQ(paletteToggleState(view.logic, PaletteToggle::colour), std::optional<bool>(c.type != 0));
        EXPECT_EQ(paletteToggleState(view.logic, PaletteToggle::inverse),
                  std::optional<bool>(c.reversed != 0));
        EXPECT_EQ(paletteToggleState(view.logic, PaletteToggle::minimumToBackground),
                  std::optional<bool>(c.windowFirst != 0));
    }
    // Back to grey, in order: the entries are the grey ramp's again.
    EXPECT_EQ(p.Entries()[255], greyTop);

    // A colour palette's top entry is no grey.
    flipPaletteToggle(view.logic, PaletteToggle::colour);
    const PaletteEntry top = p.Entries()[255];
    EXPECT_FALSE(top.red == top.green && top.green == top.blue);

    activate(line);
    EXPECT_FALSE(flipPaletteToggle(view.logic, PaletteToggle::colour));
    EXPECT_EQ(p.type, 1);
}

TEST_F(ChartViewCommands, MatchValueScalesShowsEqualRawCountsPerPixel) {
    auto* second = addDoubleTrace(doc, 400, 0.01, 0.01, [](uint32_t k) { return double(k); });
    view.logic.OnUpdate(second);
    line->yScale = 0.5;
    second->yScale = 2.0;
    spectrum->yScale = 4.0;
    activate(line);
    CScreenTrace* a = view.logic.screenTraces.Lookup(line);
    CScreenTrace* b = view.logic.screenTraces.Lookup(second);
    CScreenTrace* s = view.logic.screenTraces.Lookup(spectrum);
    ASSERT_TRUE(a->SetUnitsPerPixel(0.25));
    ASSERT_TRUE(b->SetUnitsPerPixel(7.0));

    ASSERT_TRUE(matchValueScales(view.logic));
    // 0.25 units a pixel at 0.5 units a count: half a count a pixel, for every trace.
    EXPECT_DOUBLE_EQ(a->unitsPerPixel, 0.25);
    EXPECT_DOUBLE_EQ(b->unitsPerPixel, 1.0);
    EXPECT_DOUBLE_EQ(s->unitsPerPixel, 2.0);
    // Written back into the traces, which the chart file keeps.
    EXPECT_DOUBLE_EQ(second->displayYScale, 1.0);

    // A y scale that cannot divide changes nothing.
    for (double bad : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        line->yScale = bad;
        EXPECT_FALSE(matchValueScales(view.logic)) << bad;
        EXPECT_DOUBLE_EQ(b->unitsPerPixel, 1.0);
    }
    view.logic.activeTrace = nullptr;
    EXPECT_FALSE(matchValueScales(view.logic));
}
