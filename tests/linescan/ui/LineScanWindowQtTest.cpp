// A stored line scan opened through File > Open in the real program's windows: it opens as
// a chart window over the ".zzl" template, and its commands reach the document through
// the main window's routing, greyed where they have nothing to work on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "charts/ChartViewLogic.h"
#include "charts/ReviewDoc.h"
#include "charts/ScreenTrace.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ChartViews.h"
#include "charts/ui/ZchartView.h"
#include "charts/ui/ZliveChartView.h"
#include "imagecore/LineScanHough.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "linescan/ui/LineScanViews.h"
#include "linescan/ui/ZlineScanBaseView.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "signal/C2DTrace.h"
#include "signal/SignalClasses.h"
#include "support/ChartAxisSpan.h"
#include "support/DrawnText.h"
#include "support/InContext.h"
#include "support/LineScanTestSupport.h"
#include "support/LineScanWindowFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

class LineScanWindow : public LineScanWindowFixture {
protected:
    // A scan with two segments, saved as a document saves it.
    std::string writeScan() {
        InContext<ZlineScanBaseDoc> doc;
        doc.m_bAutoDelete = false;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.EnsureSegmentTable());
        doc.segments.Append({0, 0, 2, 4});
        doc.segments.Append({3, 6, 5, 0});
        const std::string path = dir.file("stored.zzl");
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    // A scan of 64 points a row, 60 rows; its pattern moves 7 points a row back along the
    // line, or, mirrored, along it.
    std::string writeBandScan(bool mirrored = false) {
        InContext<TestScanDoc> doc;
        C2DTrace* band = startScan(doc, 60, 64, 1);
        EXPECT_NE(band, nullptr);
        if (band != nullptr && mirrored)
            for (int32_t r = 0; r < 60; ++r)
                for (int32_t i = 0; i < 64; ++i)
                    static_cast<uint16_t*>(band->data->data)[size_t(r) * 64 + size_t(i)] =
                        uint16_t(((i - 7 * r) % 251 + 251) % 251);
        const std::string path = dir.file(mirrored ? "mirrored.zzl" : "band.zzl");
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
};

void mouse(QWidget* w, QEvent::Type type, QPoint p) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint p) {
    mouse(w, QEvent::MouseButtonPress, p);
    mouse(w, QEvent::MouseButtonRelease, p);
}

} // namespace

TEST_F(LineScanWindow, AStoredScanOpensInAChartWindowAndTakesItsCommands) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ASSERT_EQ(doc->views().size(), 1u);
    EXPECT_NE(dynamic_cast<ZlineScanBaseView*>(doc->views().front()), nullptr);
    EXPECT_EQ(doc->segmentCount(), 2);

    EXPECT_FALSE(frame->SendCommand(ID_SETTINGS_USE_INTERLACE)); // greyed in a stored scan
    ASSERT_TRUE(frame->SendCommand(ID_LINESCAN_SLOPE_VELOCITIES));
    ASSERT_NE(app->context().slopeVelocityResults, nullptr);
    EXPECT_EQ(app->context().slopeVelocityResults->RowCount(), 3);

    ASSERT_TRUE(frame->SendCommand(ID_EDIT_DELETE_ALL_SLOPES));
    EXPECT_EQ(doc->segmentCount(), 0);
    EXPECT_FALSE(frame->SendCommand(ID_LINESCAN_SLOPE_VELOCITIES)); // nothing to report now

    const bool before = doc->settings.showcbvcorrel;
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CBV_CORRELATION));
    EXPECT_NE(doc->settings.showcbvcorrel, before);
}

// Segments drawn with the mouse in the real view: two clicks make one, the rubber line is
// painted while the second end moves, Esc drops a half-made one, Del removes the grabbed.
TEST_F(LineScanWindow, SegmentsAreDrawnWithTheMouseAndEscDropsAHalfMadeOne) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    auto* view = dynamic_cast<ZlineScanBaseView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    const std::optional<SegmentPixelMap> map = view->segmentMap();
    ASSERT_TRUE(map.has_value());
    const QRect chart = view->chartArea();
    const QPoint p1(chart.left() + 20, chart.top() + chart.height() / 2), p2 = p1 + QPoint(40, -20);

    ASSERT_TRUE(frame->SendCommand(ID_TOOL_DIMENSION_LINES));
    CCmdUI state(ID_TOOL_DIMENSION_LINES);
    ASSERT_TRUE(view->OnCmdMsg(ID_TOOL_DIMENSION_LINES, &state));
    EXPECT_EQ(state.m_nCheck, 1);
    click(view, p1);
    ASSERT_EQ(doc->segmentCount(), 1);
    mouse(view, QEvent::MouseMove, p2);
    ASSERT_TRUE(view->editor().rubberShown());
    // The rubber line is in the painted window, over the chart.
    const QImage shot = view->grab().toImage();
    const QPoint mid = (p1 + p2) / 2;
    EXPECT_EQ(shot.pixelColor(mid).rgb(), view->palette().color(QPalette::Text).rgb());

    click(view, p2);
    ASSERT_EQ(doc->segmentCount(), 1);
    EXPECT_EQ(doc->segments.unfinished(), -1);
    const SlopeSegment& s = doc->segments.at(0);
    const auto timeAt = [&](QPoint p) {
        return (map->scrollOrigin - map->chartLeft + p.x()) * map->secondsPerPixel;
    };
    EXPECT_DOUBLE_EQ(s.x1, timeAt(p1));
    EXPECT_DOUBLE_EQ(s.x2, timeAt(p2));
    EXPECT_DOUBLE_EQ(s.y1, map->valueAt(p1.y() - map->chartBottom));
    EXPECT_DOUBLE_EQ(s.y2, map->valueAt(p2.y() - map->chartBottom));
    EXPECT_TRUE(doc->IsModified());

    // A second segment begun and abandoned.
    click(view, p1 + QPoint(100, 0));
    ASSERT_EQ(doc->segmentCount(), 2);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    EXPECT_EQ(doc->segmentCount(), 1);
    EXPECT_EQ(view->editor().mouseMode, SlopeSegmentEditor::kNormal);
    EXPECT_FALSE(frame->SendCommand(ID_EDIT_DELETE)); // nothing selected

    // In normal mode a press by the second end grabs it; Del then removes the segment.
    mouse(view, QEvent::MouseButtonPress, p2 + QPoint(2, 2));
    EXPECT_EQ(doc->selectedSegment, 0);
    mouse(view, QEvent::MouseButtonRelease, p2 + QPoint(2, 2));
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_DELETE));
    EXPECT_EQ(doc->segmentCount(), 0);
}

TEST_F(LineScanWindow, TheViewsCommandsReachTheirDialogsAndTheReview) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    auto* view = dynamic_cast<ZlineScanBaseView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    doc->settings.showcbvvcoef = false; // its chart would take the focus from the scan

    script.answerDialog<CLineScanCbvParamsDlg>([](CLineScanCbvParamsDlg& d) { d.settings.gap = 4; });
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_CBV_CALC_PARAMETERS));
    EXPECT_EQ(doc->settings.gap, 4);
    EXPECT_EQ(theProfile.GetInt("correlation", "gap", 0), 4);

    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_VELOCITY));

    // The scan goes to a new review chart, whose view takes its spectrum.
    const size_t before = app->docManager().allDocuments().size();
    ASSERT_TRUE(frame->SendCommand(ID_LINESCAN_CBV_FFT));
    processFor(0);
    ASSERT_EQ(app->docManager().allDocuments().size(), before + 1);
    CReviewDoc* review = nullptr;
    for (CDocument* d : app->docManager().allDocuments())
        if (auto* r = dynamic_cast<CReviewDoc*>(d)) review = r;
    ASSERT_NE(review, nullptr);
    ASSERT_GE(review->content.traces.GetSize(), 2);
    EXPECT_EQ(static_cast<ZZTrace*>(review->content.traces[0])->name, doc->traces.scanTrace->name);
    review->SetModifiedFlag(false);

    // Set trace as linescan is for a two-dimensional active trace.
    view->SetActiveTrace(doc->traces.scanTrace);
    CCmdUI state(ID_SET_TRACE_AS_LINESCAN);
    ASSERT_TRUE(view->OnCmdMsg(ID_SET_TRACE_AS_LINESCAN, &state));
    EXPECT_TRUE(state.m_bEnabled);
    view->SetActiveTrace(doc->traces.cbv);
    ASSERT_TRUE(view->OnCmdMsg(ID_SET_TRACE_AS_LINESCAN, &state));
    EXPECT_FALSE(state.m_bEnabled);
}

// The Hough trace's value axis covers both halves of the accumulator: where the axis
// reads the angle a column stands for, the view shows that column, forward flow below
// 90 degrees and reversed flow above it.
TEST_F(LineScanWindow, TheHoughAxisReadsTheAngleOfEveryColumnBothWays) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    auto* view = dynamic_cast<ZlineScanBaseView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    doc->settings.showcbvvcoef = false;
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_VELOCITY));
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_HOUGH));
    processFor(0);
    ASSERT_NE(doc->hough, nullptr);
    ASSERT_EQ(doc->hough->data->width, uint32_t(kHoughColumns));
    auto* st = dynamic_cast<C2DScreenTrace*>(view->logic().screenTraces.Lookup(doc->hough));
    ASSERT_NE(st, nullptr);
    // Row 0 holds each column's own number; eight pixels a column.
    auto* row = static_cast<uint16_t*>(doc->hough->data->getAddress(0));
    for (int32_t a = 0; a < kHoughColumns; ++a)
        row[a] = uint16_t(a);
    const HoughAngleAxis axis = HoughAxis(doc->thetaMin);
    st->SetUnitsPerPixel(axis.step / 8);
    EXPECT_NEAR(HoughColumnDegrees(255, doc->thetaMin), 90.0, 1e-6); // theta 0: no finite speed
    EXPECT_NEAR(HoughColumnDegrees(0, doc->thetaMin) + HoughColumnDegrees(510, doc->thetaMin), 180.0, 1e-6);
    // Column 0 is one step short of pi/2 - theta = thetaMin, the slowest speed voted.
    EXPECT_NEAR(HoughColumnDegrees(0, doc->thetaMin), doc->thetaMin * 180 / M_PI + axis.step, 1e-6);
    for (int32_t a : {0, 1, 60, 254, 255, 256, 400, 509, 510}) {
        const double degrees = HoughColumnDegrees(a, doc->thetaMin);
        const int32_t y = int32_t(std::lround(-degrees / st->unitsPerPixel - st->offsetPixels));
        EXPECT_NEAR(st->PixelToValue(y), degrees, st->unitsPerPixel) << a; // what the axis reads there
        EXPECT_EQ(st->ValueAt(0, y), double(a)) << a;
    }
}

// Window > average cbv vs correlation limit opens a chart over the correlation limit: its
// x ruler reads in that unit, not in time.
TEST_F(LineScanWindow, TheLimitChartsXRulerReadsTheCorrelationLimit) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    doc->settings.showcbvvcoef = false;
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_VELOCITY));
    ASSERT_EQ(app->context().cbvLimitChart, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CBV_CORRELATION_LIMIT));
    processFor(0);
    ASSERT_TRUE(doc->settings.showcbvvcoef);
    ASSERT_NE(app->context().cbvLimitChart, nullptr);
    CDocument& chart = app->context().cbvLimitChart->chartDocument();
    ASSERT_FALSE(chart.views().empty());
    auto* view = dynamic_cast<ZliveChartView*>(chart.views().front());
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> texts = drawnTexts(view->xRuler());
    const auto drew = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(drew("correlation limit"));
    for (const char* time : {"hours", "minutes", "seconds"})
        EXPECT_FALSE(drew(time)) << time;
    chart.SetModifiedFlag(false);
}

// The limit chart shows its 250 bins across its width (limits 0 to 1) and the average
// velocity within its height whichever way the cells move: back along the line every
// average is negative, and nothing of it may lie below the chart.
TEST_F(LineScanWindow, TheLimitChartsAxesSpanTheLimitsAndTheAverages) {
    for (bool along : {false, true}) {
        SCOPED_TRACE(along ? "along the line" : "back along the line");
        auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan(along)));
        ASSERT_NE(doc, nullptr);
        processFor(0);
        doc->settings.showcbvvcoef = false;
        ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_VELOCITY));
        ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CBV_CORRELATION_LIMIT));
        processFor(0);
        auto* chart = dynamic_cast<ZliveChartDoc*>(app->context().cbvLimitChart);
        ASSERT_NE(chart, nullptr);
        auto* view = dynamic_cast<ZliveChartView*>(chart->views().front());
        ASSERT_NE(view, nullptr);
        const ChartViewLogic& l = view->logic();
        const ZZTrace* average = chart->content.TraceAt(0);
        ASSERT_NE(average, nullptr);
        ASSERT_EQ(l.activeTrace, average);
        const CScreenTrace* st = l.activeScreenTrace();
        ASSERT_NE(st, nullptr);
        double lo = 0.0, hi = 0.0;
        int measured = 0;
        for (uint32_t k = 0; k < average->data->count; ++k) {
            const double v = average->data->getValue(k) * average->yScale + average->yOffset;
            lo = std::min(lo, v), hi = std::max(hi, v);
            measured += v != 0.0;
        }
        const double x0 = l.scrollOrigin * l.secondsPerPixel;
        const double x1 = (double(l.scrollOrigin) + l.chartWidth()) * l.secondsPerPixel;
        const double y0 = st->PixelToValue(0), y1 = st->PixelToValue(-l.chartHeight());
        std::printf("%-19s x %.3f .. %.3f; y %.1f .. %.1f for averages %.1f .. %.1f (%d bins)\n",
                    along ? "along the line" : "back along the line", x0, x1, y0, y1, lo, hi, measured);
        ASSERT_GT(measured, 0);
        EXPECT_EQ(lo < 0.0, !along);
        EXPECT_NEAR(x0, 0.0, l.secondsPerPixel);
        EXPECT_NEAR(x1, 250 * 0.004, l.secondsPerPixel);
        EXPECT_NEAR(y0, lo, st->unitsPerPixel);
        EXPECT_NEAR(y1, hi, st->unitsPerPixel);
        // Resized or maximised, the limits still span the chart (not 0 to 16).
        auto* window = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
        ASSERT_NE(window, nullptr);
        for (bool maximised : {false, true}) {
            if (maximised)
                window->showMaximized();
            else
                window->resize(1600, 1000);
            processFor(0);
            const double left = l.scrollOrigin * l.secondsPerPixel;
            const double right = (double(l.scrollOrigin) + l.chartWidth()) * l.secondsPerPixel;
            EXPECT_NEAR(left, 0.0, l.secondsPerPixel) << (maximised ? "maximised" : "resized");
            EXPECT_NEAR(right, 250 * 0.004, l.secondsPerPixel) << (maximised ? "maximised" : "resized");
        }
        chart->SetModifiedFlag(false);
        chart->OnCloseDocument();
        processFor(0);
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        processFor(0);
    }
}

// A scan saved as ".zzl" and opened again: Calculate velocity measures it as it measured the
// scan before the save, and says the velocity where the user looks.
TEST_F(LineScanWindow, AReopenedScanCalculatesItsVelocityAsTheFreshScanDid) {
    std::vector<double> fresh;
    std::string path;
    {
        InContext<TestScanDoc> doc;
        ASSERT_NE(startScan(doc, 60, 64, 1), nullptr);
        doc.RecalculateAll();
        ASSERT_NE(doc.traces.cbv, nullptr);
        for (uint32_t k = 0; k < doc.traces.cbv->data->count; ++k)
            fresh.push_back(doc.traces.cbv->data->getValue(k));
        path = dir.file("calculated.zzl");
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    ASSERT_TRUE(std::any_of(fresh.begin(), fresh.end(), [](double v) { return v != -1.0; }));
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    doc->settings.showcbvvcoef = false;
    ASSERT_NE(doc->traces.cbv, nullptr);
    doc->traces.cbv->data->fill(-1.0); // what the reopened scan shows comes from this calculation
    frame->SetMessageText(std::string());
    ASSERT_TRUE(frame->SendCommand(ID_CALCULATE_VELOCITY));
    ASSERT_EQ(doc->traces.cbv->data->count, uint32_t(fresh.size()));
    for (uint32_t k = 0; k < doc->traces.cbv->data->count; ++k)
        EXPECT_DOUBLE_EQ(doc->traces.cbv->data->getValue(k), fresh[k]) << k;
    EXPECT_NE(frame->GetMessageText().find("velocity"), std::string::npos) << frame->GetMessageText();
}

// A scan saved and opened again shows its rows across the chart, not a second or two of
// rows at the start of an axis the ring's length long; resized or maximised, still so.
TEST_F(LineScanWindow, AReopenedScansTimeAxisSpansItsRows) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeBandScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    auto* view = dynamic_cast<ZlineScanBaseView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(doc->traces.scan2D, nullptr);
    expectTimeAxisSpansAsTheWindowGrows(view->logic(), *window,
                                        doc->traces.scan2D->data->count * doc->traces.scan2D->sampleInterval);
    doc->SetModifiedFlag(false);
}
