// The image view's companion charts and checks through the real windows: Window > Grey
// level and Histogram open live charts that follow the view, Ctrl+D whitens the profile's
// line as an undoable step, Shift+F8 logs the diagonals to "vignette.csv", F8 checks the
// row under the pointer, Window > Image Results brings the table forward, and activation
// fills every status line.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ChartWindowFixture.h"
#include "charts/ui/ZchartView.h"
#include "charts/ui/ZliveChartView.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "imagedoc/ui/ImageViews.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/WindowPlacement.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "shell/ui/ResultsViews.h"
#include "shell/ui/StatusDlg.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"
#include "support/DrawnText.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// The field at index of each line of a log.
std::vector<std::string> fieldOfLines(const std::string& log, size_t index) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        size_t from = 0;
        for (size_t i = 0; i < index && from != std::string::npos; ++i) {
            from = line.find(',', from);
            if (from != std::string::npos) ++from;
        }
        if (from != std::string::npos) out.push_back(line.substr(from, line.find(',', from) - from));
        start = end + 1;
    }
    return out;
}

// What the x ruler of a live chart's window says, as it paints it.
std::vector<std::string> xRulerTexts(ILiveChart* chart) {
    auto* doc = dynamic_cast<ZliveChartDoc*>(chart);
    if (doc == nullptr || doc->views().empty()) return {};
    auto* view = dynamic_cast<ZliveChartView*>(doc->views().front());
    return view != nullptr ? drawnTexts(view->xRuler()) : std::vector<std::string>{};
}

bool drew(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// What a live chart's window shows of its axes: x from the chart's left edge to its right,
// the active trace's values from its bottom edge to its top.
struct ShownRange {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, xPixel = 0, yPixel = 0; // and one pixel of each
};
ShownRange shownRange(ILiveChart* chart) {
    auto* doc = dynamic_cast<ZliveChartDoc*>(chart);
    if (doc == nullptr || doc->views().empty()) return {};
    auto* view = dynamic_cast<ZchartView*>(doc->views().front());
    if (view == nullptr || view->logic().activeScreenTrace() == nullptr) return {};
    const ChartViewLogic& l = view->logic();
    const CScreenTrace& st = *l.activeScreenTrace();
    return {l.scrollOrigin * l.secondsPerPixel,
            (double(l.scrollOrigin) + l.chartWidth()) * l.secondsPerPixel,
            st.PixelToValue(0),
            st.PixelToValue(-l.chartHeight()),
            l.secondsPerPixel,
            st.unitsPerPixel};
}

std::vector<double> valuesOf(const CdataVect* data) {
    std::vector<double> out;
    if (data == nullptr) return out;
    for (uint32_t i = 0; i < data->count; ++i)
        out.push_back(data->getValue(i));
    return out;
}

class ImageCharts : public ChartWindowFixture {
protected:
    void SetUp() override {
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        startShell(switches, [] {
            registerImageViews();
            registerResultsViews();
        });
        ASSERT_NE(app->context().imageTemplate, nullptr);
        ASSERT_NE(app->context().profileTemplate, nullptr);
        doc = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
        ASSERT_NE(doc, nullptr);
        app->context().record.recorddir = dir.path();
        doc->m_image = patternImage(40, 30);
        doc->SetTitle("nailfold");
        view = dynamic_cast<ZBasicView*>(doc->views().front());
        ASSERT_NE(view, nullptr);
        view->resize(41, 31);
        processFor(0);
    }
    void TearDown() override {
        ChartWindowFixture::TearDown();
        // The attachers outlive the test: later chart tests would open windows for
        // results tables and images they expect to stay windowless.
        for (const char* docClass : {"ZBasicDoc", "ZBasicfgDoc", "ZDimDoc", "CResultDoc"})
            unregisterViewFactory(docClass);
    }
    // A line from (10, 5) to (15, 5), the current dimension.
    void drawLine() {
        const int32_t index = doc->AddDimension(CPoint(10, 5), CDimList::line);
        const CPoint end(15, 5);
        doc->AddDimensionPoint(index, &end);
        view->tools().currentDim = index;
    }
    // Calibrated at 0.5 um a pixel, the line drawn, its profile and the histogram open.
    void openCalibratedCharts() {
        doc->calibrated = 1;
        doc->userunits = "um";
        doc->magx = doc->magy = 0.5;
        drawLine();
        ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
        ASSERT_TRUE(command(ID_WINDOW_HISTOGRAM));
        processFor(0);
    }
    bool command(unsigned id) {
        view->setFocus();
        return view->OnCmdMsg(id, nullptr);
    }
    void moveTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }

    ZBasicDoc* doc = nullptr;
    ZBasicView* view = nullptr;
};

TEST_F(ImageCharts, GreyLevelOpensTheProfileOfTheCurrentLineAndFollowsItsDrag) {
    drawLine();
    ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
    processFor(0);
    ASSERT_NE(app->context().greyLevelChart, nullptr);
    auto* chart = dynamic_cast<ZliveChartDoc*>(app->context().greyLevelChart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetTitle(), "Grey level profile");
    EXPECT_FALSE(chart->IsModified());
    EXPECT_EQ(chart->sourceView(), static_cast<CView*>(view));
    ASSERT_NE(chart->trace(), nullptr);
    EXPECT_EQ(chart->trace()->name, "nailfold line");
    // Pixel (x, y) holds x + 10 y.
    EXPECT_EQ(valuesOf(chart->GetTraceData()), (std::vector<double>{60, 61, 62, 63, 64}));

    // Dragging the line two rows down: the profile follows it.
    app->context().imageTool = MouseTool::select;
    const QPoint grab(10, 5), drop(10, 7);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), view->mapToGlobal(QPointF(grab)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(drop), view->mapToGlobal(QPointF(drop)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(valuesOf(chart->GetTraceData()), (std::vector<double>{80, 81, 82, 83, 84}));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(drop), view->mapToGlobal(QPointF(drop)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);

    // A second time the same chart comes back; closing it ends the view's pointer.
    ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
    EXPECT_EQ(app->context().greyLevelChart, static_cast<ILiveChart*>(chart));
    EXPECT_EQ(app->context().profileTemplate->documents().size(), 1u);
    chart->OnCloseDocument();
    processFor(0);
    EXPECT_EQ(app->context().greyLevelChart, nullptr);
    // The view goes on without it.
    view->UpdateProfile();
    view->repaint();
}

TEST_F(ImageCharts, HistogramCountsTheRoiAndFollowsTheBrightnessDialog) {
    doc->m_roi = CRect(0, 0, 4, 2);
    ASSERT_TRUE(command(ID_WINDOW_HISTOGRAM));
    processFor(0);
    auto* chart = dynamic_cast<ZliveChartDoc*>(app->context().histogramChart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetTitle(), "Histogram");
    EXPECT_FALSE(chart->IsModified());
    ASSERT_NE(chart->trace(), nullptr);
    EXPECT_EQ(chart->trace()->name, "nailfold");
    // Rows 0 and 1 of columns 0 to 3: levels 0-3 and 10-13 once each.
    std::vector<double> expected(256, 0.0);
    for (int level : {0, 1, 2, 3, 10, 11, 12, 13})
        expected[size_t(level)] = 1.0;
    EXPECT_EQ(valuesOf(chart->GetTraceData()), expected);

    // Every paint refreshes it from the pixels.
    doc->m_image->row(0)[0] = 200;
    view->repaint();
    expected[0] = 0.0;
    expected[200] = 1.0;
    EXPECT_EQ(valuesOf(chart->GetTraceData()), expected);

    // The brightness dialog changes the pixels live and the histogram with them.
    bool checked = false;
    script.answerDialog<CBrightContrastDlg>([&](CBrightContrastDlg& dlg) {
        dlg.m_contrast = CBrightContrastDlg::kContrastMax; // gain 0.1
        dlg.OnSliderMoved();
        std::array<int32_t, 256> counts{};
        doc->m_image->histogram(doc->m_roi, counts);
        const std::vector<double> live = valuesOf(chart->GetTraceData());
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(live[i], counts[i]) << i;
        EXPECT_NE(live, expected);
        checked = true;
    });
    doc->OnCmdMsg(ID_EDIT_ADJUST_BRIGHTNESS, nullptr);
    EXPECT_TRUE(checked);
}

// The companion charts read along their own x axes, not in time: the grey-level profile
// in the image's calibrated unit, the histogram in grey levels, and the profile that Find
// capillary width opens in the unit too.
TEST_F(ImageCharts, TheChartsXRulersShowTheirOwnUnitsNotTime) {
    ASSERT_NO_FATAL_FAILURE(openCalibratedCharts());
    const struct {
        const char* chart;
        ILiveChart* doc;
        const char* units;
    } cases[] = {{"grey level", app->context().greyLevelChart, "um"},
                 {"histogram", app->context().histogramChart, "level"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chart);
        const std::vector<std::string> texts = xRulerTexts(c.doc);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(drew(texts, c.units));
        for (const char* time : {"hours", "minutes", "seconds"})
            EXPECT_FALSE(drew(texts, time)) << time;
    }
    dynamic_cast<ZliveChartDoc*>(app->context().greyLevelChart)->OnCloseDocument();
    processFor(0);
    ASSERT_EQ(app->context().greyLevelChart, nullptr);

    // A line across a dark band: Find capillary width opens the profile anew and asks.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            doc->m_image->row(y)[x] = x >= 15 && x < 23 ? 40 : 200;
    const int32_t across = doc->AddDimension(CPoint(2, 12), CDimList::line);
    const CPoint end(37, 12);
    doc->AddDimensionPoint(across, &end);
    view->tools().currentDim = across;
    script.dialogs.push_back([](DialogData& data) {
        EXPECT_NE(dynamic_cast<CResultPromptDlg*>(&data), nullptr);
        return IDCANCEL;
    });
    ASSERT_TRUE(command(ID_FIND_CAPILLARY_WIDTH));
    processFor(0);
    ASSERT_NE(app->context().greyLevelChart, nullptr);
    const std::vector<std::string> texts = xRulerTexts(app->context().greyLevelChart);
    EXPECT_TRUE(drew(texts, "um"));
    EXPECT_FALSE(drew(texts, "minutes"));
}

// The companion charts show their data across their width and up to their height: a
// profile of a few samples and the 256 levels of a histogram fill the chart, not a corner
// of a fixed 0-1300 axis. A longer line gives a longer profile, shown whole again.
TEST_F(ImageCharts, TheChartsAxesSpanTheirData) {
    ASSERT_NO_FATAL_FAILURE(openCalibratedCharts());
    const auto check = [](const char* chart, ILiveChart* live) {
        SCOPED_TRACE(chart);
        ASSERT_NE(live, nullptr);
        auto* doc = dynamic_cast<ZliveChartDoc*>(live);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->trace(), nullptr);
        const std::vector<double> v = valuesOf(live->GetTraceData());
        ASSERT_FALSE(v.empty());
        const double span = double(v.size()) * doc->trace()->sampleInterval;
        const double top = *std::max_element(v.begin(), v.end());
        const ShownRange r = shownRange(live);
        std::printf("%-10s x %.2f .. %.2f for 0 .. %.2f; y %.2f .. %.2f for 0 .. %.2f\n", chart, r.x0, r.x1,
                    span, r.y0, r.y1, top);
        ASSERT_GT(r.xPixel, 0.0);
        EXPECT_NEAR(r.x0, 0.0, r.xPixel);
        EXPECT_NEAR(r.x1, span, r.xPixel);
        EXPECT_NEAR(r.y0, 0.0, r.yPixel);
        EXPECT_NEAR(r.y1, top, r.yPixel);
    };
    check("profile", app->context().greyLevelChart);
    check("histogram", app->context().histogramChart);

    // Resized, maximised and restored, each chart still spans its data, not the axis its
    // first width gave at the new width (0-4000 for 256 levels).
    for (ILiveChart* live : {app->context().greyLevelChart, app->context().histogramChart}) {
        auto* window = dynamic_cast<QMdiSubWindow*>(live->chartDocument().views().front()->GetParentFrame());
        ASSERT_NE(window, nullptr);
        window->resize(1600, 1000);
        processFor(0);
        check("resized", live);
        window->showMaximized();
        processFor(0);
        check("maximised", live);
        window->showNormal();
        window->resize(300, 200);
        processFor(0);
        check("restored small", live);
    }
    // Zoomed in with the keypad's +, the user's scale stays when the window grows.
    auto* histogram =
        dynamic_cast<ZchartView*>(app->context().histogramChart->chartDocument().views().front());
    ASSERT_NE(histogram, nullptr);
    const double fitted = histogram->logic().secondsPerPixel;
    histogram->setFocus();
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    QApplication::sendEvent(histogram, &plus);
    const double zoomed = histogram->logic().secondsPerPixel;
    EXPECT_DOUBLE_EQ(zoomed, fitted / 2);
    dynamic_cast<QMdiSubWindow*>(histogram->GetParentFrame())->resize(1200, 700);
    processFor(0);
    EXPECT_DOUBLE_EQ(histogram->logic().secondsPerPixel, zoomed);

    // A line six times as long: the profile comes back whole.
    const int32_t longer = doc->AddDimension(CPoint(2, 8), CDimList::line);
    const CPoint end(38, 8);
    doc->AddDimensionPoint(longer, &end);
    view->tools().currentDim = longer;
    ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
    processFor(0);
    ASSERT_GT(app->context().greyLevelChart->GetTraceData()->count, 30u);
    check("long line", app->context().greyLevelChart);
}

// A chart window kept as a sliver (a placement saved small) opens wide enough to read 256
// grey levels along its axis.
TEST_F(ImageCharts, TheHistogramOpensWideEnoughToReadItsLevels) {
    WindowPlacement{1, 0, 0, 0, 0, 0, 300, 145, 420}.save("ZliveChartView");
    ASSERT_TRUE(command(ID_WINDOW_HISTOGRAM));
    processFor(0);
    auto* chart = dynamic_cast<ZliveChartDoc*>(app->context().histogramChart);
    ASSERT_NE(chart, nullptr);
    auto* chartView = dynamic_cast<ZchartView*>(chart->views().front());
    ASSERT_NE(chartView, nullptr);
    const ChartViewLogic& l = chartView->logic();
    std::printf("histogram chart %d x %d px\n", l.chartWidth(), l.chartHeight());
    EXPECT_GE(l.chartWidth(), 256);
    EXPECT_GE(l.chartHeight(), 100);
    const ShownRange r = shownRange(app->context().histogramChart);
    EXPECT_NEAR(r.x1 - r.x0, 256.0, r.xPixel);
}

TEST_F(ImageCharts, SetRegionWhitensTheLineAsAStepThatCanBeUndone) {
    drawLine();
    doc->SetModifiedFlag(false);
    const auto before = patternImage(40, 30);
    // Without the profile window there are no listed pixels: nothing happens.
    ASSERT_TRUE(command(ID_SET_REGION));
    EXPECT_TRUE(samePixels(*doc->m_image, *before));
    EXPECT_FALSE(doc->IsModified());

    ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
    ASSERT_TRUE(command(ID_SET_REGION));
    for (int32_t x = 8; x < 18; ++x)
        EXPECT_EQ(doc->m_image->row(5)[x], x >= 10 && x < 15 ? 255 : before->row(5)[x]) << x;
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_imageNeedsWriting, 1);
    EXPECT_NE(doc->m_notes.find("set region to 255"), std::string::npos);
    ASSERT_TRUE(command(ID_EDIT_UNDO));
    EXPECT_TRUE(samePixels(*doc->m_image, *before));
}

TEST_F(ImageCharts, VignetteCheckLogsBothDiagonalsAndShowsTheNotes) {
    // Level 100 everywhere but a darker band across the middle rows.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            doc->m_image->row(y)[x] = uint8_t(y >= 12 && y < 18 ? 50 : 100);
    doc->m_imagePath = "nailfold.zzg";
    doc->m_captureSource = "camera";
    doc->m_captureTime = 1700000000;
    script.cancelDialog<CImagePropertiesDlg>();
    script.cancelDialog<CImagePropertiesDlg>();
    ASSERT_TRUE(command(ID_VIGNETTE_CHECK));

    // Two diagonals added to the current list; the current dimension is as it was.
    const CDimList& list = doc->CurrentList();
    ASSERT_EQ(list.GetCount(), 2);
    CPoint a, b;
    list.GetAt(0)->GetPoint(0, &a);
    list.GetAt(0)->GetPoint(1, &b);
    EXPECT_EQ(a, CPoint(5, 25));
    EXPECT_EQ(b, CPoint(35, 5));
    EXPECT_EQ(view->tools().currentDim, -1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(script.dialogCount<CImagePropertiesDlg>(), 1);

    const std::optional<std::string> log = dir.read("vignette.csv");
    ASSERT_TRUE(log);
    const std::string header = std::string(kVignetteHeader) + "\r\n";
    ASSERT_EQ(log->rfind(header, 0), 0u) << *log;
    const std::string row = log->substr(header.size());
    ASSERT_GE(row.size(), 2u);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    EXPECT_EQ(row.find("\r\n"), row.size() - 2) << "one row";
    EXPECT_EQ(row.rfind("nailfold.zzg,camera,", 0), 0u) << row;
    // Each diagonal crosses the band: minimum 50, maximum 100, 50 %.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 11) << row;
    EXPECT_NE(row.find(",50,100,50,"), std::string::npos) << row;
    EXPECT_NE(row.find(",1700000000,"), std::string::npos) << row;
    EXPECT_NE(doc->m_notes.find(row), std::string::npos);

    // A second check adds one row and no header.
    ASSERT_TRUE(command(ID_VIGNETTE_CHECK));
    const std::string again = dir.read("vignette.csv").value_or("");
    EXPECT_EQ(again.find(kVignetteHeader, 1), std::string::npos);
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 3);
}

// On an image of 10 x 10 the diagonals have no length: their fields stay empty rather
// than taking the profile the window showed before.
TEST_F(ImageCharts, VignetteCheckOfATinyImageLeavesItsFieldsEmpty) {
    drawLine();
    ASSERT_TRUE(command(ID_WINDOW_GREY_LEVEL));
    ASSERT_NE(app->context().greyLevelChart->GetTraceData(), nullptr);
    doc->m_image = patternImage(10, 10);
    doc->m_imagePath = "tiny.zzg";
    script.cancelDialog<CImagePropertiesDlg>();
    ASSERT_TRUE(command(ID_VIGNETTE_CHECK));
    const std::string log = dir.read("vignette.csv").value_or("");
    const std::string header = std::string(kVignetteHeader) + "\r\n";
    ASSERT_EQ(log.rfind(header, 0), 0u) << log;
    EXPECT_EQ(log.substr(header.size()).rfind("tiny.zzg,,,,,,,,,,0,", 0), 0u) << log;
}

TEST_F(ImageCharts, AutoCalibrationMeasuresTheRowUnderThePointerWhateverTheOrigin) {
    // Two dark bars down the image: a graticule on every row.
    for (int32_t y = 0; y < doc->m_image->height(); ++y)
        for (int32_t x : {5, 6, 20, 21})
            doc->m_image->row(y)[x] = 0;
    doc->m_origin = CPoint(0, 10);
    script.cancelDialog<CImagePropertiesDlg>();
    moveTo(QPoint(3, 20));
    ASSERT_TRUE(command(ID_AUTO_CALIBRATION));
    const std::string log = dir.read("autocal.csv").value_or("");
    // The row is the third field of the log's lines, after the header's.
    const std::vector<std::string> rows = fieldOfLines(log, 2);
    ASSERT_EQ(rows.size(), 2u) << log;
    EXPECT_EQ(rows[1], "20") << log;

    // Below the image nothing is measured and the user is told.
    moveTo(QPoint(3, 30));
    ASSERT_TRUE(command(ID_AUTO_CALIBRATION));
    EXPECT_EQ(dir.read("autocal.csv").value_or(""), log);
    EXPECT_TRUE(script.shown("needs a row inside the image"));
}

TEST_F(ImageCharts, ImageResultsBringsAnOpenTableForward) {
    ASSERT_TRUE(command(ID_WINDOW_IMAGE_RESULTS));
    EXPECT_EQ(app->context().imageResults, nullptr);
    app->context().OpenImageResults();
    processFor(0);
    ASSERT_NE(app->context().imageResults, nullptr);
    doc->views().front()->GetParentFrame()->ActivateFrame();
    processFor(0);
    ASSERT_TRUE(command(ID_WINDOW_IMAGE_RESULTS));
    processFor(0);
    auto* results = dynamic_cast<QWidget*>(app->context().imageResults->views().front());
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(frame->MDIGetActive(), app->context().imageResults->views().front()->GetParentFrame());
}

TEST_F(ImageCharts, ActivationFillsTheStatusLinesTheFocusReadoutAmongThem) {
    ASSERT_NE(frame->statusBox(), nullptr);
    app->context().focus.enable = 1;
    theFocusControl.on = 1;
    frame->statusBox()->SetLine(4, "stale");
    view->OnActivateView(true, view, nullptr);
    EXPECT_TRUE(frame->statusBox()->IsOwner(view));
    EXPECT_EQ(frame->statusBox()->GetLine(4), "");
    EXPECT_EQ(frame->statusBox()->GetLine(3).rfind("focus=", 0), 0u) << frame->statusBox()->GetLine(3);
    EXPECT_EQ(frame->statusBox()->GetLine(3), focusStatus(theFocusControl.focus));
    EXPECT_EQ(frame->statusBox()->GetLine(2), "size= 40.0x 30.0");
    EXPECT_EQ(frame->statusBox()->GetLine(6), "mag=1.000, 1.000");
    EXPECT_EQ(frame->statusBox()->GetLine(7), "zoom= 100%");
}

} // namespace
