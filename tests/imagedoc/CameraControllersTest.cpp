// The camera controllers on the synthetic camera, frame by frame as the driver runs them:
// auto brightness reaching its target, the focus search finding the sharp image, and
// LoadCameraControllers starting both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "platform/camera/SyntheticCamera.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "support/ScopedProfile.h"

namespace {

// Time that passes only when the camera waits, so frames come at once and in step.
class SteppedClock final : public camera::CameraClock {
public:
    int64_t nowUs() override { return m_now; }
    void sleepForUs(int64_t us) override { m_now += us; }

private:
    int64_t m_now = 0;
};

// A synthetic camera acquiring into buffers of the test, its frames seen as the driver
// sees them: a view of the buffer, held until released.
class RunningCamera {
public:
    explicit RunningCamera(const camera::SyntheticCameraSettings& settings) : cam(settings, clock) {
        int32_t count = 0, bytes = 0;
        cam.requiredBufferCount(&count);
        cam.requiredBufferSize(&bytes);
        cam.sensorSize(&width, &height);
        buffers.assign(size_t(std::max(count, 4)), std::vector<uint8_t>(size_t(bytes)));
        for (auto& b : buffers)
            EXPECT_EQ(cam.announceBuffer(b.data(), b.size()), camera::kOk);
        EXPECT_EQ(cam.startAcquisition(-1), camera::kOk);
    }
    // f(image) for the next frame.
    template <class F> void nextFrame(F f) {
        camera::Frame frame;
        ASSERT_EQ(cam.waitFrame(1000, &frame), camera::kOk);
        CZZchildimage image(width, height, frame.memory, width, int32_t(frame.number) * 2, 0, 0,
                            size_t(width) * size_t(height));
        f(image);
        cam.releaseFrame(frame);
    }

    SteppedClock clock;
    camera::SyntheticCamera cam;
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> buffers;
};

// The program-wide controllers start each test as constructed (the program-state reset).
class CameraControllers : public ::testing::Test {
protected:
    ScopedProfile profile;
};

// A small frame: the loops run hundreds of frames.
camera::SyntheticCameraSettings smallCamera(int32_t width, int32_t height) {
    camera::SyntheticCameraSettings s;
    s.width = width;
    s.height = height;
    return s;
}

} // namespace

TEST_F(CameraControllers, AutoBrightnessReachesItsTargetOnTheSyntheticCamera) {
    struct Case {
        const char* name;
        int32_t startFlash; // 0: the flash Init starts with
        int32_t target;
    };
    const Case cases[] = {
        {"from dark", 0, 170},
        {"from too bright", 4500, 120},
        {"a dim target", 2500, 60},
    };
    for (const Case& c : cases) {
        RunningCamera run(smallCamera(384, 288));
        double fps = 0.0;
        run.cam.getFrameRate(&fps);
        // The lamp lights for the flash duration inside a longer exposure.
        run.cam.setExposure(10000.0);
        run.cam.setFlashStartDelay(0.0);
        run.cam.setFlashOutput(true);
        theFlashControl.LoadSettings();
        theFlashControl.target = c.target;
        theFlashControl.Init(fps);
        if (c.startFlash > 0) theFlashControl.SetFlash(c.startFlash);
        run.cam.setFlashDuration(theFlashControl.flash);

        std::vector<int32_t> brightness, flash;
        for (int i = 0; i < 700; ++i) {
            run.nextFrame([&](CZZimage& image) { theFlashControl.Update(&image); });
            run.cam.setFlashDuration(theFlashControl.flash);
            brightness.push_back(theFlashControl.brightness);
            flash.push_back(theFlashControl.flash);
        }
        ASSERT_GT(std::abs(brightness.front() - c.target), 3 * theFlashControl.goodError) << c.name;
        // Settled: every one of the last frames is good, the flash holds still and is the
        // last good one.
        for (size_t i = brightness.size() - 100; i < brightness.size(); ++i)
            ASSERT_LT(std::abs(brightness[i] - c.target), theFlashControl.goodError)
                << c.name << ": frame " << i << " brightness " << brightness[i];
        const auto [low, high] = std::minmax_element(flash.end() - 100, flash.end());
        EXPECT_LE(*high - *low, 5) << c.name;
        EXPECT_EQ(theFlashControl.lastGood, theFlashControl.flash) << c.name;
        EXPECT_GE(theFlashControl.flash, theFlashControl.flashMin) << c.name;
        EXPECT_LE(theFlashControl.flash, theFlashControl.flashMax) << c.name;
    }
}

TEST_F(CameraControllers, FocusSearchFindsTheSyntheticCamerasFocus) {
    for (const double inFocus : {2500.0, -15000.0, 21000.0, 32000.0}) {
        camera::SyntheticCameraSettings s = smallCamera(640, 480);
        s.inFocus = inFocus;
        s.focus = 0.0;
        RunningCamera run(s);
        run.cam.setFlashStartDelay(0.0);
        run.cam.setFlashDuration(900.0);
        run.cam.setFlashOutput(true);
        theFocusControl.LoadSettings();
        theFocusControl.Init();
        // The focus motor goes where the search asks, the next frame is measured, and the
        // search is told its value until it asks for the same place twice.
        int32_t position = theFocusControl.position;
        int steps = 0;
        for (; steps < 60; ++steps) {
            run.cam.setFocusPosition(position);
            run.nextFrame([&](CZZimage& image) { theFocusControl.Measure(&image); });
            const int32_t next = theFocusControl.search.Next(theFocusControl.focus);
            if (next == position) break;
            position = next;
        }
        EXPECT_LT(steps, 60) << inFocus;
        EXPECT_LE(std::fabs(position - run.cam.inFocusPosition()), s.depthOfField)
            << "in focus at " << inFocus << ", search ended at " << position;
    }
}

TEST_F(CameraControllers, LoadCameraControllersLoadsAndStartsBoth) {
    theProfile.WriteString("autoflashcontrol", "brighttarget3", "140");
    theProfile.WriteString("autoflashcontrol", "flashrc3", "2.0");
    theProfile.WriteString("autofocuscontrol", "fmethod", "4");
    theProfile.WriteString("autofocuscontrol", "fminrange", "300");
    theProfile.WriteString("autofocuscontrol", "minstep", "16");
    theFlashControl.rect = CRect(1, 1, 5, 5);
    theFlashControl.flash = 2000;
    theFocusControl.rect = CRect(1, 1, 5, 5);
    theFocusControl.misses = 3;
    LoadCameraControllers(25.0);
    EXPECT_EQ(theFlashControl.target, 140);
    EXPECT_EQ(theFlashControl.timeConstant, 2.0);
    EXPECT_TRUE(theFlashControl.rect.IsRectEmpty());
    EXPECT_EQ(theFlashControl.flash, 500);
    EXPECT_EQ(theFlashControl.lastGood, 500);
    EXPECT_DOUBLE_EQ(theFlashControl.coefficient, 1.0 - std::exp(-1.0 / (25.0 * 2.0)));
    EXPECT_EQ(theFocusControl.method, 4);
    EXPECT_EQ(theFocusControl.search.minRange, 300);
    EXPECT_TRUE(theFocusControl.rect.IsRectEmpty());
    EXPECT_EQ(theFocusControl.misses, 0);
    EXPECT_EQ(theFocusControl.step, 16);
    EXPECT_EQ(theFocusControl.position, -7675);
}

// At start-up no camera is open: the shell's load reads both controllers' settings and starts
// the flash loop at the rate a camera driver starts from.
TEST_F(CameraControllers, StartUpLoadsThemAtTheRateACameraDriverStartsFrom) {
    theProfile.WriteString("autoflashcontrol", "flashrc3", "2.0");
    theProfile.WriteString("autofocuscontrol", "fmethod", "4");
    AppContext context;
    installCameraControllers(context);
    ASSERT_NE(context.cameraControllers, nullptr);
    context.cameraControllers->LoadCameraControllers();
    EXPECT_EQ(theFlashControl.timeConstant, 2.0);
    EXPECT_EQ(theFocusControl.method, 4);
    EXPECT_DOUBLE_EQ(theFlashControl.coefficient, 1.0 - std::exp(-1.0 / (CFrameGrabber().fgGetFps() * 2.0)));
}
