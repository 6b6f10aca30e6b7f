// The idle pass: what it polls, in which order, and when it asks for more.

#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestDoubles.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"

namespace {

class IdleTest : public ShellFixture {
protected:
    // Start-up with these modules, the instrument input installed and opened; the call
    // log starts empty.
    void startWith(int tav, int vantrel, int dynacap) {
        writeSettings("[Settings]\ntavEN=" + std::to_string(tav) + "\nvantrelEN=" + std::to_string(vantrel) +
                      "\ndynacapEN=" + std::to_string(dynacap) + "\n");
        app->context().tav1 = &tav1;
        ASSERT_TRUE(start());
        calls.calls.clear();
    }
};

// The pass pumps the devices and hands nothing on itself: the instrument's block goes from
// the input to the monitor document, the camera's frame from the driver to its subscribers,
// both within the pump. The shell asks only for the trigger, the grabbing and the record error.
TEST_F(IdleTest, OnePassPumpsTheDevicesInOrder) {
    startWith(1, 1, 1);
    app->context().tav1Doc = &tav1Doc;
    app->context().cameraDriver = &camera;
    app->context().liveView = &liveView;
    camera.waitResult = kFrameWaitNewFrame;
    camera.trigger = 1;
    camera.grabbing = true;

    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_EQ(calls.calls,
              (std::vector<std::string>{"tav1.deliverBlock", "cam.fgWaitFrame", "cam.fgTriggerPending",
                                        "cam.fgIsGrabbing", "cam.fgCheckRecordError"}));
    // The hardware trigger goes to the main window as the Trigger key would.
    app->frame.runQueue();
    EXPECT_EQ(app->frame.ran, (std::vector<unsigned>{ID_CONTROLS_TRIGGER}));
    EXPECT_TRUE(stopLog().empty());

    // One block a pass.
    calls.calls.clear();
    app->OnIdle(1);
    EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "tav1.deliverBlock"), 1);
}

// When the pass asks for more: while the instrument monitor runs or the camera grabs.
TEST_F(IdleTest, MoreWhileTheMonitorRunsOrTheCameraGrabs) {
    struct Case {
        const char* name;
        int tav, vantrel;
        bool doc, running, view, grabbing;
        bool more;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"nothing open", 1, 1, false, false, false, false, false, {}},
        {"monitor stopped", 1, 1, true, false, false, false, false, {}},
        {"monitor running", 1, 1, true, true, false, false, true, {"tav1.deliverBlock"}},
        {"instrument module off", 0, 1, true, true, false, false, false, {}},
        {"live view, camera idle",
         0,
         1,
         false,
         false,
         true,
         false,
         false,
         {"cam.fgWaitFrame", "cam.fgTriggerPending", "cam.fgIsGrabbing"}},
        {"live view, camera grabbing",
         0,
         1,
         false,
         false,
         true,
         true,
         true,
         {"cam.fgWaitFrame", "cam.fgTriggerPending", "cam.fgIsGrabbing"}},
        {"grabbing without a live view", 0, 1, false, false, false, true, false, {}},
        {"imaging module off", 1, 0, false, false, true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartApp();
        startWith(c.tav, c.vantrel, 0);
        app->context().cameraDriver = &camera;
        app->context().tav1Doc = c.doc ? &tav1Doc : nullptr;
        app->context().liveView = c.view ? &liveView : nullptr;
        tav1Doc.running = c.running;
        camera.grabbing = c.grabbing;
        camera.recordOk = 1;

        EXPECT_EQ(app->OnIdle(0), c.more);
        std::vector<std::string> devices;
        for (const std::string& call : calls.calls)
            if (call != "cam.fgCheckRecordError") devices.push_back(call);
        EXPECT_EQ(devices, c.calls);
    }
}

// A recording that failed to write stops every window: each view (or its document when
// the view leaves Stop to it), each child frame and the main frame, the line-scan
// documents kept outside the template list included.
TEST_F(IdleTest, RecordingErrorStopsEveryWindow) {
    startWith(0, 1, 1);
    app->context().cameraDriver = &camera;
    CDocument* image1 = app->context().imageTemplate->OpenDocumentFile("");
    CDocument* image2 = app->context().imageTemplate->OpenDocumentFile("");
    CDocument* scan = app->context().linescanTemplate->OpenDocumentFile("");
    ASSERT_TRUE(image1 && image2 && scan);
    StopFrame frameA, frameB, frameC;
    frameA.name = "a";
    frameB.name = "b";
    frameC.name = "c";
    StopView viewA, viewB, viewC;
    viewA.name = "a";
    viewA.frame = &frameA;
    viewB.name = "b";
    viewB.frame = &frameB;
    viewB.handlesStop = false;
    viewC.name = "c";
    viewC.frame = &frameC;
    image1->AddView(&viewA);
    image2->AddView(&viewB);
    scan->AddView(&viewC);

    camera.recordOk = 1;
    app->OnIdle(0);
    EXPECT_TRUE(stopLog().empty());

    camera.recordOk = 0;
    app->OnIdle(1);
    std::vector<std::string> got = stopLog();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "main");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"doc:ZBasicDoc", "frame:a", "frame:b", "frame:c", "main",
                                             "view:a", "view:c"}));
    // Sent at once, not queued.
    EXPECT_FALSE(app->frame.HasPostedCommands());
}

TEST_F(IdleTest, RecordingErrorsAreTheImagingModulesConcern) {
    startWith(1, 0, 1);
    app->context().cameraDriver = &camera;
    camera.recordOk = 0;
    app->OnIdle(0);
    EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "cam.fgCheckRecordError"), 0);
    EXPECT_TRUE(stopLog().empty());
}

} // namespace
