// The real program, offscreen, with the instrument module on: a new examination opens the
// live window and the instrument monitor and starts both, the monitor on the synthetic
// Doppler source and the camera after it; the instrument is told of the live start, and
// Start/Pause stops both and tells it of the freeze. Letters typed into the running
// monitor, through the main window's shortcut map as the keyboard types them, are markers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>

#include "charts/ChartMarker.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "charts/ui/ZchartView.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/sound/Ctav1.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/res/commands.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

// The program, in its own profile and folder, with a camera and the instrument module on the
// synthetic Doppler source.
struct MonitorRoad {
    MonitorRoad() {
        road.installCamera(320, 240);
        registerChartViews();
        road.installers.emplace_back([this](AppContext& context) { context.tav1 = &input; });
        road.changedDefaults = {{"tavEN=0", "tavEN=1"}};
        road.extraDefaults = "\n[MainWindow]\nTAV1=1\n[synthetic doppler]\nalways=1\n";
        road.start(dir, script, VANTREL_RES_DIR);
    }
    void close() {
        processFor(0);
        road.frame->OnCloseAll();
        processFor(0);
        road.shutDown();
    }
    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    // The program's instrument input, as main makes it: gone after the program.
    Tav1Input input;
    ProgramRoad road;
};

} // namespace

TEST(Tav1LiveRoad, AStartRunsTheMonitorThenTheCameraAndTellsTheInstrument) {
    MonitorRoad program;
    ProgramRoad& road = program.road;
    ASSERT_NE(road.frame, nullptr);
    // The program's own log, beside it.
    const auto logText = [&] { return program.dir.read("vantrel.log").value_or(""); };

    // Both windows open and start: the monitor first, the camera half a second later.
    ASSERT_TRUE(waitFor([&] {
        ITav1Doc* tav = road.app->context().tav1Doc;
        ICameraDriver* camera = road.app->context().cameraDriver;
        return tav != nullptr && tav->IsMonitorRunning() && road.app->context().liveView != nullptr &&
               camera != nullptr && camera->fgIsGrabbing();
    }));
    ASSERT_NE(program.input.capture(), nullptr);
    EXPECT_TRUE(program.input.capture()->isSynthetic());
    const std::string started = logText();
    const size_t liveStart = started.find("B255\r");
    ASSERT_NE(liveStart, std::string::npos) << "the instrument is told of the live start";
    // The monitor takes the instrument's blocks while the camera runs.
    const int delivered = program.input.capture()->deliveredCount();
    ASSERT_TRUE(waitFor([&] { return program.input.capture()->deliveredCount() > delivered + 2; }));
    auto* view = dynamic_cast<ZBasicfgView*>(road.app->context().liveView);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->framesDrawn() > 2; }));
    EXPECT_EQ(logText().find("B001\r"), std::string::npos);

    // Start/Pause (F10) stops both; the instrument is told of the freeze.
    road.frame->SendCommand(ID_START_PAUSE);
    processFor(0);
    EXPECT_FALSE(road.app->context().cameraDriver->fgIsGrabbing());
    EXPECT_FALSE(road.app->context().tav1Doc->IsMonitorRunning());
    EXPECT_NE(logText().find("B001\r", liveStart), std::string::npos);
    EXPECT_NE(logText().find("tav1::stop", liveStart), std::string::npos);

    road.frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

namespace {

// The window of a view in front and the view with the focus, as a click on it leaves them.
bool focusOn(CMDIFrameWndQt& frame, QWidget* w) {
    QMdiSubWindow* sub = nullptr;
    for (QWidget* p = w; p != nullptr && sub == nullptr; p = p->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(p);
    if (sub == nullptr) return false;
    frame.activateWindow();
    frame.mdiArea()->setActiveSubWindow(sub);
    w->setFocus(Qt::MouseFocusReason);
    return QApplication::focusWidget() == w;
}

std::vector<std::string> markerLabels(const ZchartDoc& doc) {
    std::vector<std::string> out;
    for (POSITION pos = doc.content.markers.GetHeadPosition(); pos != nullptr;)
        out.push_back(static_cast<const CMarker*>(doc.content.markers.GetNext(pos))->label);
    return out;
}

} // namespace

TEST(Tav1LiveRoad, LettersTypedIntoTheRunningMonitorAreMarkers) {
    MonitorRoad program;
    ProgramRoad& road = program.road;
    auto* frame = dynamic_cast<CMDIFrameWndQt*>(road.frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(waitFor([&] {
        ITav1Doc* tav = road.app->context().tav1Doc;
        return tav != nullptr && tav->IsMonitorRunning() && road.app->context().liveView != nullptr;
    }));
    auto* monitor = dynamic_cast<Ctav1Doc*>(road.app->context().tav1Doc);
    ASSERT_NE(monitor, nullptr);
    ASSERT_FALSE(monitor->views().empty());
    auto* chart = dynamic_cast<QWidget*>(monitor->views().front());
    auto* live = dynamic_cast<QWidget*>(road.app->context().liveView);
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(waitFor([&] {
        frame->activateWindow();
        return QApplication::activeWindow() == frame;
    }));

    // The live window in front when the main window's keys were last brought up to date:
    // its display keys (A, C, Shift+C) were live then. Then a click on the monitor and the
    // letters at once, before any idle pass.
    ASSERT_TRUE(focusOn(*frame, live));
    frame->OnIdleUpdateCmdUI();
    ASSERT_TRUE(focusOn(*frame, chart));
    std::vector<std::string> expected = markerLabels(*monitor);
    const std::pair<char, Qt::KeyboardModifiers> typed[] = {
        {'a', Qt::NoModifier}, {'c', Qt::NoModifier}, {'C', Qt::ShiftModifier}, {'b', Qt::NoModifier}};
    for (const auto& [character, mods] : typed) {
        QTest::keyClick(QApplication::focusWidget(), character, mods);
        expected.push_back(std::string(1, character));
    }
    EXPECT_EQ(markerLabels(*monitor), expected);

    road.frame->SendCommand(ID_START_PAUSE);
    program.close();
}

// The run's start mark moves with the samples as the monitor scrolls: after each block its
// box still ends at the chart column of its time, where a full redraw would draw it.
TEST(Tav1LiveRoad, TheStartMarkStaysAtItsTimeWhileTheMonitorScrolls) {
    MonitorRoad program;
    ProgramRoad& road = program.road;
    ASSERT_TRUE(waitFor([&] {
        ITav1Doc* tav = road.app->context().tav1Doc;
        return tav != nullptr && tav->IsMonitorRunning();
    }));
    auto* monitor = dynamic_cast<Ctav1Doc*>(road.app->context().tav1Doc);
    ASSERT_NE(monitor, nullptr);
    ASSERT_FALSE(monitor->views().empty());
    auto* chart = dynamic_cast<ZchartView*>(monitor->views().front());
    ASSERT_NE(chart, nullptr);
    const ChartViewLogic& logic = chart->logic();
    CMarker* start = nullptr;
    for (POSITION pos = monitor->content.markers.GetHeadPosition(); pos != nullptr;) {
        auto* marker = static_cast<CMarker*>(monitor->content.markers.GetNext(pos));
        if (marker->label == kRunStartLabel) start = marker;
    }
    ASSERT_NE(start, nullptr);

    int moved = 0;
    for (int step = 0; step < 6; ++step) {
        // A block that moves the samples less than a pixel leaves the picture where it is.
        const int32_t scrolled = logic.liveScrolled;
        ASSERT_TRUE(waitFor([&] { return logic.liveScrolled != scrolled; }));
        const CMarkerItem* item = logic.markerItems.Lookup(start);
        ASSERT_NE(item, nullptr);
        const int64_t column = int64_t(std::trunc(start->x / logic.secondsPerPixel)) - logic.scrollOrigin;
        if (column < 0) break;
        EXPECT_EQ(item->box.right, column) << "after scroll step " << step;
        ++moved;
    }
    EXPECT_GT(moved, 2) << "the monitor scrolled while the mark was on the chart";

    road.frame->SendCommand(ID_START_PAUSE);
    program.close();
}
