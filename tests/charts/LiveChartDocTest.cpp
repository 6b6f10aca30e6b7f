// The live chart that other windows fill and the XY chart: a prepared trace kept while
// its length holds, a row trace replaced when the source's type changes, the filler's
// pointer cleared when the chart goes, and traces marked for drawing against the first.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartViewLogicTestSupport.h"
#include "charts/ZliveChartDoc.h"
#include "charts/xychartdoc.h"
#include "shell/AppContext.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/ChartCopySaveTestSupport.h"
#include "support/ZchartDocTestSupport.h"

namespace {

class TestLiveDoc : public ZliveChartDoc {
public:
    TestLiveDoc() { m_bAutoDelete = false; }
};

class LiveCharts : public ChartFixture {
protected:
    size_t traceCount(const ZchartDoc& d) const {
        size_t n = 0;
        for (const CObject* obj : d.content.traces)
            n += obj != nullptr;
        return n;
    }
};

// Fillers prepare on every mouse move: the same length keeps the trace, its vector and
// its samples, and only the texts and the interval change; another length resizes it.
TEST_F(LiveCharts, PreparingTheSameLengthKeepsTheTraceAndRewritesItsTexts) {
    TestLiveDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.flags, uint32_t(ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy));
    LogicView view(doc, 400, 200);
    int32_t count = 100;
    CdataVect* data = doc.PrepareTrace(nullptr, &count, 0.5, "mm", "profile", SAMPLE_DOUBLE, "grey");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(count, 100);
    ZZTrace* trace = doc.trace();
    ASSERT_NE(trace, nullptr);
    // The view shows the new trace whole: 100 samples of 0.5 mm across its 400 pixels.
    EXPECT_DOUBLE_EQ(trace->displayXScale, 100 * 0.5 / 400);
    EXPECT_EQ(view.logic.activeTrace, trace);
    data->set(7, 42.0);

    count = 100;
    EXPECT_EQ(doc.PrepareTrace(&view, &count, 0.25, "mm", "profile 2", SAMPLE_DOUBLE, "level"), data);
    EXPECT_EQ(doc.trace(), trace);
    EXPECT_EQ(data->getValue(7), 42.0);
    EXPECT_EQ(trace->name, "profile 2");
    EXPECT_EQ(trace->yUnits, "level");
    EXPECT_EQ(trace->sampleInterval, 0.25);
    // Half the stretch now: shown whole again.
    EXPECT_DOUBLE_EQ(trace->displayXScale, 100 * 0.25 / 400);
    EXPECT_EQ(doc.sourceView(), &view);
    EXPECT_EQ(doc.flags, uint32_t(ZchartDoc::kNoCutPaste | ZchartDoc::kSaveWritesCopy));

    count = 40;
    ASSERT_NE(doc.PrepareTrace(&view, &count, 0.25, "um", "profile", SAMPLE_DOUBLE, "level"), nullptr);
    EXPECT_EQ(doc.trace(), trace);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(trace->data->count, 40u);
    EXPECT_DOUBLE_EQ(trace->displayXScale, 40 * 0.25 / 400);
    EXPECT_EQ(traceCount(doc), 1u);

    // The user's zoom stays while the stretch does.
    view.logic.Scroll(ChartViewLogic::kZoomIn);
    const double zoomed = trace->displayXScale;
    count = 40;
    ASSERT_NE(doc.PrepareTrace(&view, &count, 0.25, "um", "profile", SAMPLE_DOUBLE, "level"), nullptr);
    EXPECT_EQ(trace->displayXScale, zoomed);
}

// Without a window the trace's own scale is one unit of x a pixel of the sample step: a
// new x unit sets it to 1 / interval, the same unit keeps it.
TEST_F(LiveCharts, WithoutAWindowTheTimeScaleIsOneOverTheInterval) {
    TestLiveDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    int32_t count = 100;
    ASSERT_NE(doc.PrepareTrace(nullptr, &count, 0.5, "mm", "profile", SAMPLE_DOUBLE, "grey"), nullptr);
    ZZTrace* trace = doc.trace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->displayXScale, 2.0);
    ASSERT_NE(doc.PrepareTrace(nullptr, &count, 0.25, "mm", "profile", SAMPLE_DOUBLE, "grey"), nullptr);
    EXPECT_EQ(trace->displayXScale, 2.0); // same x units: the scale stays
    count = 40;
    ASSERT_NE(doc.PrepareTrace(nullptr, &count, 0.25, "um", "profile", SAMPLE_DOUBLE, "level"), nullptr);
    EXPECT_EQ(trace->displayXScale, 4.0);
}

// The live chart's saves write a new copy each time, filed under the examination chosen last.
TEST_F(LiveCharts, EverySaveAsksForANewCopyFiledUnderTheCurrentExamination) {
    CVantrelApp app;
    TwoExaminations exams(app, dir, script);
    TestLiveDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetTitle("Live profile");
    int32_t count = 50;
    CdataVect* data = doc.PrepareTrace(nullptr, &count, 0.5, "mm", "profile", SAMPLE_DOUBLE, "grey");
    ASSERT_NE(data, nullptr);
    data->set(3, 7.0);
    expectEveryCopyAskedAndFiledWhereItIsMade(doc, exams, dir, script);
}

// A row of a spectrum is shown over the spectrum's value axis; a source of another
// element type replaces the trace.
TEST_F(LiveCharts, ARowTraceFollowsItsSourceAndIsReplacedForAnotherType) {
    TestLiveDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C2DTrace spectrum(SAMPLE_2D_U16, 10, 64);
    spectrum.setUnits("mm/s");
    spectrum.displayYScale = 3.0;
    spectrum.yScale = 0.125;
    spectrum.intensityFullScale = 512;
    CdataVect* row = doc.PrepareRowTrace(nullptr, "row", spectrum);
    ASSERT_NE(row, nullptr);
    ZZTrace* first = doc.trace();
    EXPECT_EQ(row->count, 64u);
    EXPECT_EQ(first->sampleType(), SAMPLE_U16);
    EXPECT_EQ(first->xUnits, "mm/s");
    EXPECT_EQ(first->displayXScale, 3.0);
    EXPECT_EQ(first->sampleInterval, 0.125);
    EXPECT_EQ(first->displayYScale, 2.0);
    EXPECT_EQ(doc.PrepareRowTrace(nullptr, "row", spectrum), row);

    C2DTrace doubles(SAMPLE_2D_DOUBLE, 10, 64);
    CdataVect* replaced = doc.PrepareRowTrace(nullptr, "row", doubles);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(doc.trace()->sampleType(), SAMPLE_DOUBLE);
    EXPECT_EQ(traceCount(doc), 1u);
}

// Closing the chart clears the filler's pointer, so the next profile opens a new chart;
// a pointer that already names another chart is left alone.
TEST_F(LiveCharts, ClosingClearsTheFillersPointer) {
    ILiveChart* profile = nullptr;
    auto* doc = new TestLiveDoc;
    ASSERT_TRUE(doc->ClaimSlot(profile));
    delete doc;
    EXPECT_EQ(profile, nullptr);

    TestLiveDoc other;
    auto* second = new TestLiveDoc;
    ASSERT_TRUE(second->ClaimSlot(profile));
    profile = &other;
    delete second;
    EXPECT_EQ(profile, &other);
}

// The XY chart takes copies marked for drawing against its first trace; nothing for a
// null trace or one without samples. Its context's XY chart pointer goes with it.
TEST_F(LiveCharts, AnXYChartAddsMarkedCopies) {
    AppContext context;
    auto* doc = new xychartdoc;
    doc->SetContext(&context);
    ASSERT_TRUE(doc->ClaimSlot(context.xyChart));
    ZZTrace source(SAMPLE_DOUBLE, 5);
    source.setName("correlation");
    EXPECT_EQ(doc->AddXYTrace(nullptr), nullptr);
    ZZTrace empty; // no data vector
    EXPECT_EQ(doc->AddXYTrace(&empty), nullptr);
    ZZTrace* copy = doc->AddXYTrace(&source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_TRUE(copy->xyPlot);
    EXPECT_FALSE(source.xyPlot);
    EXPECT_EQ(copy->name, "correlation");
    EXPECT_EQ(traceCount(*doc), 1u);
    delete doc;
    EXPECT_EQ(context.xyChart, nullptr);
}

} // namespace
