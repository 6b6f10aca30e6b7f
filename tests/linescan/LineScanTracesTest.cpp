// The line-scan document's traces and settings: a band made the scan source keeps its
// samples, the traces advance together every sampleperiod fields, a trace deleted from
// the chart leaves no pointer behind, and the settings are read as the file keeps them.

#include <gtest/gtest.h>

#include "platform/framework/CmdTarget.h"
#include "platform/profile/ProfileIni.h"
#include "shell/res/commands.h"
#include "signal/LineScanCorrelation.h"
#include "support/InContext.h"
#include "support/LineScanTestSupport.h"

namespace {

class LineScanTraceSet : public ChartFixture {};

} // namespace

// Rows that hold whole lines are kept as they are; rows with a remainder are cut to the
// whole lines they hold, sample for sample; a line wider than the rows is refused.
TEST_F(LineScanTraceSet, ABandBecomesTheScanSourceKeepingItsSamples) {
    struct Case {
        uint16_t width;
        int lineWidth;
        uint32_t bandWidth; // afterwards; 0: refused
        uint32_t points;
    };
    const Case cases[] = {
        {100, 3, 99, 33}, {100, 4, 100, 25}, {100, 1, 100, 100}, {7, 7, 7, 1}, {5, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " / " << c.lineWidth);
        script.messages.clear();
        InContext<TestScanDoc> doc;
        C2DTrace* original = handMadeBand(30, c.width);
        C2DTrace* band = startScan(doc, 30, c.width, c.lineWidth);
        ASSERT_NE(band, nullptr);
        if (c.bandWidth == 0) {
            EXPECT_EQ(doc.traces.scan2D, nullptr);
            EXPECT_EQ(band->data->width, c.width);
            EXPECT_TRUE(script.shown("wider than the trace's rows"));
            delete original;
            continue;
        }
        EXPECT_TRUE(script.messages.empty());
        ASSERT_EQ(doc.traces.scan2D, band);
        EXPECT_EQ(doc.lineWidth, c.lineWidth);
        EXPECT_EQ(band->data->width, c.bandWidth);
        EXPECT_EQ(doc.NoPtsToSample, 30);
        for (uint32_t r : {0u, 13u, 29u}) {
            EXPECT_EQ(band->rowValues->getValue(r), double(c.points)) << r;
            for (uint32_t i : {0u, c.bandWidth / 2, c.bandWidth - 1})
                EXPECT_EQ(bandSample(*band, r, i), bandSample(*original, r, i)) << r << "," << i;
        }
        ASSERT_NE(doc.traces.scanTrace, nullptr);
        EXPECT_EQ(doc.traces.scanTrace->data->width, c.points);
        EXPECT_EQ(doc.traces.scanTrace->yGroup, ZlineScanBaseDoc::kScanGroup);
        EXPECT_EQ(doc.traces.scanTrace->data->count, 30u);
        const int32_t shifts = linescan::OneLineCorrellogramWidth(int32_t(c.points));
        if (shifts >= 1) {
            ASSERT_NE(doc.traces.correllogram, nullptr);
            EXPECT_EQ(doc.traces.correllogram->data->width, uint32_t(shifts));
        }
        ASSERT_NE(doc.traces.cbv, nullptr);
        EXPECT_EQ(doc.traces.cbv->data->count, 30u);
        EXPECT_TRUE(doc.traces.cbvUncut->hidden);
        EXPECT_EQ(doc.traces.correlation->yGroup, ZlineScanBaseDoc::kCorrelationGroup);
        delete original;
    }
}

// Choosing another band replaces the previous one; choosing it again keeps it.
TEST_F(LineScanTraceSet, ANewSourceReplacesTheOldBand) {
    InContext<TestScanDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C2DTrace* first = handMadeBand(20, 10);
    C2DTrace* second = handMadeBand(20, 10);
    ASSERT_TRUE(doc.AddTrace(first, false));
    ASSERT_TRUE(doc.AddTrace(second, false));
    doc.SetTraceAsLinescan(first, 2);
    C2DTrace* scan = doc.traces.scanTrace;
    doc.SetTraceAsLinescan(second, 2);
    EXPECT_EQ(doc.traces.scan2D, second);
    EXPECT_EQ(doc.content.traces.IndexOf(first), -1);
    EXPECT_EQ(doc.traces.scanTrace, scan);
    doc.SetTraceAsLinescan(second, 2);
    EXPECT_EQ(doc.traces.scan2D, second);
    EXPECT_NE(doc.content.traces.IndexOf(second), -1);
    doc.SetTraceAsLinescan(nullptr, 2);
    doc.SetTraceAsLinescan(second, 0);
    EXPECT_EQ(doc.lineWidth, 2);
}

TEST_F(LineScanTraceSet, TracesAdvanceTogetherEverySamplePeriodFields) {
    InContext<TestScanDoc> doc;
    C2DTrace* band = startScan(doc, 10, 6, 2);
    ASSERT_NE(band, nullptr);
    band->setWrap(1);
    doc.sampleperiod = 3;
    const auto heads = [&] {
        std::vector<uint32_t> h;
        for (CObject* obj : doc.content.traces)
            h.push_back(static_cast<ZZTrace*>(obj)->head);
        return h;
    };
    const std::vector<uint32_t> start = heads();
    doc.AdvanceTraces(false);
    doc.AdvanceTraces(false);
    EXPECT_EQ(heads(), start);
    doc.AdvanceTraces(true); // the third: every trace one row on, the row it left cleared
    for (uint32_t h : heads())
        EXPECT_EQ(h, 1u);
    EXPECT_EQ(band->rowValues->getValue(0), 0.0);
    EXPECT_EQ(band->rowValues->getValue(1), 3.0);
    for (int i = 0; i < 3 * 9; ++i)
        doc.AdvanceTraces(false);
    for (uint32_t h : heads())
        EXPECT_EQ(h, 0u); // round the ring of 10
}

TEST_F(LineScanTraceSet, ATraceDeletedFromTheChartLeavesNoPointer) {
    InContext<TestScanDoc> doc;
    ASSERT_NE(startScan(doc, 10, 6, 2), nullptr);
    ASSERT_NE(doc.traces.cbv, nullptr);
    doc.DeleteTrace(doc.traces.cbv, false);
    EXPECT_EQ(doc.traces.cbv, nullptr);
    doc.DeleteTrace(doc.traces.scan2D, false);
    EXPECT_EQ(doc.traces.scan2D, nullptr);
    doc.DeleteContents();
    EXPECT_EQ(doc.traces.scanTrace, nullptr);
    EXPECT_EQ(doc.traces.correllogram, nullptr);
    EXPECT_EQ(doc.traces.correlation, nullptr);
    doc.PostProcess(); // nothing left to work on
}

TEST_F(LineScanTraceSet, DerivedUnitsFollowTheScan) {
    InContext<TestScanDoc> doc;
    ASSERT_NE(startScan(doc, 10, 8, 1), nullptr);
    doc.traces.scanTrace->setScale(0.5);
    doc.traces.scanTrace->setUnits("um");
    doc.SetSampleInterval(0.02);
    for (CObject* obj : doc.content.traces)
        EXPECT_EQ(static_cast<ZZTrace*>(obj)->sampleInterval, 0.02);
    EXPECT_EQ(doc.traces.correllogram->yUnits, "um/s");
    EXPECT_EQ(doc.traces.cbv->yUnits, "um/s");
    EXPECT_EQ(doc.traces.cbvUncut->yScale, 0.5);
    doc.EnsureDifferenceTrace(8);
    ASSERT_NE(doc.traces.difference, nullptr);
    EXPECT_EQ(doc.traces.difference->yUnits, "um");
    EXPECT_EQ(doc.traces.difference->sampleInterval, 0.02);
    EXPECT_TRUE(doc.traces.difference->hidden);
}

// The correlation limit is kept x1000 as a whole number; the Hough thresholds are read
// as numbers and truncated; the method starts at one line when the file has none.
TEST_F(LineScanTraceSet, SettingsAreReadAsTheSettingsFileKeepsThem) {
    theProfile.WriteString("correlation", "coeflimit", "350");
    theProfile.WriteString("linescan", "houghthreshold", "72.9");
    theProfile.WriteString("linescan", "correltol", "12.5");
    theProfile.WriteString("correlation", "2D", "1");
    InContext<TestScanDoc> doc;
    doc.settings.cbvmethod = 2;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_DOUBLE_EQ(doc.settings.coeflimit, 0.35);
    EXPECT_EQ(doc.settings.houghthreshold, 72);
    EXPECT_EQ(doc.settings.correltol, 12);
    EXPECT_TRUE(doc.settings.use2D);
    EXPECT_EQ(doc.settings.cbvmethod, 0);
    EXPECT_EQ(doc.settings.gap, 1);
    EXPECT_TRUE(doc.settings.showcbvvcoef);

    // Use Interlace: written at once; greyed in a stored scan.
    CCmdUI state(ID_SETTINGS_USE_INTERLACE);
    EXPECT_TRUE(doc.OnCmdMsg(ID_SETTINGS_USE_INTERLACE, &state));
    EXPECT_FALSE(state.m_bEnabled);
    EXPECT_TRUE(state.m_bCheckChanged);
    EXPECT_EQ(state.m_nCheck, 0);
    EXPECT_TRUE(doc.OnCmdMsg(ID_SETTINGS_USE_INTERLACE, nullptr));
    EXPECT_TRUE(doc.settings.useinterlace);
    EXPECT_EQ(theProfile.GetInt("linescan", "useinterlace", 0), 1);
}

// The scan itself made the band: it keeps its rows, and a new scan is made from it.
TEST_F(LineScanTraceSet, TheScanChosenAsTheBandKeepsItsRows) {
    InContext<TestScanDoc> doc;
    C2DTrace* band = startScan(doc, 10, 12, 1);
    ASSERT_NE(band, nullptr);
    C2DTrace* scan = doc.traces.scanTrace;
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(scan, band);
    for (uint32_t i = 0; i < 12; ++i)
        static_cast<uint16_t*>(scan->data->data)[12 * 4 + i] = uint16_t(100 + i);
    doc.SetTraceAsLinescan(scan, 3);
    EXPECT_EQ(doc.traces.scan2D, scan);
    EXPECT_EQ(scan->data->width, 12u);
    EXPECT_EQ(bandSample(*scan, 4, 11), 111);
    ASSERT_NE(doc.traces.scanTrace, nullptr);
    EXPECT_NE(doc.traces.scanTrace, scan);
    EXPECT_EQ(doc.traces.scanTrace->data->width, 4u);
    EXPECT_EQ(doc.FindScanTrace(), doc.traces.scanTrace);
}
