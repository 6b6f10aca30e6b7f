// What a line scan's velocities turn into: the average velocity against the correlation
// limit, the velocity against the correlation, segments at the correlation peaks, the slope
// results table and the summary the video results take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "charts/ZliveChartDoc.h"
#include "charts/xychartdoc.h"
#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/LineScanFixture.h"
#include "support/LineScanTestSupport.h"

namespace {

// A one-line pass at this gap and correlation limit, its rows smoothed over filter rows.
LineScanCorrelationParams onePass(int32_t gap, double coeflimit, int32_t filter = 1) {
    LineScanCorrelationParams p;
    p.gap = gap;
    p.coeflimit = coeflimit;
    p.filter = filter;
    p.zeropeak = false;
    return p;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

std::vector<std::string> rowOf(const CResultDoc& table, int r) {
    std::vector<std::string> out;
    for (int p = 0; p < table.ColumnCount(); ++p)
        out.push_back(trimmed(table.CellText(r, p)));
    return out;
}

// A scan of `rows` rows whose velocity traces the test fills.
class LineScanResults : public ChartFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    AppContext& context = app.context();

    void SetUp() override {
        context.profileTemplate = &profileTemplate;
        context.profileTemplate->setContext(&context);
        context.xyChartTemplate = &xyTemplate;
        context.xyChartTemplate->setContext(&context);
        context.resultsTemplate = &resultsTemplate;
        context.resultsTemplate->setContext(&context);
        ASSERT_NE(startScan(doc, rows, 16, 1), nullptr);
        doc.SetTitle("scan.zzl");
        ASSERT_NE(doc.traces.cbv, nullptr);
        doc.traces.scanTrace->setName("scan");
    }
    void TearDown() override {
        if (context.cbvLimitChart != nullptr) context.cbvLimitChart->chartDocument().OnCloseDocument();
        if (context.xyChart != nullptr) context.xyChart->chartDocument().OnCloseDocument();
        if (context.slopeVelocityResults != nullptr) {
            context.slopeVelocityResults->SetModifiedFlag(false);
            context.slopeVelocityResults->OnCloseDocument();
        }
        EXPECT_EQ(context.cbvLimitChart, nullptr);
        EXPECT_EQ(context.xyChart, nullptr);
        EXPECT_EQ(context.slopeVelocityResults, nullptr);
        context.profileTemplate = context.xyChartTemplate = context.resultsTemplate = nullptr;
    }
    // Row i: velocity v (before the limit), correlation c.
    void setRow(uint32_t i, double v, double c) {
        doc.traces.cbvUncut->data->set(i, v);
        doc.traces.cbv->data->set(i, c * 0.001 > doc.settings.coeflimit ? v : -1.0);
        doc.traces.correlation->data->set(i, c);
    }

    static constexpr uint32_t rows = 20;
    CDocTemplate profileTemplate{10015, LoadStringText(10015), RUNTIME_CLASS(ZliveChartDoc)};
    CDocTemplate xyTemplate{10020, LoadStringText(10020), RUNTIME_CLASS(xychartdoc)};
    CDocTemplate resultsTemplate{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    InContext<TestScanDoc> doc;
};

} // namespace

// A perfect correlation counts in every bin, up to the last; a rejected row in none.
TEST(CbvLimitBins, EachRowCountsUpToTheBinOfItsCorrelation) {
    CbvLimitInput in;
    const auto row = [&](double v, double c) {
        in.velocity.push_back(v);
        in.correlation.push_back(c);
    };
    row(10, 1000);
    row(20, 400);  // bins 0..99
    row(-1, 800);  // rejected
    row(-5, 600);  // bins 0..149, reversed flow
    row(30, 3);    // below the first bin
    row(40, 1200); // damaged: taken as 1000
    const CbvLimitBins b = cbvLimitBins(in);
    struct Case {
        int bin;
        double n, average, min, max;
    };
    const Case cases[] = {
        {0, 4, (10 + 20 - 5 + 40) / 4.0, -5, 40},
        {99, 4, (10 + 20 - 5 + 40) / 4.0, -5, 40},
        {100, 3, (10 - 5 + 40) / 3.0, -5, 40},
        {149, 3, (10 - 5 + 40) / 3.0, -5, 40},
        {150, 2, 25, 10, 40},
        {249, 2, 25, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bin);
        EXPECT_EQ(b.n[c.bin], c.n);
        EXPECT_DOUBLE_EQ(b.average[c.bin], c.average);
        EXPECT_EQ(b.min[c.bin], c.min);
        EXPECT_EQ(b.max[c.bin], c.max);
    }
    EXPECT_EQ(b.overRange, 1);
    const CbvLimitBins none = cbvLimitBins({{5}, {2}});
    EXPECT_EQ(none.n[0], 0);
    EXPECT_EQ(none.min[0], 0);
    EXPECT_EQ(none.max[0], 0);
}

TEST(CorrelationSlopes, PeaksAboveTheLimitBecomeSegmentsThroughTheLineCentre) {
    CorrelationSlopesInput in;
    in.correlation.assign(20, 0.0);
    in.velocity.assign(20, 0.0);
    for (int i = 0; i < 20; ++i)
        in.time.push_back(i * 0.1);
    in.velocityScale = 0.5;
    in.lineLength = 20;
    in.rowInterval = 0.01;
    in.peakWindow = 4;
    in.coeflimit = 0.2;
    in.correlation[3] = 900, in.velocity[3] = 4;     // s = 2: across the peak window
    in.correlation[4] = 850;                         // blanked with the peak at 3
    in.correlation[7] = 700, in.velocity[7] = 0;     // no movement: level
    in.correlation[12] = 500, in.velocity[12] = 200; // s = 100: faster than the window shows
    in.correlation[15] = 150;                        // at or below the limit: the end
    in.correlation[18] = 140;
    const std::vector<SlopeSegment> got = correlationSlopes(in);
    ASSERT_EQ(got.size(), 3u);
    const SlopeSegment expected[] = {
        {0.3 - 0.02, (20 - 0.04 * 2) / 2, 0.3 + 0.02, (0.04 * 2 + 20) / 2},
        {0.7 - 0.1, 10, 0.7 + 0.1, 10},
        {1.2 - 0.1, 0, 1.2 + 0.1, 20},
    };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(got[k].x1, expected[k].x1);
        EXPECT_DOUBLE_EQ(got[k].y1, expected[k].y1);
        EXPECT_DOUBLE_EQ(got[k].x2, expected[k].x2);
        EXPECT_DOUBLE_EQ(got[k].y2, expected[k].y2);
    }
    // The slope of the first is its velocity.
    EXPECT_NEAR(SlopeVelocity(got[0]), 2.0, 1e-9);

    // Reversed flow gives the mirrored segments, falling across the line.
    CorrelationSlopesInput back = in;
    back.velocity[3] = -4, back.velocity[12] = -200;
    const std::vector<SlopeSegment> mirrored = correlationSlopes(back);
    ASSERT_EQ(mirrored.size(), 3u);
    for (size_t k : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(mirrored[k].x1, expected[k].x1);
        EXPECT_DOUBLE_EQ(mirrored[k].y1, expected[k].y2);
        EXPECT_DOUBLE_EQ(mirrored[k].x2, expected[k].x2);
        EXPECT_DOUBLE_EQ(mirrored[k].y2, expected[k].y1);
    }
    EXPECT_NEAR(SlopeVelocity(mirrored[0]), -2.0, 1e-9);

    // A window of 0 still takes each peak once.
    in.peakWindow = 0;
    in.correlation[4] = 0;
    EXPECT_EQ(correlationSlopes(in).size(), 3u);
    // Windows from a damaged file: a negative one still takes each peak once; one wider
    // than the scan blanks the whole ring round the first peak.
    in.peakWindow = -2;
    EXPECT_EQ(correlationSlopes(in).size(), 3u);
    in.peakWindow = INT32_MAX;
    const std::vector<SlopeSegment> wide = correlationSlopes(in);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NEAR(wide[0].x2 - wide[0].x1, 20 * 0.01, 1e-12);
    // The strongest peak at the first sample ends the search at once.
    in.correlation[0] = 990;
    EXPECT_TRUE(correlationSlopes(in).empty());
}

TEST_F(LineScanResults, TheLimitChartShowsEveryBinOfTheScan) {
    setRow(0, 10, 1000);
    setRow(1, 20, 400);
    setRow(2, -1, 800);
    doc.settings.showcbvvcoef = true;
    doc.PostProcess();
    auto* chart = dynamic_cast<ZliveChartDoc*>(context.cbvLimitChart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetTitle(), "average cbv vs correlation limit scan.zzl");
    std::vector<std::string> names;
    for (CObject* obj : chart->content.traces)
        names.push_back(static_cast<ZZTrace*>(obj)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"average cbv", "n", "min", "max"}));
    const ZZTrace* average = chart->content.TraceAt(0);
    const ZZTrace* n = chart->content.TraceAt(1);
    EXPECT_EQ(average->sampleInterval, 0.004);
    EXPECT_EQ(average->xUnits, "correlation limit");
    EXPECT_EQ(n->yGroup, ZlineScanBaseDoc::kCountGroup);
    EXPECT_EQ(n->data->getValue(0), 2.0);
    EXPECT_EQ(average->data->getValue(0), 15.0);
    EXPECT_EQ(n->data->getValue(249), 1.0); // the perfect row
    EXPECT_EQ(average->data->getValue(249), 10.0);

    // Off hides it and keeps it; the setting is written.
    CCmdUI state(ID_WINDOW_CBV_CORRELATION_LIMIT);
    ASSERT_TRUE(doc.OnCmdMsg(ID_WINDOW_CBV_CORRELATION_LIMIT, nullptr));
    EXPECT_FALSE(doc.settings.showcbvvcoef);
    EXPECT_NE(context.cbvLimitChart, nullptr);
    EXPECT_EQ(theProfile.GetInt("linescan", "showcbvvcoef", 1), 0);
    ASSERT_TRUE(doc.OnCmdMsg(ID_WINDOW_CBV_CORRELATION_LIMIT, &state));
    EXPECT_EQ(state.m_nCheck, 0);
}

TEST_F(LineScanResults, SwitchingTheLimitChartOffWhenItWasNeverOpenChangesOnlyTheSetting) {
    ASSERT_TRUE(doc.OnCmdMsg(ID_WINDOW_CBV_CORRELATION_LIMIT, nullptr));
    EXPECT_FALSE(doc.settings.showcbvvcoef);
    EXPECT_EQ(context.cbvLimitChart, nullptr);
    EXPECT_EQ(theProfile.GetInt("linescan", "showcbvvcoef", 1), 0);
}

TEST_F(LineScanResults, TheXYChartPlotsVelocityAgainstCorrelation) {
    setRow(0, 10, 900);
    setRow(1, 20, 100);
    ASSERT_TRUE(doc.OnCmdMsg(ID_WINDOW_CBV_CORRELATION, nullptr));
    EXPECT_TRUE(doc.settings.showcbvcorrel);
    EXPECT_EQ(theProfile.GetInt("linescan", "showcbvcorrel", 0), 1);
    auto* chart = dynamic_cast<xychartdoc*>(context.xyChart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetTitle(), "cbv vs correlation");
    ZZTrace* x = chart->content.TraceAt(0);
    ZZTrace* y = chart->content.TraceAt(1);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->xUnits, "correlation");
    EXPECT_EQ(x->data->getValue(0), 900.0);
    EXPECT_TRUE(y->showPoints);
    EXPECT_FALSE(y->hidden);
    EXPECT_EQ(y->data->getValue(1), 20.0);

    // A recalculation refreshes it.
    setRow(1, 33, 100);
    doc.traces.cbv->setUnits("mm/s");
    doc.UpdateCbvCorrelationChart();
    EXPECT_EQ(y->data->getValue(1), 33.0);
    EXPECT_EQ(y->yUnits, "mm/s");
    EXPECT_EQ(chart->GetTitle(), "cbv v correlation - scan.zzl");
    EXPECT_FALSE(chart->IsModified());
}

TEST_F(LineScanResults, CorrelationPeaksDrawSegmentsWhenAsked) {
    doc.settings.correl2velo = true;
    doc.settings.showcbvvcoef = false;
    doc.traces.scanTrace->setScale(0.5);
    doc.SetSampleInterval(0.1); // the velocity takes the scan's scale
    EXPECT_EQ(doc.traces.cbv->yScale, 0.5);
    doc.traces.cbv->setScale(0.25);
    doc.settings.correlpeakwindow = 4;
    doc.settings.coeflimit = 0.2;
    setRow(5, 8, 900); // s = 2 value units per second
    doc.selectedSegment = 3;
    doc.PostProcess();
    ASSERT_EQ(doc.segmentCount(), 1);
    EXPECT_EQ(doc.selectedSegment, -1);
    // The segments are drawn across the scan's line: 16 points of 0.5.
    const double H = 0.5 * 16, d = 0.1 * 4;
    {
        const SlopeSegment& s = doc.segments.at(0);
        EXPECT_DOUBLE_EQ(s.x1, 0.5 - d / 2);
        EXPECT_DOUBLE_EQ(s.y1, (H - d * 2) / 2);
        EXPECT_DOUBLE_EQ(s.y2, (H + d * 2) / 2);
        EXPECT_NEAR(SlopeVelocity(s), 2.0, 1e-9);
    }

    // Reversed flow falls across the line's centre.
    setRow(5, -8, 900);
    doc.PostProcess();
    ASSERT_EQ(doc.segmentCount(), 1);
    {
        const SlopeSegment& s = doc.segments.at(0);
        EXPECT_DOUBLE_EQ(s.x1, 0.5 - d / 2);
        EXPECT_DOUBLE_EQ(s.y1, (H + d * 2) / 2);
        EXPECT_DOUBLE_EQ(s.y2, (H - d * 2) / 2);
        EXPECT_NEAR(SlopeVelocity(s), -2.0, 1e-9);
    }
}

TEST_F(LineScanResults, TheSlopeTableHasARowPerSegmentAndTheirMean) {
    CCmdUI state(ID_LINESCAN_SLOPE_VELOCITIES);
    ASSERT_TRUE(doc.OnCmdMsg(ID_LINESCAN_SLOPE_VELOCITIES, &state));
    EXPECT_FALSE(state.m_bEnabled);
    ASSERT_TRUE(doc.EnsureSegmentTable());
    doc.segments.Append({0, 0, 2, 4});  // 2
    doc.segments.Append({1, 0, 1, 5});  // vertical: no velocity
    doc.segments.Append({3, 6, 5, 0});  // -3
    doc.segments.Append({4, 0, 8, 20}); // 5
    ASSERT_TRUE(doc.OnCmdMsg(ID_LINESCAN_SLOPE_VELOCITIES, &state));
    EXPECT_TRUE(state.m_bEnabled);
    ASSERT_TRUE(doc.OnCmdMsg(ID_LINESCAN_SLOPE_VELOCITIES, nullptr));
    ASSERT_NE(context.slopeVelocityResults, nullptr);
    const CResultDoc& table = *context.slopeVelocityResults;
    EXPECT_EQ(table.GetTitle(), "Linescan slope velocities");
    ASSERT_EQ(table.ColumnCount(), 8);
    ASSERT_EQ(table.RowCount(), 5);
    using Row = std::vector<std::string>;
    EXPECT_EQ(rowOf(table, 0), (Row{"scan.zzl", "scan", "1", "1.000", "2.000", "4.000", "2.000", "0.000"}));
    EXPECT_EQ(rowOf(table, 1), (Row{"scan.zzl", "scan", "2", "1.000", "0.000", "5.000", "", "0.000"}));
    EXPECT_EQ(rowOf(table, 2), (Row{"scan.zzl", "scan", "3", "4.000", "2.000", "-6.000", "-3.000", "0.000"}));
    EXPECT_EQ(rowOf(table, 4), (Row{"scan.zzl", "scan", "0", "0.000", "0.000", "0.000", "0.000", "1.333"}));

    // A second request adds to the same table.
    doc.DeleteAllSegments();
    doc.SendSlopeResults();
    ASSERT_EQ(table.RowCount(), 6);
    EXPECT_EQ(rowOf(table, 5).back(), ""); // no segments: no mean
}

TEST_F(LineScanResults, TheSummaryHasNoVelocityWithoutSegments) {
    CResultRecord record;
    record.m_values.assign(3, 9.0);
    doc.SlopeSummary(&record);
    ASSERT_EQ(record.m_values.size(), 20u);
    EXPECT_TRUE(std::isnan(record.m_values[2]));
    EXPECT_EQ(record.m_values[5], 0.0);
    EXPECT_EQ(FormatResultValue(record.m_values[2], 7, 3), "");

    ASSERT_TRUE(doc.EnsureSegmentTable());
    doc.segments.Append({0, 0, 2, 4});  // 2
    doc.segments.Append({2, 1, 6, 13}); // 3
    doc.SlopeSummary(&record);
    EXPECT_EQ(record.m_values[2], 2.5);
    EXPECT_EQ(record.m_values[5], 2.0);
    EXPECT_EQ(record.m_values[7], 0.0);
    EXPECT_EQ(record.m_values[0], 2.0); // the last segment's number and centre
    EXPECT_EQ(record.m_values[1], 4.0);
    EXPECT_EQ(record.m_text1, "scan.zzl");
    EXPECT_EQ(record.m_text2, "scan");
}

TEST_F(LineScanResults, DeletingSegments) {
    ASSERT_TRUE(doc.EnsureSegmentTable());
    doc.segments.Append({0, 0, 1, 1});
    doc.segments.Append({2, 0, 3, 1});
    doc.segments.Append({4, 0, 5, 1});
    doc.SetModifiedFlag(false);
    doc.selectedSegment = 0;
    doc.DeleteSelectedSegment();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.segmentCount(), 2);
    doc.DeleteSelectedSegment(); // the one that moved into its place
    ASSERT_EQ(doc.segmentCount(), 1);
    EXPECT_EQ(doc.segments.at(0).x1, 4.0);
    doc.selectedSegment = 5;
    doc.DeleteSelectedSegment();
    EXPECT_EQ(doc.segmentCount(), 1);
    ASSERT_TRUE(doc.OnCmdMsg(ID_EDIT_DELETE_ALL_SLOPES, nullptr));
    EXPECT_EQ(doc.segmentCount(), 0);
    EXPECT_EQ(doc.selectedSegment, -1);
}

// ---------------------------------------------------------------------------
// Whether the velocity is one the method resolves

namespace {

// A ring of rows rows at 25 rows a second: cbv holds velocities (points/s), the
// correllogram beside it (width 21, shift 0 in column 10) each row's correlation.
struct VerdictScan {
    static constexpr double dt = 0.04;
    ZZTrace cbv{8, 40};
    C2DTrace cg{12, 40, 21};
    VerdictScan() {
        cbv.data->fill(-1.0);
        cbv.sampleInterval = dt;
    }
    // Row i accepted with the velocity of shift points between rows gap apart, its
    // correlation topping there.
    void accept(uint32_t i, double shift, uint16_t top = 900) {
        cbv.data->set(i, shift / dt);
        correlate(i, shift, top);
    }
    // A correlation falling off either side of its top at shift.
    void correlate(uint32_t i, double shift, double top) {
        cg.rowValues->set(i, 10.0 / dt);
        auto* row = static_cast<uint16_t*>(cg.data->getAddress(i));
        for (int32_t k = 0; k < 21; ++k)
            row[k] = uint16_t(std::max(0.0, top - 120 * std::fabs(k - 10 - shift)));
    }
    VelocityResolution oneLine() const { return oneLineResolution(cbv, &cg, 0, 0, dt, onePass(1, 0.2)); }
};

} // namespace

TEST(VelocityResolution, OneLineResolvesAShiftOfAboutTwoPointsOrMore) {
    VerdictScan s;
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, 2.0 + 0.1 * (i % 3));
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::velocity);
    // Most rows at a shift of a point or less: the gap that makes it two points.
    for (uint32_t i = 0; i < 20; ++i)
        s.accept(i, 0.5);
    const VelocityResolution r = s.oneLine();
    EXPECT_EQ(r.verdict, VelocityVerdict::belowResolution);
    EXPECT_EQ(r.setting, ResolvingSetting::gap);
    EXPECT_EQ(r.value, 4);
    EXPECT_EQ(resolutionText(r), "below resolution: gap 4 would resolve it");
}

// Rows whose correlation tops at shift(i), smoothed over the rows as the document
// smooths them (filter 4), each row's velocity read from its smoothed correlation.
void smoothedRows(VerdictScan& s, const std::function<double(uint32_t)>& shift) {
    for (uint32_t i = 0; i < 40; ++i) {
        s.correlate(i, shift(i), 900);
        auto* row = static_cast<uint16_t*>(s.cg.data->getAddress(i));
        if (i > 0)
            linescan::smoothCorrelogramRow(
                std::span<const uint16_t>(static_cast<const uint16_t*>(s.cg.data->getAddress(i - 1)), 21),
                std::span<uint16_t>(row, 21), 4);
        const std::span<const uint16_t> values(row, 21);
        const linescan::CorrelationPeak peak = linescan::correlationPeak(values, 10, false, 200.0);
        s.cbv.data->set(i, linescan::PeakShift(values, 10, peak) / s.dt);
    }
}

TEST(VelocityResolution, RowSmoothingThatMovesABeatingMeanIsBelowResolution) {
    VerdictScan steady;
    smoothedRows(steady, [](uint32_t i) { return 4.0 + 0.3 * ((i * 7) % 5) / 4.0; });
    EXPECT_EQ(oneLineResolution(steady.cbv, &steady.cg, 0, 0, VerdictScan::dt, onePass(1, 0.2, 4)).verdict,
              VelocityVerdict::velocity);
    // A beat of twenty rows, quick and long, slow and short: the smoothed rows linger in
    // the quick phase and their mean comes out high.
    VerdictScan beating;
    smoothedRows(beating, [](uint32_t i) {
        const double w = 2 * 3.14159265358979 * i / 20.0;
        return 4.0 + 2.0 * std::sin(w) + 1.0 * std::sin(2 * w + 1);
    });
    const VelocityResolution r =
        oneLineResolution(beating.cbv, &beating.cg, 0, 0, VerdictScan::dt, onePass(1, 0.2, 4));
    EXPECT_EQ(resolutionText(r), "below resolution: filter 1 would resolve it");
    // Without the smoothing there is nothing to undo.
    EXPECT_EQ(oneLineResolution(beating.cbv, &beating.cg, 0, 0, VerdictScan::dt, onePass(1, 0.2, 1)).verdict,
              VelocityVerdict::velocity);
}

TEST(VelocityResolution, RowsToppingAtNoShiftMakeAOneLineVelocityUnresolvedWhateverPeakTheyTook) {
    // Slow cells: the correlation of every row tops next to shift 0, a third of a point
    // on; with shift 0 no peak the rows took stray peaks far off, which agree on nothing.
    VerdictScan s;
    const auto strayPeaks = [&] {
        for (uint32_t i = 0; i < 40; ++i)
            s.cbv.data->set(i, (i % 2 ? 1 : -1) * (4.0 + i) / s.dt);
    };
    strayPeaks();
    for (uint32_t i = 0; i < 40; ++i)
        s.correlate(i, 0.3, 950);
    const VelocityResolution r = s.oneLine();
    EXPECT_EQ(r.verdict, VelocityVerdict::belowResolution);
    EXPECT_GE(r.value, 2);
    // A still vessel under a flickering lamp: its skin correlates as strongly, topping at
    // none, a little either side of it row by row. Nothing moved.
    for (uint32_t i = 0; i < 40; ++i)
        s.correlate(i, 0.1 * double(int32_t(i * 7 % 5) - 2), 950);
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::none);
    // Leaning one way as little, the rows moved.
    for (uint32_t i = 0; i < 40; ++i)
        s.correlate(i, 0.3 + 0.1 * double(int32_t(i * 7 % 5) - 2), 950);
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::belowResolution);
    // Without the correllogram the accepted rows alone disagree: no velocity.
    EXPECT_EQ(oneLineResolution(s.cbv, nullptr, 0, 0, s.dt, onePass(1, 0.2)).verdict, VelocityVerdict::none);
    // A still vessel's noise tops nowhere above the limit: none.
    for (uint32_t i = 0; i < 40; ++i) {
        s.cbv.data->set(i, -1.0);
        s.correlate(i, 0, 150);
    }
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::none);
}

TEST(VelocityResolution, FewOrDisagreeingOneLineRowsAreNoVelocity) {
    VerdictScan s;
    s.accept(3, 3.0); // one row in forty: under 5 %
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::none);
    // Rows that took stray peaks either way.
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, (i % 2 ? 1.0 : -1.0) * (4.0 + 3.0 * (i % 7)));
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::none);
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, 6.0 + 2.0 * std::sin(i)); // a beating flow agrees well enough
    EXPECT_EQ(s.oneLine().verdict, VelocityVerdict::velocity);
}

TEST(VelocityResolution, TwoLinesFromTheRowsTheRunCounted) {
    ZZTrace cbv(8, 100);
    cbv.data->fill(-1.0);
    for (uint32_t i = 0; i < 30; ++i)
        cbv.data->set(i, 50.0 + i % 3);
    struct Case {
        TwoLineTally tally;
        VelocityVerdict verdict;
        std::string text;
    } cases[] = {
        {{100, 30, 5, 5}, VelocityVerdict::velocity, ""},
        {{100, 5, 60, 0}, VelocityVerdict::belowResolution, "below resolution: one line would resolve it"},
        {{100, 5, 0, 60}, VelocityVerdict::belowResolution, "below resolution: 20 points would resolve it"},
        {{100, 30, 0, 40}, VelocityVerdict::belowResolution, "below resolution: 20 points would resolve it"},
        {{100, 5, 2, 1}, VelocityVerdict::none, ""},
        {{0, 0, 0, 0}, VelocityVerdict::none, ""},
    };
    for (const Case& c : cases) {
        const VelocityResolution r = twoLineResolution(c.tally, 10, cbv, 0, 0);
        EXPECT_EQ(r.verdict, c.verdict)
            << c.tally.measured << " " << c.tally.tooFast << " " << c.tally.tooSlow;
        EXPECT_EQ(resolutionText(r), c.text);
    }
}

// Two lines recorded over 400 samples: cells pass line 1 as bumps of grey at random
// times and reach line 2 `transit` samples later, both lines under the same flickering
// lamp and their own noise. transit 0: a still vessel, each line its own still cells.
struct TwoLineRecording {
    ZZTrace line1{8, 400}, line2{8, 400}, cbv{8, 400};
    // swing: the transit beats by this much either way over 25 samples.
    explicit TwoLineRecording(int transit, double swing = 0.0) {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> at(-60.0, 460.0), unit(-1.0, 1.0);
        std::vector<double> cells(120);
        for (double& c : cells)
            c = at(gen);
        const auto passing = [&](double t) {
            double v = 0.0;
            for (double c : cells)
                v += 40.0 * std::exp(-0.5 * (t - c) * (t - c) / 4.0);
            return v;
        };
        for (uint32_t i = 0; i < 400; ++i) {
            // A still vessel's cells stand: each line sees its own constant grey.
            const double lamp = 3.0 * std::sin(i / 9.0);
            line1.data->set(i, 100.0 + lamp + (transit > 0 ? passing(i) : 0.0) + unit(gen));
            const double now = transit + swing * std::sin(2 * 3.14159265358979 * i / 25.0);
            line2.data->set(i, 100.0 + lamp + (transit > 0 ? passing(double(i) - now) : 0.0) + unit(gen));
        }
        cbv.data->fill(linescan::kRejectedVelocity);
    }
    TwoLineLines lines() const { return {&line1, &line2, 0.2}; }
};

TEST(VelocityResolution, TwoLinesNameTheWindowThatHoldsALongTransit) {
    // Thirty samples from line to line: ten points never see it.
    const TwoLineRecording slow(30);
    const TwoLineTally run = twoLineTrial(slow.line1, slow.line2, 10, 0.2, 0, 0).tally;
    EXPECT_EQ(twoLineResolution(run, 10, slow.cbv, 0, 0).verdict, VelocityVerdict::none);
    const VelocityResolution r = twoLineResolution(run, 10, slow.cbv, 0, 0, slow.lines());
    ASSERT_EQ(r.verdict, VelocityVerdict::belowResolution);
    ASSERT_EQ(r.setting, ResolvingSetting::points);
    EXPECT_GT(r.value, 30);
    // And the window named measures the transit.
    TwoLineTrial named = twoLineTrial(slow.line1, slow.line2, r.value, 0.2, 0, 0);
    ASSERT_FALSE(named.speeds.empty());
    std::nth_element(named.speeds.begin(), named.speeds.begin() + std::ptrdiff_t(named.speeds.size() / 2),
                     named.speeds.end());
    EXPECT_NEAR(1.0 / named.speeds[named.speeds.size() / 2], 30.0, 0.6);

    // Still cells under the same lamp: no window finds a transit.
    const TwoLineRecording still(0);
    const TwoLineTally none = twoLineTrial(still.line1, still.line2, 10, 0.2, 0, 0).tally;
    EXPECT_EQ(twoLineResolution(none, 10, still.cbv, 0, 0, still.lines()).verdict, VelocityVerdict::none);
}

TEST(VelocityResolution, TwoLinesDoNotTakeATransitThatChangesWithinTheWindow) {
    // Twelve samples from line to line, steady: sixty points measure it.
    const TwoLineRecording steady(12);
    const TwoLineTally held = twoLineTrial(steady.line1, steady.line2, 60, 0.2, 0, 0).tally;
    EXPECT_LT(2 * held.wandering, held.measured);
    EXPECT_EQ(twoLineResolution(held, 60, steady.cbv, 0, 0).verdict, VelocityVerdict::velocity);
    // The same mean transit beating by six samples either way: the window of sixty spans
    // beats and its peak sits where the transit stayed longest.
    const TwoLineRecording beating(12, 6.0);
    const TwoLineTally beats = twoLineTrial(beating.line1, beating.line2, 60, 0.2, 0, 0).tally;
    EXPECT_GT(beats.measured, 0);
    EXPECT_GE(2 * beats.wandering, beats.measured);
    EXPECT_EQ(resolutionText(twoLineResolution(beats, 60, beating.cbv, 0, 0)),
              "below resolution: one line would resolve it");
}

TEST(VelocityResolution, HoughSegmentsAgreeOrTheFlowChangedUnderThem) {
    const double dt = 0.04, thetaMin = HoughThetaMin(dt, 50.0);
    EXPECT_EQ(houghSegmentsResolution({100.0, 102.0, 98.5, 101.0}, 1.0, dt, thetaMin, 200).verdict,
              VelocityVerdict::velocity);
    // Straight pieces of a beating flow's bent streaks.
    const VelocityResolution beat =
        houghSegmentsResolution({80.0, 121.0, 100.0, 95.0}, 1.0, dt, thetaMin, 200);
    EXPECT_EQ(resolutionText(beat), "below resolution: one line would resolve it");
    EXPECT_EQ(houghSegmentsResolution({}, 0.0, dt, thetaMin, 200).verdict, VelocityVerdict::none);
}

TEST(VelocityResolution, HoughStandsOnSegmentsEnoughToRepresentTheScan) {
    const double dt = 0.04, thetaMin = HoughThetaMin(dt, 50.0);
    const std::vector<double> agreeing = {100.0, 102.0, 98.5, 101.0};
    struct Case {
        const char* what;
        std::vector<double> velocities;
        double coverage;
        VelocityVerdict verdict;
    } cases[] = {
        {"four agreeing over most of the scan", agreeing, 0.8, VelocityVerdict::velocity},
        {"a single streak of a beating flow", {91.0}, 0.4, VelocityVerdict::belowResolution},
        {"two agreeing", {100.0, 101.0}, 0.9, VelocityVerdict::belowResolution},
        {"four agreeing at one end of the scan", agreeing, 0.2, VelocityVerdict::belowResolution},
        // Within kHoughAgree each, but their mean known to 2 % only.
        {"agreeing loosely", {100.0, 106.0, 95.0, 104.0, 95.5}, 0.8, VelocityVerdict::belowResolution},
        {"many agreeing loosely", {}, 0.8, VelocityVerdict::velocity},
    };
    // Six times as many: their mean is known to under 1 %.
    for (int i = 0; i < 6; ++i)
        cases[5].velocities.insert(cases[5].velocities.end(), cases[4].velocities.begin(),
                                   cases[4].velocities.end());
    for (const Case& c : cases) {
        const VelocityResolution r = houghSegmentsResolution(c.velocities, c.coverage, dt, thetaMin, 200);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        if (r.verdict == VelocityVerdict::belowResolution)
            EXPECT_EQ(r.setting, ResolvingSetting::oneLine) << c.what;
    }
}

TEST(VelocityResolution, SlopeCoverageIsTheShareOfTheFilledTimeTheSegmentsSpan) {
    // Overlapping spans count once, a reversed flow's segment runs backwards, spans
    // beyond the scan are cut to it.
    const std::vector<SlopeSegment> s = {
        {1.0, 0, 3.0, 10}, {2.0, 0, 4.0, 10}, {7.0, 10, 6.0, 0}, {9.5, 0, 12, 10}};
    EXPECT_DOUBLE_EQ(slopeCoverage(s, 10.0, 10.0), 0.45);
    // Over a run that filled half the ring.
    EXPECT_DOUBLE_EQ(slopeCoverage(s, 10.0, 5.0), 0.9);
    EXPECT_DOUBLE_EQ(slopeCoverage(s, 10.0, 1.0), 1.0);
    EXPECT_EQ(slopeCoverage({}, 10.0, 10.0), 0.0);
    EXPECT_EQ(slopeCoverage(s, 0.0, 0.0), 0.0);
}

TEST(VelocityResolution, HoughLooksBelowItsMinimumForSlowStreaks) {
    const double dt = 0.04;
    // Streaks of 20 points/s, found once the minimum lets them in.
    const auto slow = [](double m) {
        return m < 20.0 ? std::vector<double>{20.2, 19.8, 20.1} : std::vector<double>{};
    };
    const VelocityResolution r = slowHoughResolution(50.0, dt, 200, slow);
    ASSERT_EQ(r.verdict, VelocityVerdict::belowResolution);
    EXPECT_EQ(r.setting, ResolvingSetting::houghmin);
    EXPECT_GE(r.value, 1);
    EXPECT_LT(r.value, 20);
    // A still scan draws no streak at any minimum.
    EXPECT_EQ(slowHoughResolution(50.0, dt, 200, [](double) { return std::vector<double>{}; }).verdict,
              VelocityVerdict::none);
    // Streaks no slower than the minimum, or disagreeing ones, are no slow cells.
    EXPECT_EQ(slowHoughResolution(50.0, dt, 200, [](double) { return std::vector<double>{60.0}; }).verdict,
              VelocityVerdict::none);
    const auto disagreeing = [](double) { return std::vector<double>{10.0, 20.0, 15.0}; };
    EXPECT_EQ(slowHoughResolution(50.0, dt, 200, disagreeing).verdict, VelocityVerdict::none);
    // Two slow streaks at any minimum are too few to name one.
    const auto two = [](double m) {
        return m < 20.0 ? std::vector<double>{20.2, 19.8} : std::vector<double>{};
    };
    EXPECT_EQ(slowHoughResolution(50.0, dt, 200, two).verdict, VelocityVerdict::none);
}

TEST(VelocityResolution, AScanWithoutStreaksFollowsTheGapsItsRowsNameUntilOneMeasures) {
    // Gap 1 tops next to no shift and names gap 5, which measures.
    std::vector<int32_t> tried;
    const auto slow = [&](int32_t g) -> VelocityResolution {
        tried.push_back(g);
        if (g < 5) return {VelocityVerdict::belowResolution, ResolvingSetting::gap, 5};
        return {};
    };
    const VelocityResolution r = movingScanResolution(1, slow);
    EXPECT_EQ(tried, (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(resolutionText(r), "below resolution: one line with gap 5 would resolve it");
    EXPECT_EQ(resolutionOf([&] {
                  CResultRecord record;
                  addResolution(r, record);
                  return record;
              }())
                  .value,
              5);
    // A still scan measures at no gap; a verdict that names no longer gap ends the search.
    const auto none = [](int32_t) { return VelocityResolution{VelocityVerdict::none}; };
    EXPECT_EQ(movingScanResolution(1, none).verdict, VelocityVerdict::none);
    const auto same = [](int32_t g) {
        return VelocityResolution{VelocityVerdict::belowResolution, ResolvingSetting::gap, g};
    };
    EXPECT_EQ(movingScanResolution(3, same).verdict, VelocityVerdict::none);
    // Ever longer gaps stop at the longest the settings take.
    tried.clear();
    const auto longer = [&](int32_t g) {
        tried.push_back(g);
        return VelocityResolution{VelocityVerdict::belowResolution, ResolvingSetting::gap, 3 * g};
    };
    EXPECT_EQ(movingScanResolution(1, longer).verdict, VelocityVerdict::none);
    EXPECT_EQ(tried.back(), kMaxGap);
    // A beating flow's rows move, though only filter 1 would measure them.
    const auto beating = [](int32_t) {
        return VelocityResolution{VelocityVerdict::belowResolution, ResolvingSetting::filter, 1};
    };
    EXPECT_EQ(resolutionText(movingScanResolution(2, beating)),
              "below resolution: one line with gap 2 would resolve it");
}

TEST(VelocityResolution, AOneLineTrialTellsSlowCellsFromStillOnesAndLeavesTheScan) {
    // Cells at half a point a row over 400 rows of 100 points, 25 rows a second.
    const double dt = 0.04;
    for (const double speed : {0.5, -0.5, 0.0}) {
        SCOPED_TRACE(speed);
        OneLineScan d(400, 100, dt);
        d.fill(makeScan(400, 100, speed, 91));
        d.scan->head = 7;
        const std::vector<uint16_t> before(static_cast<const uint16_t*>(d.scan->data->getAddress(0)),
                                           static_cast<const uint16_t*>(d.scan->data->getAddress(0)) + 100);
        const VelocityResolution slow = oneLineTrial(*d.scan, d.p, 1, dt);
        EXPECT_EQ(d.scan->head, 7u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(),
                               static_cast<const uint16_t*>(d.scan->data->getAddress(0))));
        if (speed == 0.0) {
            for (int32_t gap : {1, 4, 16})
                EXPECT_EQ(oneLineTrial(*d.scan, d.p, gap, dt).verdict, VelocityVerdict::none) << gap;
            EXPECT_EQ(
                movingScanResolution(1, [&](int32_t g) { return oneLineTrial(*d.scan, d.p, g, dt); }).verdict,
                VelocityVerdict::none);
            continue;
        }
        // Half a point between neighbouring rows is below the gap's resolution; four
        // rows apart the cells have moved two points.
        ASSERT_EQ(slow.verdict, VelocityVerdict::belowResolution);
        EXPECT_EQ(slow.setting, ResolvingSetting::gap);
        EXPECT_GE(slow.value, 4);
        EXPECT_EQ(oneLineTrial(*d.scan, d.p, 4, dt).verdict, VelocityVerdict::velocity);
        const VelocityResolution r =
            movingScanResolution(1, [&](int32_t g) { return oneLineTrial(*d.scan, d.p, g, dt); });
        EXPECT_EQ(r.setting, ResolvingSetting::oneLine);
        EXPECT_EQ(r.value, slow.value);
    }
}

// The trial reads the scan as the document holds it: a live ring from wherever its head
// stands (a playback into a ring of one row a frame ends with the head on its last row, left
// empty), a band that is no ring from its first row whatever head a pass left it.
TEST(VelocityResolution, AOneLineTrialReadsEveryRowWhereverTheHeadStands) {
    constexpr int32_t kRows = 48, kPoints = 100;
    const double dt = 1 / 30.0;
    const SpaceTimeScan sc = makeScan(kRows, kPoints, 3.0, 17);
    const struct {
        bool ring;
        uint32_t head;
        bool emptyAtHead;
    } cases[] = {{true, 0, false}, {true, 20, false}, {true, kRows - 1, true}, {false, kRows - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ring ? "ring" : "no ring") << ", head " << c.head);
        OneLineScan d(kRows, kPoints, dt);
        d.scan->wrap = c.ring ? 1 : 0;
        std::vector<double> row(kPoints);
        for (int32_t j = 0; j < kRows; ++j) {
            for (int32_t x = 0; x < kPoints; ++x)
                row[size_t(x)] = sc.at(j, x);
            // In ring order from the head, the oldest row first.
            d.put(c.ring ? int32_t((c.head + uint32_t(j)) % kRows) : j, row);
        }
        if (c.emptyAtHead) d.scan->rowValues->set(c.head, 0.0);
        d.scan->head = c.head;
        const VelocityResolution r = oneLineTrial(*d.scan, d.p, 1, dt);
        EXPECT_EQ(r.verdict, VelocityVerdict::velocity) << "verdict " << int(r.verdict);
        EXPECT_EQ(d.scan->head, c.head) << "the scan is left as it was";
    }
}

TEST(VelocityResolution, HoughColumnsAreCoarseForFastStreaks) {
    const double dt = 0.04, thetaMin = HoughThetaMin(dt, 50.0);
    // 5 points a row across 400: a column is under 1 % of the velocity.
    EXPECT_EQ(houghResolution(5 / dt, dt, thetaMin, 400).verdict, VelocityVerdict::velocity);
    // 10 points a row: about 1.8 %; a minimum velocity near 200 points/s makes the columns
    // half a per cent.
    const VelocityResolution r = houghResolution(-10 / dt, dt, thetaMin, 400);
    EXPECT_EQ(r.verdict, VelocityVerdict::belowResolution);
    EXPECT_EQ(r.setting, ResolvingSetting::houghmin);
    EXPECT_GT(r.value, 180);
    EXPECT_LT(r.value, 250);
    const double sc = std::sin(std::atan(0.1)) * std::cos(std::atan(0.1));
    EXPECT_LE(HoughAngleStep(HoughThetaMin(dt, r.value)), 0.005 * sc);
    // And with it the velocity stands.
    EXPECT_EQ(houghResolution(-10 / dt, dt, HoughThetaMin(dt, r.value), 400).verdict,
              VelocityVerdict::velocity);
    // Across a line of 200 points that streak lasts 20 rows, timed too coarsely at its
    // ends for any column: the one-line method.
    EXPECT_EQ(resolutionText(houghResolution(-10 / dt, dt, HoughThetaMin(dt, r.value), 200)),
              "below resolution: one line would resolve it");
    // 7 points a row across 160 (23 rows), columns 1.3 % apart: read between them, resolved.
    EXPECT_EQ(houghResolution(7 / dt, dt, thetaMin, 160).verdict, VelocityVerdict::velocity);
    // Without a value (no segment): none.
    EXPECT_EQ(houghResolution(kNoValue, dt, thetaMin, 400).verdict, VelocityVerdict::none);
}

TEST(VelocityResolution, TheRecordCarriesTheVerdictAfterTheCorrelation) {
    CResultRecord record;
    record.m_values.assign(8, 0.0);
    const VelocityResolution r{VelocityVerdict::belowResolution, ResolvingSetting::gap, 6};
    addResolution(r, record);
    ASSERT_EQ(record.m_values.size(), 11u);
    EXPECT_EQ(record.m_values[kVerdictValue], 2.0);
    const VelocityResolution back = resolutionOf(record);
    EXPECT_EQ(back.verdict, r.verdict);
    EXPECT_EQ(back.setting, r.setting);
    EXPECT_EQ(back.value, 6);
    // A record without them (the slope segments' summary) holds a velocity.
    CResultRecord plain;
    plain.m_values.assign(8, 1.0);
    EXPECT_EQ(resolutionOf(plain).verdict, VelocityVerdict::velocity);
    EXPECT_EQ(resolutionText({VelocityVerdict::none}), "");
}

TEST(FlowPattern, RowsWhoseCellsStoodAreAStopNotSlowCells) {
    // Cells 3 points a row, standing over rows 10 .. 19; row 30 alone tops at none too.
    VerdictScan s;
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, 3.0);
    for (uint32_t i : {10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 30u}) {
        s.cbv.data->set(i, -1.0);
        // Topping at none, leaning a little as the stopped cells' rows may.
        s.correlate(i, 0.05, 950);
    }
    const StillSpells one = oneLineStillSpells(&s.cg, 0, 0, onePass(1, 0.2));
    EXPECT_EQ(one.spells, 1);
    EXPECT_EQ(one.stillRows, 10.0);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(one.stood[i], i >= 10 && i <= 19 ? 1 : 0) << i;
    // At gap 3 the two rows either side of the spell straddle the stop's start or end,
    // and the stop lasted two rows more than the spell.
    const StillSpells three = oneLineStillSpells(&s.cg, 0, 0, onePass(3, 0.2));
    EXPECT_EQ(three.stillRows, 12.0);
    for (uint32_t i : {8u, 9u, 20u, 21u})
        EXPECT_EQ(three.stood[i], 2) << i;
    EXPECT_EQ(three.stood[7], 0);
    EXPECT_EQ(three.stood[22], 0);
    // The moving rows' velocity, and the stop beside it; the still rows, leaning as they
    // do, are no slow cells.
    const VelocityResolution r = s.oneLine();
    EXPECT_EQ(r.verdict, VelocityVerdict::velocity);
    EXPECT_EQ(r.pattern.stops, 1);
    EXPECT_NEAR(r.pattern.stillSeconds, 10 * VerdictScan::dt, 1e-12);
    EXPECT_EQ(velocityNote(r, "mm/s"), "flow stopped once, 0.4 s");
    // At gap 3 the rows straddling the stop read slower: the velocity leaves them out.
    for (uint32_t i : {8u, 9u, 20u, 21u})
        s.accept(i, 1.5);
    CResultRecord record;
    fillVelocityRecord(s.cbv, nullptr, 0, 0, 0.2, record,
                       oneLineStillSpells(&s.cg, 0, 0, onePass(3, 0.2)).stood);
    EXPECT_DOUBLE_EQ(record.m_values[2], 3.0 / VerdictScan::dt);
    // A range that leaves the stop out has none.
    EXPECT_EQ(oneLineStillSpells(&s.cg, 20, 0, onePass(1, 0.2)).spells, 0);
    EXPECT_EQ(oneLineStillSpells(nullptr, 0, 0, onePass(1, 0.2)).spells, 0);
}

TEST(FlowPattern, ARowInsideAStopThatDidNotMoveSplitsItNot) {
    // Cells 3 points a row, standing over rows 10 .. 24, except that row 14 fell below the
    // limit and rows 19 and 20 topped a little off none: still one stop of 15 rows.
    VerdictScan s;
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, 3.0);
    for (uint32_t i = 10; i < 25; ++i) {
        s.cbv.data->set(i, -1.0);
        s.correlate(i, 0.05, i == 14 ? 150 : 950);
    }
    s.correlate(19, 0.3, 950);
    s.correlate(20, -0.3, 950);
    const StillSpells one = oneLineStillSpells(&s.cg, 0, 0, onePass(1, 0.2));
    EXPECT_EQ(one.spells, 1);
    EXPECT_EQ(one.stillRows, 15.0);
    // Cells that moved between two stops keep them apart, however briefly.
    s.accept(14, 3.0);
    EXPECT_EQ(oneLineStillSpells(&s.cg, 0, 0, onePass(1, 0.2)).spells, 2);
    // So do kMinStillRows rows that did not stand.
    s.correlate(14, 0.05, 950);
    for (uint32_t i : {17u, 18u})
        s.correlate(i, 0.05, 150);
    EXPECT_EQ(oneLineStillSpells(&s.cg, 0, 0, onePass(1, 0.2)).spells, 2);
}

TEST(FlowPattern, RowsThatRunOneWayThenTheOtherReverse) {
    const auto rows = [](std::initializer_list<std::pair<int, double>> runs) {
        std::vector<double> v;
        for (const auto& [n, x] : runs)
            v.insert(v.end(), size_t(n), x);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<double> velocities;
        bool reverses;
    } cases[] = {
        {"half one way, half back", rows({{20, 90.0}, {20, -90.0}}), true},
        {"back first", rows({{10, -50.0}, {30, 60.0}}), true},
        {"one way only", rows({{40, 90.0}}), false},
        {"two rows back of forty", rows({{19, 90.0}, {2, -90.0}, {19, 90.0}}), false},
        {"turning every other row", {90, -90, 90, -90, 90, -90, 90, -90, 90, -90, 90, -90}, false},
        {"back rows that agree on nothing",
         rows({{20, 90.0}, {5, -10.0}, {5, -300.0}, {5, -40.0}, {5, -900.0}}), false},
    };
    for (const Case& c : cases) {
        FlowPattern p;
        EXPECT_EQ(flowReverses(c.velocities, 2.0, 0.0, kOneLineWayRows, &p), c.reverses) << c.what;
    }
    FlowPattern p;
    ASSERT_TRUE(flowReverses(rows({{10, -50.0}, {30, 60.0}}), 2.0, 1.0, kOneLineWayRows, &p));
    EXPECT_DOUBLE_EQ(p.forward, 121.0);
    EXPECT_DOUBLE_EQ(p.backward, -99.0);
    EXPECT_DOUBLE_EQ(p.forwardShare, 75.0);
    EXPECT_DOUBLE_EQ(p.backwardShare, 25.0);

    // One line: the rows' mean would say little; each way's velocity does.
    VerdictScan s;
    for (uint32_t i = 0; i < 40; ++i)
        s.accept(i, i < 24 ? 3.0 : -3.0);
    const VelocityResolution r = s.oneLine();
    EXPECT_EQ(r.verdict, VelocityVerdict::reverses);
    EXPECT_EQ(velocityNote(r, "px/s"), "flow reverses: 75.0 px/s 60 % of the time, -75.0 px/s 40 %");
    // Hough: streaks one way, then the other, in time order.
    const VelocityResolution h =
        houghSegmentsResolution({40.0, 41.0, 40.5, 39.5, -40.0, -40.5, -39.0}, 1.0, 0.04, 0.0, 200, 0.5);
    EXPECT_EQ(h.verdict, VelocityVerdict::reverses);
    EXPECT_NEAR(h.pattern.forward, 20.125, 1e-9);
    EXPECT_NEAR(h.pattern.backward, -19.916666666666668, 1e-9);
}

TEST(FlowPattern, TheRecordCarriesHowTheFlowWent) {
    CResultRecord record;
    record.m_values.assign(8, 0.0);
    VelocityResolution r{VelocityVerdict::reverses};
    r.pattern = {2, 3.5, 90.0, 55.0, -80.0, 45.0};
    addResolution(r, record);
    ASSERT_EQ(record.m_values.size(), size_t(kBackwardShareValue + 1));
    EXPECT_EQ(record.m_values[kVerdictValue], 3.0);
    EXPECT_EQ(record.m_values[kStopsValue], 2.0);
    const VelocityResolution back = resolutionOf(record);
    EXPECT_EQ(back.verdict, VelocityVerdict::reverses);
    EXPECT_EQ(back.pattern.stops, 2);
    EXPECT_EQ(back.pattern.stillSeconds, 3.5);
    EXPECT_EQ(back.pattern.backward, -80.0);
    EXPECT_EQ(back.pattern.backwardShare, 45.0);
    EXPECT_EQ(
        velocityNote(back, "mm/s"),
        "flow reverses: 90.0 mm/s 55 % of the time, -80.0 mm/s 45 %; flow stopped 2 times, 3.5 s in all");
    // A flow that went one way without stopping adds nothing: the record keeps its length.
    CResultRecord plain;
    plain.m_values.assign(8, 0.0);
    addResolution({VelocityVerdict::velocity}, plain);
    EXPECT_EQ(plain.m_values.size(), 11u);
    EXPECT_EQ(velocityNote(resolutionOf(plain), "mm/s"), "");
    EXPECT_EQ(velocityNote({VelocityVerdict::belowResolution, ResolvingSetting::gap, 4}, "mm/s"),
              "below resolution: gap 4 would resolve it");
}
