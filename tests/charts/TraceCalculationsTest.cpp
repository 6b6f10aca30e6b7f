// The chart calculations without a screen: what each derived trace is named,
// holds and how it is scaled, the in-place commands on a selection, the
// "Chart Results" row, the picture of a spectrum, the row profile, and the
// two dialogs' data (smoothing choices, artifact-filter limits in the trace's units).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartMarker.h"
#include "charts/ChartPrint.h"
#include "charts/ChartResults.h"
#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/ScreenTraceMap.h"
#include "charts/TraceCalculations.h"
#include "shell/AppContext.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/TraceProfileDouble.h"
#include "support/ZchartDocTestSupport.h"

namespace {

// Builds a trace whose sample k holds (k + 1) × scale, so it is 1, 2, …, n at the default scale
// and all zeros at scale 0, with samples 1 ms apart.
ZZTrace* addRamp(ZchartDoc& doc, int32_t type, uint32_t n, const std::string& name, double scale = 1.0) {
    ZZTrace* t = doc.NewTrace(type, n, true);
    for (uint32_t k = 0; k < n; ++k)
        t->data->set(k, double(k + 1) * scale);
    t->name = name;
    t->sampleInterval = 0.001;
    return t;
}

// Fills element k of row r with r × 10 + k, so row 2 of width 5 reads 20, 21, 22, 23, 24. Each
// row's value is set to the width, which the profile test divides back out.
C2DTrace* addSpectrum(ZchartDoc& doc, uint32_t rows, uint16_t width) {
    auto* t = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, rows, width, true));
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t k = 0; k < width; ++k)
            static_cast<uint16_t*>(t->data->getAddress(r))[k] = uint16_t(r * 10 + k);
        t->rowValues->set(r, double(width));
    }
    t->name = "psd";
    return t;
}

class Calculations : public ChartFixture {
protected:
    TestChartDoc doc;
    ChartViewDouble view{doc};
};

} // namespace

// The cases give the count as the distance between the ends in either order: 2..7 and 7..2 both
// give 5, and 0..9 gives 9. Equal ends, as in 5..5, count the whole trace of 10 samples.
TEST(TraceCalculationsTable, SelectionCountsAndSmoothingChoices) {
    struct Case {
        int32_t first, last;
        uint32_t samples;
        int32_t n;
    } cases[] = {{2, 7, 10, 5}, {7, 2, 10, 5}, {0, 9, 10, 9}, {5, 5, 10, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(tracecalc::selectionCount(c.first, c.last, c.samples), c.n) << c.first << ".." << c.last;
    // A fixed choice wins over what was typed; "other" takes it.
    EXPECT_FLOAT_EQ(tracecalc::smoothingTimeConstant(3, 7.5f), 3.0f);
    // Choice 0 maps to 0.1 and ignores the 7.5 that was typed, while choice 4 is "other" and
    // returns the typed value.
    EXPECT_FLOAT_EQ(tracecalc::smoothingTimeConstant(0, 7.5f), 0.1f);
    EXPECT_FLOAT_EQ(tracecalc::smoothingTimeConstant(4, 7.5f), 7.5f);

    CSmoothingDlg dlg;
    // A validate() result that holds a value is a complaint. Choice -1 means nothing was picked.
    dlg.choice = -1;
    EXPECT_TRUE(dlg.validate().has_value()) << "no choice made";
    dlg.choice = 4;
    dlg.other = 1000.5f;
    // Under "other", 1000.5 draws a complaint but 0.0 does not.
    EXPECT_TRUE(dlg.validate().has_value());
    dlg.other = 0.0f;
    EXPECT_FALSE(dlg.validate().has_value());
    dlg.choice = 2;
    dlg.other = -5.0f;
    EXPECT_FALSE(dlg.validate().has_value()) << "the typed value matters only for other";
}

TEST_F(Calculations, DerivedTracesAreNamedAndHoldTheirArithmetic) {
    // flow reads 1..6 and ref is zeroed by scale 0, then set to 1 throughout, so a difference and
    // a sum at sample 4 are 5 − 1 and 5 + 1.
    ZZTrace* flow = addRamp(doc, SAMPLE_S16, 6, "flow");
    ZZTrace* ref = addRamp(doc, SAMPLE_S16, 6, "ref", 0.0);
    for (uint32_t k = 0; k < 6; ++k)
        ref->data->set(k, 1.0);
    flow->yScale = 0.5;

    ZZTrace* d = tracecalc::addDerivative(doc, *flow);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name, "dy/dx of flow");
    EXPECT_EQ(d->sampleType(), SAMPLE_DOUBLE);
    EXPECT_EQ(d->yScale, 0.5) << "the settings of the active trace";
    // The expected slope is 1.0 even though samples are 1 ms apart. This is the step of 1 between
    // neighbours, not 1000 per second.
    EXPECT_DOUBLE_EQ(d->data->getValue(3), 1.0) << "a ramp's slope";

    ZZTrace* diff = tracecalc::addCombination(doc, *flow, *ref, true);
    ZZTrace* sum = tracecalc::addCombination(doc, *flow, *ref, false);
    ASSERT_TRUE(diff && sum);
    EXPECT_EQ(diff->name, "flow-ref");
    EXPECT_EQ(sum->name, "flow+ref");
    EXPECT_DOUBLE_EQ(diff->data->getValue(4), 4.0);
    EXPECT_DOUBLE_EQ(sum->data->getValue(4), 6.0);

    ZZTrace* sq = tracecalc::addSquare(doc, *flow);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->name, "flowsquared");
    // Sample 5 of flow is 6, and its square is 36.
    EXPECT_DOUBLE_EQ(sq->data->getValue(5), 36.0);
    EXPECT_DOUBLE_EQ(flow->data->getValue(5), 6.0) << "the source stays";
    // Six traces: flow, ref, the derivative, the difference, the sum and the square.
    EXPECT_EQ(doc.content.traces.GetSize(), 6);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Calculations, PowerSpectrumRowsScaleAndAPureTone) {
    struct Case {
        uint32_t samples;
        int rows; // 0: nothing added
    } cases[] = {{511, 0}, {1000, 1}, {4096, 8}};
    for (const Case& c : cases) {
        TestChartDoc d;
        ChartViewDouble v{d};
        ZZTrace* t = addRamp(d, SAMPLE_DOUBLE, c.samples, "x");
        // Counting before the call shows that a failed spectrum leaves the document's trace list
        // as it was.
        const intptr_t before = d.content.traces.GetSize();
        C2DTrace* psd = tracecalc::addPowerSpectrum(d, *t, {0.25});
        if (c.rows == 0) {
            EXPECT_EQ(psd, nullptr);
            EXPECT_EQ(d.content.traces.GetSize(), before);
            continue;
        }
        ASSERT_NE(psd, nullptr) << c.samples;
        EXPECT_EQ(int(psd->data->count), c.rows);
        EXPECT_EQ(psd->data->width, 256u);
    }
    // A tone at bin 32 of 256: the spectrum peaks there, named and scaled for kHz.
    ZZTrace* tone = doc.NewTrace(SAMPLE_DOUBLE, 1024, true);
    // At 8000 samples a second, sin(2π · 32k / 512) makes 32 cycles in each 512-sample block, so
    // its energy lands in bin 32. Nyquist is 4000 Hz, which the Y scale spreads over 256 pixels.
    tone->sampleInterval = 1.0 / 8000;
    tone->displayYOffset = 7;
    tone->startMs = 1500;
    for (uint32_t k = 0; k < 1024; ++k)
        tone->data->set(k, 1000.0 * std::sin(2 * M_PI * 32.0 * k / 512.0));
    C2DTrace* psd = tracecalc::addPowerSpectrum(doc, *tone, {0.25});
    ASSERT_NE(psd, nullptr);
    EXPECT_EQ(psd->name, "Calculated PSD");
    EXPECT_EQ(psd->yUnits, "kHz");
    EXPECT_DOUBLE_EQ(psd->yScale, 0.001);
    // One row per 512-sample block, so rows are 512 / 8000 s = 0.064 s apart.
    EXPECT_DOUBLE_EQ(psd->sampleInterval, 512.0 / 8000);
    EXPECT_DOUBLE_EQ(psd->displayXScale, 0.25);
    EXPECT_DOUBLE_EQ(psd->displayYScale, 0.001 * 4000.0 / 256) << "Nyquist over 256 pixels";
    EXPECT_EQ(psd->displayYOffset, 7);
    EXPECT_EQ(psd->startMs, 1500);
    const auto* row = static_cast<const uint16_t*>(psd->data->getAddress(1u));
    // The peak search starts at bin 1, so bin 0 is never taken as the peak.
    int peak = 1;
    for (int k = 1; k < 256; ++k)
        if (row[k] > row[peak]) peak = k;
    EXPECT_EQ(peak, 32);
    EXPECT_GT(row[32], 0);
}

// Samples 3 s apart: smoothing over 3 s moves each smoothed sample 1 - e^-1 of the way
// from the smoothed one before it to its own value, so a step from 0 to 100 climbs as
// 100 (1 - e^-k) after k samples.
TEST_F(Calculations, NormaliseSmoothsTheSelectionOverThreeSecondsThenScalesItsMeanTo1000) {
    const double e1 = std::exp(-1.0), e2 = std::exp(-2.0), e3 = std::exp(-3.0);
    // A 3 s sample interval against the 3 s time constant makes each smoothing step keep e^-1 of
    // the lag, which gives the closed forms below.
    const auto stepTrace = [&](std::vector<double> values) {
        ZZTrace* t = doc.NewTrace(SAMPLE_DOUBLE, uint32_t(values.size()), true);
        for (uint32_t k = 0; k < values.size(); ++k)
            t->data->set(k, values[k]);
        t->sampleInterval = 3.0;
        return t;
    };

    // The step 0, 100, 100, 100 selected from sample 2 to 6: 2..5 are smoothed to 0,
    // 100 (1 - e^-1), 100 (1 - e^-2), 100 (1 - e^-3); their mean becomes 1000.
    ZZTrace* t = stepTrace({0, 0, 0, 100, 100, 100, 100, 100, 100, 100});
    ASSERT_TRUE(tracecalc::normaliseToSelection(*t, 2, 6));
    // The smoothed selection holds 0, 100(1 − e^-1), 100(1 − e^-2) and 100(1 − e^-3). Their mean
    // is 100(3 − e1 − e2 − e3) / 4, and the factor brings that mean to 1000.
    const double factor = 1000.0 / (100.0 * (3.0 - e1 - e2 - e3) / 4.0);
    // Samples 0 and 1 lie outside the selection and stay 0. Samples 6..9 are not smoothed but are
    // still multiplied by the factor, so the scaling reaches the whole trace. The end index 6
    // itself is not smoothed.
    const double expected[10] = {0,
                                 0,
                                 0,
                                 100 * (1 - e1) * factor,
                                 100 * (1 - e2) * factor,
                                 100 * (1 - e3) * factor,
                                 100 * factor,
                                 100 * factor,
                                 100 * factor,
                                 100 * factor};
    for (uint32_t k = 0; k < 10; ++k)
        EXPECT_NEAR(t->data->getValue(k), expected[k], 1e-9) << k;
    double mean = 0;
    // Four samples, 2 to 5, make up the selection, hence the division by 4.
    for (uint32_t k = 2; k < 6; ++k)
        mean += t->data->getValue(k) / 4;
    EXPECT_NEAR(mean, 1000.0, 1e-9);

    // A selection through the ring's end: samples 8, 9 and 0 hold 0, 100, 100 and are
    // smoothed to 0, 100 (1 - e^-1), 100 (1 - e^-2); sample 1 is not smoothed.
    ZZTrace* w = stepTrace({100, 100, 100, 100, 100, 100, 100, 100, 0, 100});
    ASSERT_TRUE(tracecalc::normaliseToSelection(*w, 8, 1));
    // Three samples, 8, 9 and 0, are selected: 0 + 100(1 − e^-1) + 100(1 − e^-2) = 100(2 − e1 −
    // e2), shared among 3.
    const double wrapFactor = 1000.0 / (100.0 * (2.0 - e1 - e2) / 3.0);
    EXPECT_NEAR(w->data->getValue(9u), 100 * (1 - e1) * wrapFactor, 1e-9);
    EXPECT_NEAR(w->data->getValue(0u), 100 * (1 - e2) * wrapFactor, 1e-9);
    EXPECT_NEAR(w->data->getValue(1u), 100 * wrapFactor, 1e-9);

    // A selection whose mean stays 0 is smoothed but not scaled; one outside the trace
    // changes nothing.
    ZZTrace* z = stepTrace({5, 0, 0, 0, 7});
    // Samples 1..3 are all 0, so the mean is 0 and no factor is applied. The outer samples 5 and 7
    // keep their values.
    EXPECT_TRUE(tracecalc::normaliseToSelection(*z, 1, 4));
    EXPECT_DOUBLE_EQ(z->data->getValue(0u), 5.0);
    EXPECT_DOUBLE_EQ(z->data->getValue(4u), 7.0);
    // A start of 5 in a 5-sample trace is past its end, so the call returns false and sample 4
    // keeps 7.
    EXPECT_FALSE(tracecalc::normaliseToSelection(*z, 5, 2));
    EXPECT_DOUBLE_EQ(z->data->getValue(4u), 7.0);
}

TEST_F(Calculations, HalvingBinsPairsAndReplacesTheSpectrumOnlyFromWidthFive) {
    C2DTrace* four = addSpectrum(doc, 3, 4);
    // Width 4 is refused: nothing is returned and nothing is added.
    EXPECT_EQ(tracecalc::halveRowWidth(doc, *four), nullptr);
    EXPECT_EQ(doc.content.traces.GetSize(), 1);
    C2DTrace* five = addSpectrum(doc, 3, 5);
    five->intensityFullScale = 123;
    // From width 5 the result has width 2 and keeps the source's rows and settings.
    C2DTrace* half = tracecalc::halveRowWidth(doc, *five);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->data->width, 2u);
    EXPECT_EQ(half->data->count, 3u);
    EXPECT_EQ(half->intensityFullScale, 123) << "the source's settings";
    // Row 2: 20 21 22 23 24 -> element 0 kept, element 1 the mean of 22 and 23.
    const auto* row = static_cast<const uint16_t*>(half->data->getAddress(2u));
    EXPECT_EQ(row[0], 20);
    // A tolerance of 0.5 is allowed because the 16-bit elements cannot hold 22.5.
    EXPECT_NEAR(row[1], 22.5, 0.5);
    // Three slots: the width-4 spectrum, the emptied slot of the width-5 source at index 1, and
    // the halved result.
    EXPECT_EQ(doc.content.traces.GetSize(), 3) << "the source's slot is left empty";
    EXPECT_EQ(doc.content.TraceAt(1), nullptr);
    ZZTrace* line = addRamp(doc, SAMPLE_DOUBLE, 10, "x");
    // A line trace is not a spectrum, so halving returns nothing.
    EXPECT_EQ(tracecalc::halveRowWidth(doc, *line), nullptr);
}

TEST_F(Calculations, SpectrumPictureScalesToTheLargestElementAndAnAllZeroOneStaysBlack) {
    // Row 0 holds 0..4 and row 1 holds 10..14, so after row 0 is cleared the largest element is 14
    // and the factor is 255 / 14.
    C2DTrace* t = addSpectrum(doc, 2, 5);
    t->rowValues->set(0u, 0.0); // an empty row is cleared first
    const tracecalc::SpectrumPicture p = tracecalc::spectrumPicture(*t);
    ASSERT_EQ(p.width, 5);
    ASSERT_EQ(p.rows, 2);
    EXPECT_DOUBLE_EQ(p.factor, 255.0 / 14.0);
    EXPECT_EQ(p.pixels[0], 0) << "row 0 was empty";
    // Index 5 + 4 is row 1, element 4. It stays at its raw 14, and the factor is kept apart from
    // the pixels.
    EXPECT_EQ(p.pixels[5 + 4], 14);
    auto* zero = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 3, 8, true));
    const tracecalc::SpectrumPicture black = tracecalc::spectrumPicture(*zero);
    // With every element 0 the factor is 0 rather than 255 / 0.
    EXPECT_EQ(black.factor, 0.0);
    EXPECT_FALSE(std::isnan(black.factor));
    // Spaces become dashes and the two parts are joined with a dash.
    EXPECT_EQ(tracecalc::spectrumPictureTitle("my chart", "Calculated PSD"), "my-chart-Calculated-PSD");
}

TEST_F(Calculations, TheAverageRowCarriesTitleTraceTimesAndStatistics) {
    ZZTrace* t = addRamp(doc, SAMPLE_DOUBLE, 10, "flow");
    t->yUnits = "mm/s";
    tracecalc::SelectionAverageParams p;
    p.first = 0;
    p.last = 4; // 1, 2, 3, 4
    p.startSeconds = 1.5;
    p.endSeconds = 2.5;
    p.documentTitle = "chart.zz1";
    // Samples 0..3 hold 1..4, so the mean is 2.5, the largest is 4 and the smallest is 1. The
    // first two values are the selection's start and end times.
    const CResultRecord rec = tracecalc::selectionAverageRow(*t, p);
    EXPECT_EQ(rec.m_text1, "chart.zz1");
    EXPECT_EQ(rec.m_text2, "flow");
    EXPECT_EQ(rec.m_text3, "mm/s");
    ASSERT_EQ(rec.m_values.size(), 7u);
    EXPECT_DOUBLE_EQ(rec.m_values[0], 1.5);
    EXPECT_DOUBLE_EQ(rec.m_values[1], 2.5);
    EXPECT_DOUBLE_EQ(rec.m_values[2], 2.5);
    EXPECT_DOUBLE_EQ(rec.m_values[3], 4.0);
    EXPECT_DOUBLE_EQ(rec.m_values[4], 1.0);
    EXPECT_DOUBLE_EQ(rec.m_values[5], 100.0);
    EXPECT_DOUBLE_EQ(rec.m_values[6], 10.0);
    EXPECT_STREQ(tracecalc::kChartResultsColumns[0].title, "filename");
    EXPECT_EQ(tracecalc::kChartResultsColumns[8].width, 11);
    EXPECT_EQ(tracecalc::kChartResultsColumns[7].precision, 0);
}

TEST_F(Calculations, TheProfileShowsTheRowUnderTheCursorInTheSpectrumsUnits) {
    C2DTrace* t = addSpectrum(doc, 4, 6);
    t->yScale = 0.5;
    t->rowValues->set(2u, 12.0);
    TraceProfileDouble profile;
    AppContext context;
    context.traceProfile = &profile;
    int viewA = 0, viewB = 0;
    // Row 2 of a width-6 spectrum reads 20..25, so element 3 is 23. The interval is the row's
    // value 12 × yScale 0.5 over 6 elements, which is 1.0.
    ASSERT_TRUE(RefreshTraceProfile(context, {&viewA, "chart", t, 2}));
    EXPECT_EQ(profile.prepared, 1) << "attached on first use";
    EXPECT_EQ(profile.trace->name, "chartpsd");
    EXPECT_EQ(profile.trace->data->getValue(3u), 23.0);
    EXPECT_DOUBLE_EQ(profile.trace->sampleInterval, 12.0 * 0.5 / 6);
    // The next move on the same view copies without preparing again.
    ASSERT_TRUE(RefreshTraceProfile(context, {&viewA, "chart", t, 1}));
    EXPECT_EQ(profile.prepared, 1);
    EXPECT_EQ(profile.trace->data->getValue(0u), 10.0);
    // Another view attaches first; a row off the trace copies nothing.
    EXPECT_FALSE(RefreshTraceProfile(context, {&viewB, "chart", t, -1}));
    EXPECT_EQ(profile.prepared, 2);
    EXPECT_FALSE(RefreshTraceProfile(context, {&viewB, "chart", t, 4}));
    // A line trace is no spectrum.
    ZZTrace* line = addRamp(doc, SAMPLE_DOUBLE, 10, "x");
    EXPECT_FALSE(RefreshTraceProfile(context, {&viewB, "chart", line, 1}));
}

namespace {

class TargetDouble : public IArtifactFilterTarget {
public:
    // Each apply counts up and returns the new count, so the test can see exactly one apply.
    intptr_t OnArtifactFilterApply() override { return ++applied; }
    int applied = 0;
};

class DlgDouble : public CArtifactFilterDlg {
public:
    void DestroyWindow() override { delete this; }
};

} // namespace

TEST(ArtifactFilterDlgData, LimitsAreShownInTheTracesUnitsAndAScaleOfZeroIsRaw) {
    TargetDouble target;
    DlgDouble dlg;
    ArtifactFilterSettings s;
    s.lowPercent = 0;
    s.lowLimit = 100;
    s.highPercent = 1;
    s.highLimit = 300;
    // The low limit is absolute and shown as 100 × 0.5 = 50. The high limit is a percentage and
    // shown unscaled.
    dlg.Fill(&target, s, "mm/s", 0.5);
    EXPECT_FLOAT_EQ(dlg.lowLimitShown, 50) << "absolute: in the trace's units";
    EXPECT_FLOAT_EQ(dlg.highLimitShown, 300) << "percent: as it stands";
    EXPECT_EQ(dlg.units, "mm/s");
    dlg.lowLimitShown = 60;
    // The edited 60 goes back through the scale, 60 / 0.5 = 120, while the percentage flag is
    // kept.
    dlg.Apply();
    EXPECT_EQ(target.applied, 1);
    EXPECT_FLOAT_EQ(dlg.Settings().lowLimit, 120);
    EXPECT_EQ(dlg.Settings().highPercent, 1);

    // A trace scale of 0: the limits are edited raw, never divided by 0.
    dlg.Fill(&target, s, "V", 0.0);
    // With a trace scale of 0 the shown limit equals the raw 100. Read back, 70 stays 70 and
    // finite even though the low scale is set to 0.
    EXPECT_FLOAT_EQ(dlg.lowLimitShown, 100);
    dlg.lowLimitShown = 70;
    dlg.lowScale = 0.0f; // even when the scale itself is 0
    dlg.ReadBack();
    EXPECT_TRUE(std::isfinite(dlg.lowLimitRaw));
    EXPECT_FLOAT_EQ(dlg.lowLimitRaw, 70);
}

TEST(ChartPrintLayout, OneRulerPerDistinctScaleAndPagesAtThePrintersResolution) {
    RegisterSignalClasses();
    std::vector<std::unique_ptr<ZZTrace>> traces;
    CScreenTraceMap map;
    const auto add = [&](double units, int32_t offset, bool hidden, uint32_t samples) {
        traces.push_back(std::make_unique<ZZTrace>(SAMPLE_DOUBLE, samples));
        traces.back()->hidden = hidden;
        CScreenTrace* st = map.Add(traces.back().get());
        st->SetUnitsPerPixel(units);
        st->SetOffsetPixels(offset);
        return st;
    };
    // a and the next trace share a scale of 2.0 and an offset of 10, so only a gets a ruler. c
    // differs in scale, and the 5.0 trace is hidden and gets none.
    CScreenTrace* a = add(2.0, 10, false, 1000);
    add(2.0, 10, false, 500);
    CScreenTrace* c = add(3.0, 10, false, 100);
    add(5.0, 0, true, 100);
    const std::vector<CScreenTrace*> rulers = chartprint::distinctRulerTraces(map);
    ASSERT_EQ(rulers.size(), 2u);
    EXPECT_EQ(rulers[0], a);
    EXPECT_EQ(rulers[1], c);
    // 1000 samples at one a pixel, the last at pixel 999; at a sixth of the time scale
    // it lies near pixel 6000 but before it: six pages of 1000.
    const CMarkerList none;
    // The last sample sits at screen pixel 999. At 1/6 scale it lands at 999 × 6 = 5994, so the
    // stretch ends at 5995, giving 6 pages of 1000. At 1/7 it ends at 6994, giving 7 pages.
    const chartprint::PrintStretch sixth = chartprint::printStretch(map, none, 1.0 / 6.0);
    EXPECT_EQ(sixth.first, 0);
    EXPECT_EQ(sixth.end, 5995);
    EXPECT_EQ(chartprint::CountPrintPages(sixth, 1000), 6);
    EXPECT_EQ(chartprint::CountPrintPages(chartprint::printStretch(map, none, 1.0 / 7.0), 1000), 7);
    EXPECT_DOUBLE_EQ(a->secondsPerPixel, 1.0) << "the screen's scale is put back";
    EXPECT_DOUBLE_EQ(traces[0]->displayXScale, 1.0);
    // Pages count from 1: pixel 0 is page 1, pixel 2500 falls on page 3, and 9000 is clamped to
    // the last page, 6.
    EXPECT_EQ(chartprint::pageOf(2500, sixth, 1000), 3);
    EXPECT_EQ(chartprint::pageOf(0, sixth, 1000), 1);
    EXPECT_EQ(chartprint::pageOf(9000, sixth, 1000), 6) << "within the pages there are";
    {
        // Only while the scaled trace is in scope are the units per pixel 2.0 × 0.16 = 0.32 and
        // the offset 10 / 0.16 = 62.5, truncated to 62. Leaving the block puts back 2.0 and 10.
        chartprint::PrintScaledTrace scaled(*a, 0.16, 0.16);
        EXPECT_DOUBLE_EQ(a->secondsPerPixel, 0.16);
        EXPECT_DOUBLE_EQ(a->unitsPerPixel, 0.32);
        EXPECT_EQ(a->offsetPixels, 62);
    }
    EXPECT_DOUBLE_EQ(a->unitsPerPixel, 2.0);
    EXPECT_EQ(a->offsetPixels, 10);
    EXPECT_DOUBLE_EQ(traces[0]->displayYScale, 2.0);
}

// Pages cover only the stretch that holds data: from the earliest trace start shown, or from
// the earliest run start on a monitor's ring, to the latest trace end.
TEST(ChartPrintLayout, PagesCoverTheStretchThatHoldsData) {
    // Each sample is one screen pixel, and at 1/4 each screen pixel is four printer pixels. So a
    // trace starting at 482 s begins at 964 × 4 = 3856, and 100 samples end at 3856 + 99 × 4 + 1 =
    // 4253. The run start at 482 s on a 50 s trace is ignored.
    RegisterSignalClasses();
    struct Trace {
        double start; // seconds
        uint32_t samples;
        bool hidden;
    };
    struct Case {
        const char* what;
        std::vector<Trace> traces; // 0.5 s a sample, shown at 0.5 s a pixel
        std::vector<double> runStarts;
        int32_t first, end, pages; // at a printer scale of 1/4, pages of 100 pixels
    } cases[] = {
        {"a trace from 0", {{0.0, 100, false}}, {}, 0, 397, 4},
        {"a trace starting late", {{482.0, 100, false}}, {}, 3856, 4253, 4},
        {"the earliest of two", {{482.0, 100, false}, {490.0, 100, false}}, {}, 3856, 4317, 5},
        {"a hidden trace adds nothing", {{482.0, 100, false}, {0.0, 2000, true}}, {}, 3856, 4253, 4},
        {"a monitor's ring from its run start", {{0.0, 1000, false}}, {482.0, 490.0}, 3856, 3997, 2},
        {"a run start off the trace counts for nothing", {{0.0, 100, false}}, {482.0}, 0, 397, 4},
        {"every trace hidden: one page", {{0.0, 100, true}}, {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ZZTrace>> traces;
        CScreenTraceMap map;
        for (const Trace& t : c.traces) {
            traces.push_back(std::make_unique<ZZTrace>(SAMPLE_DOUBLE, t.samples));
            ZZTrace& trace = *traces.back();
            trace.sampleInterval = 0.5;
            trace.displayXScale = 0.5;
            trace.setStartTime(t.start);
            trace.hidden = t.hidden;
            map.Add(&trace);
        }
        CMarkerList markers;
        for (double x : c.runStarts) {
            auto* marker = new CMarker;
            marker->x = x;
            marker->label = kRunStartLabel;
            markers.AddTail(marker);
        }
        const chartprint::PrintStretch stretch = chartprint::printStretch(map, markers, 0.25);
        EXPECT_EQ(stretch.first, c.first) << c.what;
        EXPECT_EQ(stretch.end, c.end) << c.what;
        // Pages are the stretch's width over 100, rounded up: 4317 − 3856 = 461 gives 5, and an
        // empty stretch still gives one page.
        const int32_t pages = chartprint::CountPrintPages(stretch, 100);
        EXPECT_EQ(pages, c.pages) << c.what;
        EXPECT_EQ(chartprint::pageOrigin(1, stretch, 100), c.first) << c.what;
        // The last pixel of the stretch falls on the last page, and the last page starts before
        // the stretch ends.
        EXPECT_EQ(chartprint::pageOf(c.end - 1, stretch, 100), pages) << c.what;
        EXPECT_LT(chartprint::pageOrigin(pages, stretch, 100), std::max(c.end, c.first + 1)) << c.what;
    }
}
