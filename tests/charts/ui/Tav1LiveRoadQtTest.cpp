// The real program, offscreen, with the instrument module on: a new examination opens the
// live window and the instrument monitor and starts both, the monitor on the synthetic
// Doppler source and the camera after it; the instrument is told of the live start, and
// Start/Pause stops both and tells it of the freeze.

#include <gtest/gtest.h>

#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/sound/Ctav1.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/res/commands.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

TEST(Tav1LiveRoad, AStartRunsTheMonitorThenTheCameraAndTellsTheInstrument) {
    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed(script);
    ProgramRoad road;
    road.installCamera(320, 240);
    registerChartViews();
    road.installers.emplace_back([](AppContext& context) { installTav1Input(context); });
    road.changedDefaults = {{"tavEN=0", "tavEN=1"}};
    road.extraDefaults = "\n[MainWindow]\nTAV1=1\n[synthetic doppler]\nalways=1\n";
    road.start(dir, script, VANTREL_RES_DIR);
    ASSERT_NE(road.frame, nullptr);
    // The program's own log, beside it.
    const auto logText = [&] { return dir.read("vantrel.log").value_or(""); };

    // Both windows open and start: the monitor first, the camera half a second later.
    ASSERT_TRUE(waitFor(
        [&] {
            ITav1Doc* tav = road.app->context().tav1Doc;
            ICameraDriver* camera = road.app->context().cameraDriver;
            return tav != nullptr && tav->IsMonitorRunning() && road.app->context().liveView != nullptr &&
                   camera != nullptr && camera->fgIsGrabbing();
        },
        10000));
    ASSERT_NE(tav1Capture(), nullptr);
    EXPECT_TRUE(tav1Capture()->isSynthetic());
    const std::string started = logText();
    const size_t liveStart = started.find("B255\r");
    ASSERT_NE(liveStart, std::string::npos) << "the instrument is told of the live start";
    // The monitor takes the instrument's blocks while the camera runs.
    const int delivered = tav1Capture()->deliveredCount();
    ASSERT_TRUE(waitFor([&] { return tav1Capture()->deliveredCount() > delivered + 2; }, 5000));
    auto* view = dynamic_cast<ZBasicfgView*>(road.app->context().liveView);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->framesDrawn() > 2; }, 5000));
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
    closeTav1Input();
}
