// The video measurements through the video window: Capillary Width vs. time makes a chart
// of one trace per line, Calculate CBV writes a row per line and their summary into the
// measurement table, and the velocity-line and FCD tools pick their lists and tools and
// Calculate gives the FCD.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QMdiSubWindow>

#include "charts/ZchartDoc.h"
#include "charts/ui/ZchartView.h"
#include "imagecore/Movie.h"
#include "imagedoc/Dim.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LiveLineScanView.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/MouseTool.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/ChartAxisSpan.h"
#include "support/DocTemplateStrings.h"
#include "support/ImageWindowFixture.h"
#include "support/QtEventLoop.h"
#include "support/VideoSequenceFile.h"
#include "video/DynaCapDoc.h"
#include "video/VideoMeasure.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"

namespace {

// Frames of 96 x 64: a vessel 8 px wide at x 40-47, its cells moving down 2 px a frame.
std::string writeSequence(TempDir& dir, int count) {
    // Each frame is recorded into an in-memory movie, and only after stopRecording is the movie
    // written out as the video document whose path is returned. The 25.0 is the rate the tests
    // below check as a 1/25 s sample interval.
    CZZMovie movie;
    EXPECT_TRUE(movie.Record(count, "", 0, 0, 0, 96, 64, nullptr, false));
    CZZimage image(96, 64, -1, 0, ZZ_GREY);
    // A fixed seed makes the 200 cell grey levels the same on every run; (seed >> 16) % 60 lies in
    // 0..59, so each level is 30..89, all darker than the 200 around the vessel.
    uint32_t seed = 99;
    std::vector<int> cells(200);
    for (int& c : cells) {
        seed = seed * 1103515245u + 12345u;
        c = 30 + int((seed >> 16) % 60);
    }
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                image.row(y)[x] = x >= 40 && x < 48 ? uint8_t(cells[size_t(100 + y - 2 * i)]) : 200;
        image.setFieldNumber(2 * i);
        movie.appendFrame(&image, 0, true);
    }
    movie.stopRecording();
    return writeVideoDocument(dir, movie, 25.0, count);
}

// Before each test the generated 30-frame sequence is open in its video window, with the chart,
// results and line scan templates owned here and reachable through the application context.
class VideoMeasureQt : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        // The video template is added and given the context before the view factories are
        // attached, and exactly one factory is expected to attach.
        tmpl = new CDocTemplate(IDR_VIDEO, kVideoDocString, RUNTIME_CLASS(CDynaCapDoc));
        app->AddDocTemplate(tmpl);
        tmpl->setContext(&app->context());
        registerDynamicViews();
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), 1);
        // Each template gets the context so the documents it makes can reach it; TearDown clears
        // these pointers again, since the templates are members of this fixture.
        app->context().chartTemplate = &charts;
        app->context().chartTemplate->setContext(&app->context());
        app->context().resultsTemplate = &results;
        app->context().resultsTemplate->setContext(&app->context());
        app->context().linescanTemplate = &linescans;
        app->context().linescanTemplate->setContext(&app->context());
        // processFor(0) runs the pending events that create the view; the test then needs exactly
        // one view, the video view, and takes its document from it.
        CDocument* doc = tmpl->OpenDocumentFile(writeSequence(dir, 30), true);
        ASSERT_NE(doc, nullptr);
        processFor(0);
        ASSERT_EQ(doc->views().size(), 1u);
        view = dynamic_cast<CDynaCapView*>(doc->views().front());
        ASSERT_NE(view, nullptr);
        video = &view->GetDocument();
    }
    void TearDown() override {
        // Closes whatever the tests made, each document marked unmodified first; the measurement
        // table exists only if a test calculated something.
        if (app->context().measurementResults != nullptr) {
            app->context().measurementResults->SetModifiedFlag(false);
            app->context().measurementResults->OnCloseDocument();
        }
        // Iterates a copy, since closing a chart document can take it out of the template's list
        // being walked.
        for (CDocument* d : std::vector<CDocument*>(charts.documents().begin(), charts.documents().end())) {
            d->SetModifiedFlag(false);
            d->OnCloseDocument();
        }
        linescans.CloseAllDocuments(false);
        app->context().chartTemplate = nullptr;
        app->context().resultsTemplate = nullptr;
        app->context().linescanTemplate = nullptr;
        ImageWindowFixture::TearDown();
        // Undone after the base TearDown, so no factory for the video document is left to later
        // tests.
        unregisterViewFactory("CDynaCapDoc");
    }
    // Adds a line to the video's current list from its first point, sets its width, then adds the
    // end point b.
    void addLine(CPoint a, CPoint b, int32_t width = 1) {
        const int32_t i = video->AddDimension(a, CDimList::line);
        video->CurrentList().GetAt(i)->width = width;
        video->AddDimensionPoint(i, &b);
    }
    // Asks the frame's command route for the update state of id, as a menu would before showing
    // it, and returns it so tests can read m_bEnabled.
    CCmdUI state(unsigned id) {
        CCmdUI cmd(id);
        frame->OnCmdMsg(id, &cmd);
        return cmd;
    }

    CDocTemplate* tmpl = nullptr;
    // Only the chart template's strings are given inline; the results and line scan ones come from
    // the string table.
    CDocTemplate charts{10024, "\nChart\nChart\nCharts (*.zz1)\n.zz1\n\n", RUNTIME_CLASS(ZchartDoc)};
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    // The live line scan Calculate CBV goes through, without its window.
    CDocTemplate linescans{10016, LoadStringText(10016), RUNTIME_CLASS(ZlineScanDoc)};
    CDynaCapView* view = nullptr;
    CDynaCapDoc* video = nullptr;
};

} // namespace

// Two horizontal lines at y 20 and 40 cross the 8 px vessel from x 24 to 64, so each trace should
// read about 8 px in every one of the 30 frames.
TEST_F(VideoMeasureQt, WidthVsTimeChartsEveryLineOverTheFrames) {
    addLine(CPoint(24, 20), CPoint(64, 20));
    addLine(CPoint(24, 40), CPoint(64, 40));
    EXPECT_TRUE(state(ID_WIDTH_VS_TIME).m_bEnabled);
    // The command's enabled state follows the dynacapEN module switch; it is turned back on before
    // the command is sent.
    app->context().modules.dynacapEN = 0;
    EXPECT_FALSE(state(ID_WIDTH_VS_TIME).m_bEnabled);
    app->context().modules.dynacapEN = 1;
    ASSERT_TRUE(frame->SendCommand(ID_WIDTH_VS_TIME));
    ASSERT_EQ(charts.documents().size(), 1u);
    auto* chart = dynamic_cast<ZchartDoc*>(charts.documents().front());
    ASSERT_NE(chart, nullptr);
    // The title is built from the sequence's file name, seq.
    EXPECT_EQ(chart->GetTitle(), "seq_Capillary_Widths_vs_time");
    ASSERT_EQ(chart->content.traces.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        const ZZTrace* t = chart->content.TraceAt(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, std::to_string(i + 1));
        EXPECT_EQ(t->xUnits, "secs");
        EXPECT_EQ(t->yUnits, video->GetUnits());
        EXPECT_DOUBLE_EQ(t->sampleInterval, 1.0 / 25);
        ASSERT_EQ(t->data->count, 30u);
        for (uint32_t j = 0; j < 30; ++j)
            EXPECT_NEAR(t->data->getValue(j), 8.0, 1.0) << i << " " << j;
    }
    // Measuring every frame leaves the movie back on its first frame.
    EXPECT_EQ(video->Movie()->currentFrame(), 0);
}

// With no lines the command is disabled; once enabled it fills one row per line plus a summary
// row, hence 3 rows for 2 lines.
TEST_F(VideoMeasureQt, CalculateCbvWritesARowPerLineAndTheirMeans) {
    EXPECT_FALSE(state(ID_CALCULATE_CBV).m_bEnabled) << "no lines";
    // Width 3 along x 44 from y 8 to 56 gives diameter 3 and length 48, and cells moving 2 px a
    // frame at 25 frames a second give 50 px/s.
    addLine(CPoint(44, 8), CPoint(44, 56), 3); // along the vessel
    addLine(CPoint(20, 8), CPoint(20, 56));    // beside it: nothing moves
    EXPECT_TRUE(state(ID_CALCULATE_CBV).m_bEnabled);
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_CBV));
    ASSERT_NE(app->context().measurementResults, nullptr);
    ASSERT_EQ(app->context().measurementResults->ColumnCount(), 11);
    ASSERT_EQ(app->context().measurementResults->RowCount(), 3);
    // Positions: line 0, diameter 1, velocity 2, flow 3, length 6, filename 9.
    EXPECT_EQ(app->context().measurementResults->CellText(0, 9), video->GetTitle());
    // The line column counts from 1 for the first line; the summary row carries 0 there.
    EXPECT_EQ(std::stod(app->context().measurementResults->CellText(0, 0)), 1);
    EXPECT_NEAR(std::stod(app->context().measurementResults->CellText(0, 6)), 48.0, 1.0);
    EXPECT_NEAR(std::stod(app->context().measurementResults->CellText(0, 1)), 3.0, 1e-9);
    const double velocity = std::stod(app->context().measurementResults->CellText(0, 2));
    std::printf("velocity along the drawn vessel: %.1f px/s for 50.0\n", velocity);
    // Allowed 5 % either way, that is 2.5 px/s.
    EXPECT_NEAR(velocity, 2 * 25, 0.05 * 2 * 25);
    // The flow is the 3 px vessel's section, pi x 1.5 x 1.5 = 7.0686 px2, times the velocity;
    // both cells are whole numbers, so up to 0.5 + 7.0686 x 0.5 apart from that product.
    EXPECT_NEAR(std::stod(app->context().measurementResults->CellText(0, 3)), 7.0686 * velocity, 4.1);
    // No velocity beside the vessel: empty cells, not a -1 that reads as a reversed velocity.
    EXPECT_EQ(app->context().measurementResults->CellText(1, 2), "") << "no velocity beside the vessel";
    EXPECT_EQ(app->context().measurementResults->CellText(1, 3), "");
    // The summary: the mean of the measured velocities only.
    EXPECT_NEAR(std::stod(app->context().measurementResults->CellText(2, 2)), velocity, 1.0);
    EXPECT_EQ(std::stod(app->context().measurementResults->CellText(2, 0)), 0);
    // Labels: a measured line its velocity, the other no number that reads as a reversed one.
    const std::string measured = video->CurrentList().GetAt(0)->label;
    EXPECT_NEAR(std::stod(measured), velocity, 1.0) << measured;
    // The label is the velocity number, then a space and the units per second.
    EXPECT_EQ(measured.substr(measured.find(' ')), " " + video->GetUnits() + "/s");
    EXPECT_EQ(video->CurrentList().GetAt(1)->label, "no velocity");
    EXPECT_TRUE(video->IsModified());
    // The velocities came through the live line scan, opened for it and now the view's.
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(linescans.documents().size(), 1u);
    EXPECT_EQ(scan->ownerView, view);
    EXPECT_EQ(scan->NoPtsToSample, 30);
    ASSERT_NE(scan->traces.cbv, nullptr);
    EXPECT_EQ(scan->traces.cbv->yUnits, video->GetUnits() + "/s");
}

// Tool commands rewind the movie, choose the current list and mouse tool, and set the view's
// calculate mode; Calculate then acts by that mode.
TEST_F(VideoMeasureQt, TheToolsPickTheirListsAndCalculateGivesTheDensity) {
    video->Movie()->goToFrame(5);
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
    EXPECT_EQ(video->Movie()->currentFrame(), 0);
    EXPECT_EQ(video->GetCurrentListIndex(), 0);
    EXPECT_EQ(app->context().imageTool, MouseTool::lines);
    EXPECT_EQ(view->calcMode(), VideoCalcMode::velocityLines);

    // The FCD tool chooses list 2 and freehand lines.
    ASSERT_TRUE(frame->SendCommand(ID_FCD_TOOL));
    EXPECT_EQ(video->GetCurrentListIndex(), 2);
    EXPECT_EQ(app->context().imageTool, MouseTool::freehandLines);
    EXPECT_EQ(view->calcMode(), VideoCalcMode::fcd);
    addLine(CPoint(44, 0), CPoint(44, 60)); // 60 px in a 96 x 64 frame
    // The scripted answer checks the prompt's text and accepts it; the same text is then looked
    // for in the video's notes.
    script.dialogs.push_back([](DialogData& data) {
        auto* prompt = dynamic_cast<CResultPromptDlg*>(&data);
        EXPECT_NE(prompt, nullptr);
        if (prompt != nullptr) EXPECT_EQ(prompt->m_result, "functional capillary density = 9.8 ");
        return IDOK;
    });
    // After the density is shown, the view's mode returns to none.
    ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 1);
    EXPECT_NE(video->m_notes.find("functional capillary density = 9.8 "), std::string::npos);
    EXPECT_EQ(view->calcMode(), VideoCalcMode::none);

    // The velocity lines: Calculate opens the measurement table with its columns.
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
    // For velocity lines Calculate leaves the view running and shows no prompt, so the prompt
    // count stays 1; the line result starts as nine values, each kNotMeasured.
    ASSERT_TRUE(frame->SendCommand(ID_CALC_WIDTHS_VELOCITIES));
    EXPECT_EQ(view->calcMode(), VideoCalcMode::running);
    ASSERT_NE(app->context().measurementResults, nullptr);
    EXPECT_EQ(app->context().measurementResults->ColumnCount(), 11);
    EXPECT_EQ(view->lineResult().m_values, std::vector<double>(9, kNotMeasured));
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 1);
}

// 2147483647 and 12 name no tool, so both commands fall back to lines and freehand lines; 10 in
// linetype then picks polylines.
TEST_F(VideoMeasureQt, ToolSettingsThatNameNoLineToolGiveTheDefaultTools) {
    theProfile.WriteInt("auto", "linetype", 2147483647);
    theProfile.WriteInt("auto", "FCDtype", 12);
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
    EXPECT_EQ(app->context().imageTool, MouseTool::lines);
    ASSERT_TRUE(frame->SendCommand(ID_FCD_TOOL));
    EXPECT_EQ(app->context().imageTool, MouseTool::freehandLines);
    theProfile.WriteInt("auto", "linetype", 10);
    ASSERT_TRUE(frame->SendCommand(ID_VELOCITY_LINE_TOOL));
    EXPECT_EQ(app->context().imageTool, MouseTool::polylines);
}

TEST_F(VideoMeasureQt, TheFlyingSpotValuesAreChartedInUnitsASecond) {
    // Chart documents get a ZchartView here so the chart's shown width can be read at the end.
    setViewFactory(charts, *frame, [](CDocument& doc) -> CViewQt* {
        auto* chart = dynamic_cast<ZchartDoc*>(&doc);
        return chart != nullptr ? new ZchartView(*chart) : nullptr;
    });
    // No values, or a run in which no frame took a speed: no chart of zeros, but why.
    for (const std::vector<double>& none : {std::vector<double>{}, std::vector<double>(30, 0.0)}) {
        video->m_flyingSpot = none;
        const size_t told = script.messages.size();
        ASSERT_TRUE(frame->SendCommand(ID_CHART_FLYING_SPOT));
        EXPECT_TRUE(charts.documents().empty()) << none.size() << " values, no chart";
        ASSERT_EQ(script.messages.size(), told + 1);
        EXPECT_TRUE(script.shown("No flying-spot velocity was set")) << script.lastMessage();
        EXPECT_TRUE(log.contains("has no velocities set on " + std::to_string(none.size()) + " frames"))
            << log.text();
    }
    // Four values with a zero among them are enough for a chart, and the zero is charted as it is.
    video->m_flyingSpot = {1.0, 2.5, 0.0, 4.0};
    ASSERT_TRUE(frame->SendCommand(ID_CHART_FLYING_SPOT));
    ASSERT_EQ(charts.documents().size(), 1u);
    auto* chart = dynamic_cast<ZchartDoc*>(charts.documents().front());
    ASSERT_NE(chart, nullptr);
    // The path is the video's path in the temp dir with -Flying-spot-velocity appended; the title
    // takes the file name part.
    EXPECT_EQ(chart->GetPathName(), dir.file("seq") + "-Flying-spot-velocity");
    EXPECT_EQ(chart->GetTitle(), "seq-Flying-spot-velocity");
    ASSERT_EQ(chart->content.traces.GetSize(), 1);
    const ZZTrace* t = chart->content.TraceAt(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "velocity");
    EXPECT_EQ(t->yUnits, video->GetUnits() + "/s");
    EXPECT_EQ(t->xUnits, "secs");
    EXPECT_DOUBLE_EQ(t->sampleInterval, 1.0 / 25);
    ASSERT_EQ(t->data->count, 4u);
    for (uint32_t j = 0; j < 4; ++j)
        EXPECT_EQ(t->data->getValue(j), video->m_flyingSpot[j]);
    // The chart opens on the values: its width shows their 0.16 s, not minutes of nothing.
    ASSERT_FALSE(chart->views().empty());
    auto* chartView = dynamic_cast<ZchartView*>(chart->views().front());
    ASSERT_NE(chartView, nullptr);
    const ChartViewLogic& logic = chartView->logic();
    // Events are run before the width is read so the view is laid out; 4 values at 1/25 s make
    // 0.16 s across the chart.
    processFor(0);
    ASSERT_GT(logic.chartWidth(), 0);
    EXPECT_NEAR(logic.secondsPerPixel * logic.chartWidth(), 4 / 25.0, 0.01);
}

// Ctrl+R's line scan in its window: the recording's rows fill the chart's width, whatever
// the window's size, not a second of rows at the start of an axis many seconds long.
TEST_F(VideoMeasureQt, CalculateCbvShowsTheRecordingsRowsAcrossTheScanWindow) {
    // Line scan documents get a LiveLineScanView, so the scan opened by Calculate CBV shows in an
    // MDI sub-window that is handed to the helper.
    setViewFactory(linescans, *frame, [](CDocument& doc) -> CViewQt* {
        auto* scan = dynamic_cast<ZlineScanDoc*>(&doc);
        return scan != nullptr ? new LiveLineScanView(*scan) : nullptr;
    });
    addLine(CPoint(44, 8), CPoint(44, 56), 3);
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_CBV));
    processFor(0);
    ZlineScanDoc* scan = liveLineScanDoc(app->context());
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->views().empty());
    auto* scanView = dynamic_cast<LiveLineScanView*>(scan->views().front());
    ASSERT_NE(scanView, nullptr);
    auto* window = dynamic_cast<QMdiSubWindow*>(scanView->GetParentFrame());
    ASSERT_NE(window, nullptr);
    const C2DTrace* band = scan->FindScanTrace();
    ASSERT_NE(band, nullptr);
    // The scan band spans its row count times its interval: 30 rows at 1/25 s give 1.2 s.
    const double span = band->data->count * band->sampleInterval;
    EXPECT_NEAR(span, 30 / 25.0, 1e-9);
    expectTimeAxisSpansAsTheWindowGrows(scanView->logic(), *window, span);
}
