// A saved chart opened through File > Open, as a person reads and drives it: its time
// ruler names hours, minutes or seconds as the zoom asks, and a ruler over other units
// names them; Window > Chart Results brings the table forward, Controls > Run and Stop
// take the chart into monitoring and out of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "ChartWindowFixture.h"
#include "charts/ChartMarker.h"
#include "charts/ChartResults.h"
#include "charts/ReviewDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/Frame.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/ui/ResultsViews.h"
#include "signal/ZZTrace.h"
#include "support/DrawnText.h"
#include "support/InContext.h"

namespace {

class StoredChartDoc : public CReviewDoc {
public:
    StoredChartDoc() { m_bAutoDelete = false; }
};

bool drewText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void clickAt(QWidget& w, QPoint p) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

class SavedChartWindow : public ChartWindowFixture {
protected:
    void SetUp() override {
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        startShell(switches, [] { registerResultsViews(); });
    }
    void TearDown() override {
        ChartWindowFixture::TearDown();
        // Later chart tests expect results tables without windows.
        unregisterViewFactory("CResultDoc");
    }

    // A chart file of one 3600-sample trace over the given x units, shown at 0.01 s a pixel.
    std::string writeChart(const std::string& name, const std::string& xUnits) {
        InContext<StoredChartDoc> doc;
        ZZTrace* line = doc.NewTrace(SAMPLE_DOUBLE, 3600, false);
        EXPECT_NE(line, nullptr);
        if (line == nullptr) return std::string();
        for (uint32_t k = 0; k < 3600; ++k)
            line->data->set(k, double(k % 100));
        line->setName("flow");
        line->setUnits("mm/s");
        line->xUnits = xUnits;
        line->sampleInterval = 1.0;
        line->displayXScale = 0.01;
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    ZchartView* open(const std::string& path) {
        auto* doc = dynamic_cast<ZchartDoc*>(app->OpenDocumentFile(path));
        if (doc == nullptr || doc->views().empty()) return nullptr;
        processFor(0);
        return dynamic_cast<ZchartView*>(doc->views().front());
    }
};

} // namespace

// Zoomed out with the ruler's button, a time chart's ruler names the unit its span asks
// for: seconds, then minutes past a minute a major step, then hours past an hour.
TEST_F(SavedChartWindow, TheTimeRulerNamesSecondsMinutesAndHoursAsTheZoomAsks) {
    for (const char* xUnits : {"", "s"}) {
        SCOPED_TRACE(std::string("x units \"") + xUnits + "\"");
        ZchartView* view = open(writeChart(std::string("time") + xUnits + ".zz1", xUnits));
        ASSERT_NE(view, nullptr);
        CXAxisWnd& ruler = view->xRuler();
        std::vector<std::string> shown;
        for (int zoom = 0; zoom < 16; ++zoom) {
            const double span = ruler.Axis().maxSpacing * view->logic().secondsPerPixel;
            const std::string want = span > 3600 ? "hours" : span > 60 ? "minutes" : "seconds";
            const std::vector<std::string> texts = drawnTexts(ruler);
            EXPECT_TRUE(drewText(texts, want)) << "at " << view->logic().secondsPerPixel << " s a pixel";
            if (shown.empty() || shown.back() != want) shown.push_back(want);
            clickAt(ruler, ruler.ZoomOutButton().rect.center());
            processFor(0);
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"seconds", "minutes", "hours"}));
    }
}

// A chart over another unit (a profile saved from its window) names that unit at every zoom.
TEST_F(SavedChartWindow, ARulerOverOtherUnitsNamesThem) {
    ZchartView* view = open(writeChart("profile.zz1", "um"));
    ASSERT_NE(view, nullptr);
    CXAxisWnd& ruler = view->xRuler();
    for (int zoom = 0; zoom < 14; ++zoom) {
        const std::vector<std::string> texts = drawnTexts(ruler);
        EXPECT_TRUE(drewText(texts, "um")) << "at " << view->logic().secondsPerPixel << " um a pixel";
        for (const char* time : {"hours", "minutes", "seconds"})
            EXPECT_FALSE(drewText(texts, time)) << time;
        clickAt(ruler, ruler.ZoomOutButton().rect.center());
        processFor(0);
    }
}

// With no "Chart Results" table the command has nothing to show; with one it brings the
// table's window forward, restored and active, over the chart that asked.
TEST_F(SavedChartWindow, WindowChartResultsBringsTheTableForward) {
    ZchartView* view = open(writeChart("results.zz1", ""));
    ASSERT_NE(view, nullptr);
    CMDIChildWnd* chart = frame->MDIGetActive();
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->GetActiveView(), static_cast<CView*>(view));
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CHART_RESULTS));
    processFor(0);
    EXPECT_EQ(app->context().chartResults, nullptr);
    EXPECT_EQ(frame->MDIGetActive(), chart);

    // "=" makes the table; the chart is brought back to the front over it.
    ASSERT_TRUE(frame->SendCommand(ID_AVERAGE_OF_SELECTION));
    processFor(0);
    ASSERT_NE(app->context().chartResults, nullptr);
    ASSERT_FALSE(app->context().chartResults->views().empty());
    CFrameWnd* table = app->context().chartResults->views().front()->GetParentFrame();
    ASSERT_NE(table, nullptr);
    auto* tableWindow = dynamic_cast<QWidget*>(table);
    ASSERT_NE(tableWindow, nullptr);
    for (bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "behind the chart");
        if (minimised) tableWindow->showMinimized();
        chart->ActivateFrame();
        processFor(0);
        ASSERT_EQ(frame->MDIGetActive(), chart);
        ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CHART_RESULTS));
        processFor(0);
        EXPECT_EQ(frame->MDIGetActive(), static_cast<CMDIChildWnd*>(table));
        EXPECT_TRUE(tableWindow->isVisible());
        EXPECT_FALSE(tableWindow->isMinimized());
    }
    app->context().chartResults->SetModifiedFlag(false);
}

// Run on a saved chart: the chart goes to its end, marks the start there and takes no
// selection while it runs; a second Run adds no second mark; Stop ends the run.
TEST_F(SavedChartWindow, RunAndStopTakeASavedChartIntoMonitoringAndOut) {
    ZchartView* view = open(writeChart("run.zz1", ""));
    ASSERT_NE(view, nullptr);
    ChartViewLogic& l = view->logic();
    ZchartDoc& doc = view->GetDocument();
    CScreenTrace* st = l.activeScreenTrace();
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(l.scrollOrigin, 0);
    EXPECT_TRUE(frame->QueryCommand(ID_RUN_MONITOR).m_bEnabled);

    const auto startMarks = [&] {
        std::vector<CMarker*> out;
        const CMarkerList& markers = doc.content.markers;
        for (POSITION pos = markers.GetHeadPosition(); pos != nullptr;) {
            CMarker* m = markers.MarkerAt(pos);
            markers.GetNext(pos);
            if (m != nullptr && m->label == kRunStartLabel) out.push_back(m);
        }
        return out;
    };
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(frame->SendCommand(ID_RUN_MONITOR));
        processFor(0);
    }
    EXPECT_TRUE(doc.running);
    EXPECT_EQ(l.scrollOrigin + l.chartWidth(), st->lastPixel) << "the end at the right edge";
    const std::vector<CMarker*> marks = startMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_DOUBLE_EQ(marks[0]->x, (double(l.scrollOrigin) + l.chartWidth()) * l.secondsPerPixel);
    // Its label box is in sight, at the chart's right edge.
    const CMarkerItem* item = l.markerItems.Lookup(marks[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_GE(item->box.left, 0);
    EXPECT_LE(item->box.right, l.chartWidth());
    EXPECT_GT(item->box.right, l.chartWidth() / 2);
    // A click while it runs selects nothing.
    const QRect chartArea = view->chartArea();
    clickAt(*view, chartArea.center());
    EXPECT_EQ(l.selectionStart, l.selectionEnd);

    ASSERT_TRUE(frame->SendCommand(ID_STOP_MONITOR));
    processFor(0);
    EXPECT_FALSE(doc.running);
    EXPECT_EQ(startMarks().size(), 1u);
    doc.SetModifiedFlag(false);
}
