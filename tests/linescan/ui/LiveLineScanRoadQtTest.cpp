// The live line scan on the live camera road, in the real program offscreen: measuring
// lines drawn over the live image along the synthetic camera's capillary loops, Window >
// Linescan, live video stopped and started, the idle pass sampling each new frame into the
// live scan, then the recalculation. Each method must report the speed the scene's cells move
// at, with its sign, or say that it cannot resolve it, and nothing where they stand still.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>

#include "charts/AxisRuler.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ChartViews.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "linescan/LineScanResults.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LineScanViews.h"
#include "linescan/ui/LiveLineScanView.h"
#include "linescan/ui/ZlineScanBaseView.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/ZZTrace.h"
#include "support/CameraLineScan.h"
#include "support/ChartAxisSpan.h"
#include "support/DimTestSupport.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SpaceTimeScan.h"
#include "support/TempDir.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// Scan rows a run collects.
constexpr int kRows = 240;
constexpr int kFirstPoint = 10, kLength = 120;

// What the scan reports for a run, as the video's velocity takes it.
struct Verdict {
    double got = 0.0;   // px/s: the mean of the accepted rows (the slope segments' for Hough)
    double share = 0.0; // of the rows accepted (for Hough: 1 when there is a segment)
    VelocityResolution resolution;
};

// A scene point where the live image shows it: the driver mirrors the camera both ways.
CPoint framePoint(camera::ScenePoint p) {
    const CPoint q = scenePixel(p);
    return CPoint(kWidth - 1 - q.x, kHeight - 1 - q.y);
}

// A short line across the vessel at centreline point i, half its width long.
std::vector<CPoint> across(const camera::SyntheticLoop& loop, int i) {
    const camera::ScenePoint a = loop.centreline[size_t(i - 1)], b = loop.centreline[size_t(i + 1)];
    const camera::ScenePoint c = loop.centreline[size_t(i)];
    const double len = std::hypot(b.x - a.x, b.y - a.y), half = std::max(1.0, loop.widths[size_t(i)] / 4);
    const double nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
    return {framePoint({c.x - nx, c.y - ny}), framePoint({c.x + nx, c.y + ny})};
}

void printVerdict(const char* method, int loop, const Verdict& v, double truth) {
    const std::string note = resolutionText(v.resolution);
    std::printf("live line scan, %s, camera loop %i: %.1f px/s for %.1f (%+.2f %%), %.0f %% accepted%s%s\n",
                method, loop, v.got, truth, truth != 0 ? 100 * (v.got - truth) / std::fabs(truth) : 0.0,
                100 * v.share, note.empty() ? "" : ", ", note.c_str());
}

// A moving loop's velocity within tolerance of the truth; a still one none.
void expectVerdict(const char* method, int loop, const Verdict& v, double truth, double tolerance) {
    printVerdict(method, loop, v, truth);
    if (truth == 0.0) {
        EXPECT_EQ(v.resolution.verdict, VelocityVerdict::none) << method << " loop " << loop;
    } else {
        EXPECT_EQ(v.resolution.verdict, VelocityVerdict::velocity) << method << " loop " << loop;
        EXPECT_NEAR(v.got, truth, tolerance * std::fabs(truth)) << method << " loop " << loop;
    }
}

class LiveLineScanRoad : public ::testing::Test {
protected:
    void SetUp() override {
        road.library.settings.loops = 8;
        road.library.settings.cellSpeeds = "4 6 3 0 -4 -6 -3 0";
        road.installCamera(kWidth, kHeight);
        registerChartViews();
        registerLineScanViews();
        road.start(dir, script, VANTREL_RES_DIR);
        ASSERT_TRUE(waitFor([&] { return road.app->context().liveView != nullptr; }));
        view = dynamic_cast<ZBasicfgView*>(road.app->context().liveView);
        ASSERT_NE(view, nullptr);
        doc = &view->GetDocument();
        ASSERT_TRUE(waitFor([&] { return doc->grabber().fgIsGrabbing() && view->framesDrawn() > 1; }));
        ASSERT_NE(road.library.camera, nullptr);
    }
    void TearDown() override {
        // Nothing the runs left is kept: no save question stops a window from closing.
        const auto unmodified = [&] {
            for (CDocument* d : road.app->docManager().allDocuments())
                d->SetModifiedFlag(false);
            if (ILiveLineScan* scan = road.app->context().liveLineScan) scan->markUnmodified();
        };
        if (road.app && road.frame != nullptr) {
            // Window > Close All closes the scan too, though closing the live window leaves
            // no other one active; the scan it stops opens its velocity chart, which a
            // second Close All closes.
            for (int pass = 0; pass < 2; ++pass) {
                unmodified();
                road.frame->OnCloseAll();
                processFor(0);
            }
            EXPECT_TRUE(road.frame->childFrames().empty());
        }
        if (road.app) road.shutDown();
    }

    // Replaces the live image's items by these lines, the first the measuring line and the
    // second (if any) the temporal second one, each chosen as the user does, in the live view.
    void drawLines(const std::vector<std::vector<CPoint>>& lines) {
        doc->CurrentList().RemoveAll();
        for (const auto& pts : lines)
            doc->CurrentList().AddCopy(makeDim<CDimLine>(pts).get());
        view->tools().currentDim = 0;
        ASSERT_TRUE(sendToLiveWindow(ID_MEASURING_LINE));
        if (lines.size() > 1) {
            view->tools().currentDim = 1;
            ASSERT_TRUE(sendToLiveWindow(ID_SECOND_MEASURING_LINE));
        }
    }

    // A command given in the live window, as the user gives it after clicking on it: the
    // charts a stop opens take the focus.
    bool sendToLiveWindow(unsigned id) {
        view->ActivateFrame();
        processFor(0);
        return road.frame->SendCommand(id);
    }

    // Window > Linescan from the live window: the one live scan, which it gives to the view.
    ZlineScanDoc* openScan() {
        EXPECT_TRUE(sendToLiveWindow(ID_WINDOW_LINESCAN));
        processFor(0);
        auto* scan = dynamic_cast<ZlineScanDoc*>(road.app->context().liveLineScan);
        if (scan != nullptr) EXPECT_EQ(scan->ownerView, view);
        return scan;
    }

    // The rows a scan takes while the events are handled, counted by its velocity trace's head.
    struct RowCount {
        explicit RowCount(const ZZTrace& t) : cbv(t), last(t.head) {}
        uint64_t operator()() {
            rows += (cbv.head + cbv.data->count - last) % cbv.data->count;
            last = cbv.head;
            return rows;
        }
        bool atLeast(uint64_t n, int ms) {
            return waitFor([&] { return (*this)() >= n; }, ms);
        }
        const ZZTrace& cbv;
        uint32_t last;
        uint64_t rows = 0;
    };

    // Live video stopped and started again (which starts the scan), kRows rows, stopped.
    // The cbv of every row the run committed, oldest first.
    std::vector<double> run(ZlineScanDoc& scan) {
        if (doc->grabber().fgIsGrabbing()) EXPECT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        EXPECT_FALSE(doc->grabber().fgIsGrabbing());
        EXPECT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        EXPECT_TRUE(scan.running);
        return collect(scan);
    }
    // kRows rows of the running scan, then live video stopped (which stops the scan) and the
    // recalculation. The cbv of every row committed, oldest first.
    std::vector<double> collect(ZlineScanDoc& scan) {
        const uint32_t size = scan.traces.cbv->data->count;
        RowCount rows(*scan.traces.cbv);
        EXPECT_TRUE(rows.atLeast(uint64_t(kRows), 60000)) << rows.rows;
        EXPECT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        EXPECT_FALSE(scan.running);
        scan.RecalculateAll();
        std::vector<double> cbv;
        const uint32_t n = uint32_t(std::min<uint64_t>(rows.rows, size));
        for (uint32_t k = n; k > 0; --k)
            cbv.push_back(scan.traces.cbv->data->getValue((scan.traces.cbv->head + size - k) % size));
        return cbv;
    }

    // The scan's velocity record, as a video line's row takes it.
    static Verdict reported(ZlineScanDoc& scan) {
        CResultRecord record;
        scan.ShowVelocityResult(&record);
        Verdict v;
        v.got = record.m_values.size() > 2 ? record.m_values[2] : 0.0;
        v.share = record.m_values.size() > 5 ? record.m_values[5] / 100 : 0.0;
        v.resolution = resolutionOf(record);
        return v;
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    ProgramRoad road;
    ZBasicfgView* view = nullptr;
    ZBasicfgDoc* doc = nullptr;
};

} // namespace

TEST_F(LiveLineScanRoad, EachMethodGivesTheCameraCellSpeedsBack) {
    camera::SyntheticCamera& cam = *road.library.camera;
    const double fps = view->GetDocument().grabber().fgGetFps();
    ASSERT_GT(fps, 0.0);

    // Window > Linescan from the live window opens the one live scan and gives it to the view.
    ZlineScanDoc* scan = openScan();
    ASSERT_NE(scan, nullptr);
    // One row a frame: the camera's frames are whole frames. Settings as the CBV
    // calculation parameters dialog sets them: rows four frames apart are correlated (every
    // speed of the scene moves a whole number of pixels in four), and Hough runs at the stop.
    scan->settings.useinterlace = false;
    scan->settings.gap = 4;
    scan->settings.dohough = true;
    scan->SetNoPtsToSample(kRows + 60);

    for (int loop = 0; loop < cam.loopCount(); ++loop) {
        const double truth = cam.loop(loop).speed * fps;
        SCOPED_TRACE(loop);
        // One line along the centreline; the stop runs the Hough pass as well.
        scan->settings.cbvmethod = 0;
        drawLines({centrelinePoints(cam.loop(loop), kFirstPoint, kLength, framePoint)});
        ASSERT_NE(scan->traces.scanTrace, nullptr);
        run(*scan);
        // With Hough the record is the slope segments' summary, without it the mean of every
        // accepted row of the run.
        const Verdict hough = reported(*scan);
        scan->settings.dohough = false;
        expectVerdict("one line", loop, reported(*scan), truth, 0.02);
        scan->settings.dohough = true;
        std::vector<double> slopes;
        for (int i = 0; i < scan->segmentCount(); ++i)
            slopes.push_back(SlopeVelocity(scan->segments.at(i)));
        printVerdict("hough", loop, {hough.got, slopes.empty() ? 0.0 : 1.0, {}}, truth);
        if (truth == 0.0) {
            EXPECT_TRUE(slopes.empty());
        } else {
            ASSERT_FALSE(slopes.empty());
            EXPECT_NEAR(hough.got, truth, 0.03 * std::fabs(truth));
        }

        // Two short lines across the vessel 24 points apart along the straight arterial limb.
        // The cells change from one frame to the next at these speeds: in ten samples their
        // transits can be placed at whole frames only, which the method does not take for a
        // velocity. A longer window may place them; when it is named, it measures them.
        scan->settings.cbvmethod = 2;
        scan->settings.coeflimit = 0.8;
        scan->settings.dohough = false;
        drawLines({across(cam.loop(loop), 30), across(cam.loop(loop), 54)});
        run(*scan);
        const Verdict v = reported(*scan);
        printVerdict("two lines", loop, v, truth);
        if (truth == 0.0) {
            EXPECT_EQ(v.resolution.verdict, VelocityVerdict::none);
        } else if (v.resolution.verdict == VelocityVerdict::velocity) {
            EXPECT_NEAR(v.got, truth, 0.02 * std::fabs(truth));
        } else if (v.resolution.setting == ResolvingSetting::points) {
            EXPECT_GT(v.resolution.value, scan->settings.noofpoints);
            const int32_t points = scan->settings.noofpoints;
            scan->settings.noofpoints = v.resolution.value;
            run(*scan);
            const Verdict named = reported(*scan);
            printVerdict("two lines, the points named", loop, named, truth);
            // A run records frames anew: the window named measures them, names a longer one,
            // or (too few of this run's rows placed a transit) says one line resolves them.
            if (named.resolution.verdict == VelocityVerdict::velocity)
                EXPECT_NEAR(named.got, truth, 0.02 * std::fabs(truth));
            else if (named.resolution.setting == ResolvingSetting::points)
                EXPECT_GT(named.resolution.value, v.resolution.value);
            else
                EXPECT_EQ(resolutionText(named.resolution), "below resolution: one line would resolve it");
            scan->settings.noofpoints = points;
        } else {
            EXPECT_EQ(resolutionText(v.resolution), "below resolution: one line would resolve it");
        }
        scan->settings.coeflimit = 0.2;
        scan->settings.dohough = true;
    }
}

// Live video already running when Window > Linescan is chosen: the scan fills from the
// window's opening, without live video being stopped and started, and its rows give the
// cells' speed back.
TEST_F(LiveLineScanRoad, AScanOpenedDuringLiveVideoFillsAtOnce) {
    camera::SyntheticCamera& cam = *road.library.camera;
    const double fps = view->GetDocument().grabber().fgGetFps();
    ASSERT_GT(fps, 0.0);
    // The settings the scan opens with: one row a frame, rows four frames apart correlated.
    theProfile.WriteInt("linescan", "useinterlace", 0);
    theProfile.WriteInt("correlation", "gap", 4);
    theProfile.WriteInt("linescan", "NoPtsToSample", kRows + 60);
    ASSERT_EQ(road.app->context().liveLineScan, nullptr);
    const int loop = 0;
    const double truth = cam.loop(loop).speed * fps;
    ASSERT_NE(truth, 0.0);
    // The measuring line is chosen before any scan is open, as the user does.
    drawLines({centrelinePoints(cam.loop(loop), kFirstPoint, kLength, framePoint)});
    ASSERT_TRUE(doc->grabber().fgIsGrabbing());

    ASSERT_TRUE(sendToLiveWindow(ID_WINDOW_LINESCAN));
    auto* scan = dynamic_cast<ZlineScanDoc*>(road.app->context().liveLineScan);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->ownerView, view);
    EXPECT_TRUE(doc->grabber().fgIsGrabbing()) << "live video went on";
    ASSERT_TRUE(scan->running) << "the scan runs with the live video";
    ASSERT_NE(scan->traces.scanTrace, nullptr);
    ASSERT_NE(scan->traces.scan2D, nullptr);
    // Rows holding the line's pixels arrive with the next frames.
    const uint32_t head = scan->traces.scan2D->head;
    ASSERT_TRUE(waitFor([&] { return scan->traces.scan2D->head != head; })) << "no row arrived";
    const uint32_t rows = scan->traces.scan2D->rowValues->count;
    EXPECT_GT(scan->traces.scan2D->rowValues->getValue((scan->traces.scan2D->head + rows - 1) % rows), 0.0)
        << "a sampled row";

    collect(*scan);
    expectVerdict("opened during live video", loop, reported(*scan), truth, 0.02);
}

// The scan window's own buttons stop and start the live video, beside its scroll bar.
TEST_F(LiveLineScanRoad, TheScanWindowsButtonsStopAndStartTheLiveVideo) {
    ZlineScanDoc* scan = openScan();
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->views().empty());
    auto* scanView = dynamic_cast<ZlineScanView*>(scan->views().front());
    ASSERT_NE(scanView, nullptr);
    QToolBar* buttons = scanView->liveButtons();
    ASSERT_NE(buttons, nullptr);
    const QList<QAction*> actions = buttons->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text().toStdString(), "Live video");
    EXPECT_EQ(actions[1]->text().toStdString(), "stop");
    EXPECT_TRUE(buttons->isVisible());
    EXPECT_LE(buttons->geometry().right(), scanView->scrollBar().geometry().left());
    EXPECT_EQ(buttons->geometry().bottom(), scanView->scrollBar().geometry().bottom());
    EXPECT_GE(buttons->height(), buttons->minimumSizeHint().height());

    ASSERT_TRUE(doc->grabber().fgIsGrabbing());
    actions[1]->trigger(); // stop
    EXPECT_FALSE(doc->grabber().fgIsGrabbing());
    actions[1]->trigger(); // stopped stays stopped
    EXPECT_FALSE(doc->grabber().fgIsGrabbing());
    actions[0]->trigger(); // Live video starts it
    EXPECT_TRUE(doc->grabber().fgIsGrabbing());
    actions[0]->trigger(); // and, running, stops it
    EXPECT_FALSE(doc->grabber().fgIsGrabbing());
}

// While the scan runs its window shows the time of the rows on screen and the velocity of the
// newest ones: the time ruler's span moves on by the time the rows took, and the status box
// gives the cells' speed in the scan's units, or why there is none where they stand still.
TEST_F(LiveLineScanRoad, TheRunningScanShowsItsTimeAndVelocity) {
    camera::SyntheticCamera& cam = *road.library.camera;
    const double fps = view->GetDocument().grabber().fgGetFps();
    ASSERT_GT(fps, 0.0);
    ZlineScanDoc* scan = openScan();
    ASSERT_NE(scan, nullptr);
    ASSERT_FALSE(scan->views().empty());
    auto* scanView = dynamic_cast<LiveLineScanView*>(scan->views().front());
    ASSERT_NE(scanView, nullptr);
    CStatusDlg* const box = road.frame->statusBox();
    ASSERT_NE(box, nullptr);

    // Loops of the scene whose cells move 4 px a frame, and stand still.
    for (const int loop : {0, 3}) {
        const double truth = cam.loop(loop).speed * fps;
        SCOPED_TRACE(loop);
        drawLines({centrelinePoints(cam.loop(loop), kFirstPoint, kLength, framePoint)});
        ASSERT_NE(scan->traces.cbv, nullptr);
        // Live video stopped and started again starts the scan; its window is looked at.
        if (doc->grabber().fgIsGrabbing()) ASSERT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        ASSERT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        ASSERT_TRUE(scan->running);
        scanView->GetParentFrame()->ActivateFrame();
        processFor(0);

        const ZZTrace& cbv = *scan->traces.cbv;
        RowCount count(cbv);
        // The span the time ruler labels, in seconds.
        const auto span = [&] {
            const CAxis& axis = scanView->xRuler().Axis();
            return std::pair(axis.origin * axis.scale, (axis.origin + axis.length) * axis.scale);
        };
        // Some rows in, so that the high-pass has settled and the status shows the newest rows.
        ASSERT_TRUE(count.atLeast(uint64_t(3 * fps), 30000));
        processFor(0);
        // The ruler read and the rows counted with no event between.
        const auto before = span();
        const uint64_t rowsBefore = count();
        ASSERT_TRUE(count.atLeast(rowsBefore + uint64_t(2 * fps), 30000));
        processFor(0);
        const auto after = span();
        const double elapsed = double(count() - rowsBefore) * cbv.sampleInterval;
        // The ruler moves by whole pixels.
        const double slack = 1.5 * scanView->logic().secondsPerPixel;
        std::printf("live line scan, camera loop %i: ruler %.2f .. %.2f s, %.2f s later %.2f .. %.2f s\n",
                    loop, before.first, before.second, elapsed, after.first, after.second);
        EXPECT_NEAR(after.first - before.first, elapsed, slack);
        EXPECT_NEAR(after.second - before.second, elapsed, slack);

        const std::string shown = box->GetLine(LiveLineScanView::kVelocityLine);
        std::printf("  status: \"%s\" for %.1f px/s\n", shown.c_str(), truth);
        double got = 0.0;
        char units[32] = {};
        if (truth == 0.0) {
            EXPECT_EQ(shown, "velocity = no velocity");
        } else {
            ASSERT_EQ(std::sscanf(shown.c_str(), "velocity = %lf %31s", &got, units), 2) << shown;
            EXPECT_NEAR(got, truth, 0.02 * std::fabs(truth));
            EXPECT_STREQ(units, "pixel/s");
        }
        ASSERT_TRUE(sendToLiveWindow(ID_LIVE_VIDEO));
        EXPECT_FALSE(scan->running);
    }
}

// A run shorter than the ring saved from the scan window (File > Save As, the copy opened as
// offered) opens as the rows the run gave: its window spans their time, however it is sized,
// and Calculate velocity gives the cells' speed from the rows measured, not from a ring
// mostly empty.
TEST_F(LiveLineScanRoad, ARunShorterThanTheRingIsSavedAndReopenedAsItsRows) {
    camera::SyntheticCamera& cam = *road.library.camera;
    const double fps = view->GetDocument().grabber().fgGetFps();
    ASSERT_GT(fps, 0.0);
    ZlineScanDoc* scan = openScan();
    ASSERT_NE(scan, nullptr);
    scan->settings.useinterlace = false;
    scan->settings.gap = 4;
    scan->settings.dohough = false;
    // Room for twice the run.
    scan->SetNoPtsToSample(2 * kRows);
    const int loop = 0;
    const double truth = cam.loop(loop).speed * fps;
    ASSERT_NE(truth, 0.0);
    drawLines({centrelinePoints(cam.loop(loop), kFirstPoint, kLength, framePoint)});
    run(*scan);
    // The rows the run gave, by its own clock: a few may come after the last the test counted.
    const double dt = scan->traces.scanTrace->sampleInterval;
    const auto rows = uint32_t(std::lround(scan->runSeconds / dt));
    ASSERT_GE(rows, uint32_t(kRows));
    ASSERT_LT(rows, uint32_t(2 * kRows));

    ASSERT_FALSE(scan->views().empty());
    scan->views().front()->GetParentFrame()->ActivateFrame();
    processFor(0);
    const std::string path = dir.file("run.zzl");
    script.saveFileAnswers.push_back(path);
    script.answers.push_back(IDYES); // the copy opened
    ASSERT_TRUE(road.frame->SendCommand(ID_FILE_SAVE_AS));
    processFor(0);
    ZlineScanBaseDoc* saved = nullptr;
    for (CDocument* d : road.app->docManager().allDocuments())
        if (auto* s = dynamic_cast<ZlineScanBaseDoc*>(d); s != nullptr && s != scan) saved = s;
    ASSERT_NE(saved, nullptr) << "the copy opened";
    ASSERT_NE(saved->traces.scan2D, nullptr);
    EXPECT_EQ(saved->traces.scan2D->data->count, rows) << "rows stored";
    ASSERT_FALSE(saved->views().empty());
    auto* savedView = dynamic_cast<ZlineScanBaseView*>(saved->views().front());
    ASSERT_NE(savedView, nullptr);
    auto* window = dynamic_cast<QMdiSubWindow*>(savedView->GetParentFrame());
    ASSERT_NE(window, nullptr);
    expectTimeAxisSpansAsTheWindowGrows(savedView->logic(), *window, rows * dt);

    // Calculate velocity in the reopened scan's window, as the user gives it.
    saved->settings.showcbvvcoef = saved->settings.showcbvcorrel = false;
    window->showNormal();
    savedView->GetParentFrame()->ActivateFrame();
    processFor(0);
    road.frame->SetMessageText(std::string());
    ASSERT_TRUE(road.frame->SendCommand(ID_CALCULATE_VELOCITY));
    const std::string said = road.frame->GetMessageText();
    double got = 0.0;
    const size_t at = said.find("velocity ");
    ASSERT_NE(at, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "velocity %lf", &got), 1) << said;
    CResultRecord record;
    const auto head = int32_t(saved->traces.cbv->head);
    fillVelocityRecord(*saved->traces.cbv, saved->traces.correlation, head, head, saved->settings.coeflimit,
                       record);
    std::printf("saved run of %u rows in a ring of %i: \"%s\" for %.1f px/s, %.0f %% of the rows accepted\n",
                rows, 2 * kRows, said.c_str(), truth, record.m_values[5]);
    EXPECT_NEAR(got, truth, 0.02 * std::fabs(truth));
    EXPECT_GT(record.m_values[5], 75.0) << "of the rows measured";
}
