#pragma once
// A live-video document on a small synthetic camera under a constant light, saving into a
// recording folder of its own under the base name "nail", its clock driven by the test. The
// document owns the camera driver; the fixture reaches the camera through it. Its template
// hands the document a context of the fixture's own, as the program's templates hand theirs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "support/CameraDriverFixture.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/ZBasicDocTestSupport.h"

// "-%y%m%d%H%M%S" of a local time.
inline std::string stamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "-%y%m%d%H%M%S", &local);
    return text;
}

class LiveDocFixture : public ZBasicDocFixture {
protected:
    LiveDocFixture() { tmpl.setContext(&context); }
    // The camera installed (not opened) and the recording folder made.
    void prepareCamera() {
        theProfile.WriteInt("ueyeP", "flashduration", 500);
        theProfile.WriteInt("autoflashcontrol", "flashon", 0);
        library.settings.width = 96;
        library.settings.height = 64;
        library.settings.noise = 0.0;
        library.present = true;
        camera::installCameraLibrary(&library);
        recordings = dir.file("rec");
        ASSERT_EQ(::mkdir(recordings.c_str(), 0755), 0);
        context.record.recorddir = recordings;
        context.record.basename = "nail";
    }
    // A new document from the live template, on the test's clock.
    void openDocument() {
        doc = dynamic_cast<ZBasicfgDoc*>(tmpl.OpenDocumentFile(std::string()));
        ASSERT_NE(doc, nullptr);
        doc->setClock([this] { return clock; });
    }
    // The document goes with its driver, which closes the camera.
    void TearDown() override {
        if (doc != nullptr) doc->OnCloseDocument();
        uninstallCameraLibrary();
    }
    // The document's camera driver.
    CFrameGrabber& grabber() { return doc->grabber(); }
    // A new frame, polled for as the idle loop does.
    void nextFrame() {
        int k = 0;
        while (grabber().fgWaitFrame() != kFrameWaitNewFrame && ++k < 10000) {
        }
        ASSERT_LT(k, 10000) << "no frame came";
    }
    std::string recorded(const std::string& name) const { return recordings + "/" + name; }
    bool savedWithImage(const std::string& stem) const {
        return IsRegularFile(recorded(stem + ".vt1")) && IsRegularFile(recorded(stem + ".bmp"));
    }

    SyntheticLibrary library;
    // Declared before the template, whose documents reach it as they go.
    AppContext context;
    CDocTemplate tmpl{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicfgDoc)};
    ZBasicfgDoc* doc = nullptr;
    std::string recordings;
    std::time_t clock = 1765800000;
};
