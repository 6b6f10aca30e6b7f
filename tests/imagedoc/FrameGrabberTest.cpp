// The camera driver over a camera the test drives: its start without a camera, the
// buffers, the flash and exposure rules, frames, recording and restarts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "platform/camera/SyntheticCamera.h"
#include "shell/Neighbours.h"
#include "support/CameraDouble.h"
#include "support/CameraDriverFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/SpecialFiles.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"

namespace {

// The driver around each test: its settings file holds every default, so the first fginit
// (without a camera) forgets what an earlier test left in the module.
class DriverTest : public ::testing::Test {
protected:
    explicit DriverTest(camera::CameraLibrary& library) : m_library(library) {}
    void SetUp() override {
        saveSettings(ueyeSettingsTable(), UeyeSettings{});
        camera::installCameraLibrary(&m_library);
        installFrameGrabber();
        fginit();
    }
    // The module and the controllers back at their defaults for the tests that follow.
    void TearDown() override { resetCameraDriver(); }

    LogCapture log;
    ScopedProfile profile;

private:
    camera::CameraLibrary& m_library;
};

class FrameGrabber : public DriverTest {
protected:
    FrameGrabber() : DriverTest(library) {}

    // Starts the driver on a camera set up by configure.
    CameraDouble& open(std::function<void(CameraDouble&)> configure = {}) {
        library.present = true;
        library.configure = std::move(configure);
        EXPECT_TRUE(fginit());
        return *library.camera;
    }
    // n frames through the idle poll.
    void deliver(int n) {
        for (int k = 0; k < n; ++k) {
            ++library.camera->queued;
            EXPECT_EQ(fgWaitFrame(), 6);
        }
    }

    CameraLibraryDouble library;
};

// The first pixel of a movie frame tells which camera frame it came from.
int64_t frameNumberOf(const CZZimage* image) {
    for (int64_t n = 1; n < 256; ++n)
        if (image->row(0)[0] == CameraDouble::pixel(n, 0, 0) &&
            image->row(1)[1] == CameraDouble::pixel(n, 1, 1))
            return n;
    return -1;
}

TEST_F(FrameGrabber, WithoutACameraTheProgramRunsAndSettersKeepTheirValues) {
    EXPECT_FALSE(fginit());
    EXPECT_TRUE(log.contains("no cameras found\n"));
    EXPECT_EQ(fgGetImage(), nullptr);
    EXPECT_TRUE(fggrab(0));
    EXPECT_FALSE(fgIsGrabbing());
    EXPECT_EQ(fgWaitFrame(), 0);

    fgSetPixelClock(40);
    EXPECT_EQ(fgGetPixelClock(), 40);
    EXPECT_EQ(fgSetWhiteLevel(505), 50);
    EXPECT_EQ(fgGetWhiteLevel(), 500);
    EXPECT_EQ(fgSetFps(50.0), 50.0);
    EXPECT_EQ(fgGetFps(), 50.0);
    fgSetRedLevel(3);
    fgSetGreenLevel(4);
    fgSetBlueLevel(5);
    EXPECT_EQ(fgGetRedLevel() * 100 + fgGetGreenLevel() * 10 + fgGetBlueLevel(), 345);
    fgSetGainBoost(1);
    EXPECT_EQ(fgGetGainBoost(), 1);
    fgSetShowErrors(1);
    EXPECT_EQ(fgGetShowErrors(), 1);
    // The flash, the exposure and the black level need the camera.
    EXPECT_EQ(fgSetFlash(3000, true), 3000);
    EXPECT_EQ(fgGetFlashDuration(), 0);
    EXPECT_EQ(fgSetExposure(500, true), 10000);
    EXPECT_EQ(fgSetBlackLevel(7), 0);

    EXPECT_EQ(library.opens, 2);
    fgClearImage(0x55); // no buffer: nothing to fill
    EXPECT_TRUE(fgterm());
    EXPECT_EQ(library.exits, 1);
}

TEST_F(FrameGrabber, AtLeastFourBuffersAreAnnounced) {
    const struct { int asked, announced; } cases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {6, 6}};
    for (const auto& c : cases) {
        CameraDouble& cam = open([&](CameraDouble& d) { d.bufferCount = c.asked; });
        EXPECT_EQ(cam.announced.size(), size_t(c.announced)) << c.asked;
        fgterm();
    }
}

TEST_F(FrameGrabber, BuffersHoldAWholeFrameWhateverTheCameraAsks) {
    CameraDouble& cam = open([](CameraDouble& d) { d.askedBufferSize = 100; });
    EXPECT_GE(cam.bufferBytes, size_t(64 * 48));
    fggrab(0);
    deliver(1);
    const CZZimage* live = fgGetImage();
    ASSERT_EQ(live->width(), 64);
    ASSERT_EQ(live->height(), 48);
    EXPECT_EQ(live->row(47)[63], CameraDouble::pixel(1, 63, 47));
}

TEST_F(FrameGrabber, ExposureTracksFlashBecomesOnButStaysUnwrittenUntilTheUserSetsIt) {
    EXPECT_EQ(fgSettings().usrexptracksflash, -1);
    open();
    EXPECT_EQ(fgSettings().usrexptracksflash, 1);
    EXPECT_TRUE(fgGetExpTracksFlash());
    fgSaveSettings();
    EXPECT_EQ(profile.text().find("usrexptracksflash"), std::string::npos);
    EXPECT_NE(profile.text().find("exposure=10000"), std::string::npos);
    fgSetExpTracksFlash(false);
    EXPECT_NE(profile.text().find("usrexptracksflash=0"), std::string::npos);
}

TEST_F(FrameGrabber, FlashRequestsFollowTheExposureAndTheCamerasRange) {
    const struct {
        camera::Range range;
        int flash;
        std::vector<double> sent;
    } cases[] = {
        {{10, 10000, 20}, 5000, {4900}}, {{10, 3000, 20}, 5000, {3000}}, {{150, 3000, 20}, 200, {150}},
        {{10, 3000, 20}, 50, {}}, // 50 us or less sends nothing and keeps the duration
        {{10, 3000, 20}, 12, {}},
    };
    fgSetExpTracksFlash(false);
    for (const auto& c : cases) {
        CameraDouble& cam = open([&](CameraDouble& d) {
            d.maxExposure = 100; // the camera holds the exposure at 100 us
            d.flashRange = c.range;
        });
        ASSERT_EQ(fgGetExposure(), 100);
        cam.flashSent.clear();
        const int before = fgGetFlashDuration();
        EXPECT_EQ(fgSetFlash(c.flash, true), c.flash);
        EXPECT_EQ(cam.flashSent, c.sent) << c.flash;
        EXPECT_EQ(fgGetFlashDuration(), c.sent.empty() ? before : c.flash) << c.flash;
        fgterm();
    }
}

TEST_F(FrameGrabber, AnUnchangedFlashIsSentOnlyWhenForced) {
    fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    fggrab(0); // nothing applied yet
    cam.flashSent.clear();
    fgSetFlash(800, false);
    fgSetFlash(800, false);
    EXPECT_EQ(cam.flashSent.size(), 1u);
    fgSetFlash(800, true);
    EXPECT_EQ(cam.flashSent.size(), 2u);
}

TEST_F(FrameGrabber, AFlashTheExposureTracksMovesTheExposure) {
    CameraDouble& cam = open();
    cam.exposuresSent.clear();
    fgSetFlash(2000, true);
    // The flash range's increment (20) is added.
    EXPECT_EQ(cam.exposuresSent, std::vector<double>{2020});
    EXPECT_EQ(fgGetExposure(), 2020);
}

TEST_F(FrameGrabber, WithoutTheFlashToFollowTheExposureSpansTheFrameUpTo99Fps) {
    fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    const struct { double fps, sent; } cases[] = {{30.0, 10000}, {99.0, 10000}, {99.5, 0}, {120.0, 0}};
    for (const auto& c : cases) {
        cam.exposuresSent.clear();
        EXPECT_EQ(fgSetFps(c.fps), c.fps);
        EXPECT_EQ(cam.exposuresSent, std::vector<double>{c.sent}) << c.fps;
    }
}

TEST_F(FrameGrabber, WithoutAStrobeTheFlashSetsTheExposure) {
    theProfile.WriteInt("ueyeP", "nostrobe", 1);
    fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    cam.exposuresSent.clear();
    cam.flashSent.clear();
    EXPECT_EQ(fgSetFlash(3000, true), 3000);
    EXPECT_EQ(fgSetFlash(40, true), 40); // no lower limit here
    EXPECT_EQ(fgSetFlash(0, true), 0);   // remembered, nothing sent
    EXPECT_TRUE(cam.flashSent.empty());
    EXPECT_EQ(cam.exposuresSent, (std::vector<double>{3000, 40}));
    EXPECT_EQ(fgGetFlashDuration(), 0);
    EXPECT_EQ(fgGetExposure(), 40);
}

TEST_F(FrameGrabber, TheWhiteLevelGoesToTheCameraAsAShareOfItsRange) {
    CameraDouble& cam = open(); // its level range ends at 100
    EXPECT_EQ(fgSetWhiteLevel(505), 50);
    EXPECT_EQ(fgGetWhiteLevel(), 500);
    EXPECT_EQ(fgSetWhiteLevel(1000), 100);
    EXPECT_EQ(cam.levelsSent, (std::vector<double>{50.5, 100.0}));
}

TEST_F(FrameGrabber, EveryFrameCountsTwoFields) {
    CameraDouble& cam = open();
    EXPECT_EQ(fgGetImage()->fieldNumber(), -1);
    fggrab(0);
    for (int k = 1; k <= 3; ++k) {
        deliver(1);
        EXPECT_EQ(fgGetImage()->fieldNumber(), 2 * k);
        EXPECT_EQ(theCameraLayer->fgGetImageFieldNumber(), 2 * k);
    }
    EXPECT_EQ(fgWaitFrame(), 0); // nothing came
    fgFreeze();
    EXPECT_FALSE(cam.acquiring);
    fggrab(0);
    deliver(1);
    EXPECT_EQ(fgGetImage()->fieldNumber(), 2);
}

TEST_F(FrameGrabber, TheFrameOnShowIsNotRefilledUntilTheNextArrives) {
    CameraDouble& cam = open();
    fggrab(0);
    deliver(1);
    CZZimage* live = fgGetImage();
    const uint8_t* first = live->pixels();
    // The camera writes into every buffer it has back while the frame is on show.
    cam.refillFreeBuffers(0xEE);
    int wrong = 0;
    for (int y = 0; y < live->height(); ++y)
        for (int x = 0; x < live->width(); ++x)
            wrong += live->row(y)[x] != CameraDouble::pixel(1, x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(cam.taken, std::set<uint8_t*>{live->pixels()});

    deliver(1);
    EXPECT_NE(live->pixels(), first);
    EXPECT_EQ(cam.taken, std::set<uint8_t*>{live->pixels()}); // the first one went back
    fgFreeze();
    EXPECT_TRUE(cam.taken.empty());
    fggrab(0);
    deliver(1);
    fgterm();
    EXPECT_EQ(library.camera, nullptr);
}

TEST_F(FrameGrabber, NothingIsFilledAfterTheBuffersAreGone) {
    open();
    fggrab(0);
    deliver(1);
    fgClearImage(0x33);
    EXPECT_EQ(fgGetImage()->row(0)[0], 0x33);
    fgterm();
    fgClearImage(0x44); // the buffers are freed: nothing may be written
    EXPECT_EQ(fgGetImage(), nullptr);
}

TEST_F(FrameGrabber, WithSkipTwoEveryThirdFrameIsRecorded) {
    open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(4, "", 2, 0, 0, 64, 48, true));
    EXPECT_TRUE(fgIsRecording());
    EXPECT_TRUE(fgIsGrabbing());
    deliver(8);
    movie.stopCapture();
    EXPECT_FALSE(fgIsRecording());
    ASSERT_EQ(movie.frameCount(), 3);
    std::vector<int64_t> numbers;
    std::vector<int> fields;
    for (int i = 0; i < movie.frameCount(); ++i) {
        numbers.push_back(frameNumberOf(movie.setCurrentFrame(i)));
        fields.push_back(movie.frameRecord(i)->fieldnumber);
    }
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 4, 7}));
    EXPECT_EQ(fields, (std::vector<int>{2, 8, 14}));
}

TEST_F(FrameGrabber, StoppingAnotherMovieChangesNothing) {
    open();
    CZZMovie movie, other;
    ASSERT_TRUE(movie.Record(4, "", 0, 0, 0, 64, 48, true));
    EXPECT_TRUE(fgStopRecording(&other));
    EXPECT_TRUE(fgIsRecording());
    deliver(2);
    EXPECT_EQ(movie.frameCount(), 2);
    EXPECT_FALSE(log.contains("fgStopRecording:"));
    EXPECT_TRUE(fgStopRecording(&movie));
    EXPECT_FALSE(fgIsRecording());
    deliver(1);
    EXPECT_EQ(movie.frameCount(), 2);
}

TEST_F(FrameGrabber, TheRecordingRectangleStaysInsideTheFrame) {
    const struct {
        int x, y, width, height; // asked
        int left, top;           // of the frame area recorded
    } cases[] = {
        {8, 4, 16, 8, 8, 4},         {50, 40, 32, 16, 32, 32}, {-7, -3, 16, 8, 0, 0},
        {1000, 1000, 16, 8, 48, 40}, {0, 0, 128, 96, 0, 0}, // larger than the frame
    };
    open();
    for (const auto& c : cases) {
        CZZMovie movie;
        ASSERT_TRUE(movie.Record(1, "", 0, c.x, c.y, c.width, c.height, true));
        deliver(1);
        movie.stopCapture();
        const CZZimage* f = movie.setCurrentFrame(0);
        const int w = std::min(c.width, 64), h = std::min(c.height, 48);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += f->row(y)[x] != CameraDouble::pixel(1, c.left + x, c.top + y);
        EXPECT_EQ(wrong, 0) << c.x << "," << c.y;
        fgFreeze();
    }
}

TEST_F(FrameGrabber, AMovieThatFillsStopsTheRecordingOnce) {
    open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(2, "", 0, 0, 0, 64, 48, true));
    EXPECT_TRUE(fgCheckRecordError());
    deliver(2);
    EXPECT_FALSE(fgIsGrabbing()); // the full movie froze the camera at once
    EXPECT_EQ(library.camera->taken.size(), 0u);
    EXPECT_EQ(theCameraLayer->fgCheckRecordError(), 0);
    EXPECT_FALSE(fgIsRecording());
    EXPECT_EQ(theCameraLayer->fgCheckRecordError(), 1);
    EXPECT_EQ(movie.frameCount(), 2);
    EXPECT_EQ(frameNumberOf(movie.setCurrentFrame(1)), 2);
}

TEST_F(FrameGrabber, ABinningToggleRestartsTheCameraAndEndsOff) {
    EXPECT_FALSE(fgSetGrabSize(200, 100, 0, 1)); // no camera: stored all the same
    open();
    const int opens = library.opens;
    EXPECT_FALSE(fgToggleBinning());
    EXPECT_EQ(library.opens, opens + 1);
    EXPECT_NE(library.camera, nullptr);
    int w = 0, h = 0, fixed = 0, full = 0;
    fgGetUserGrabSize(&w, &h, &fixed, &full);
    EXPECT_EQ(std::vector<int>({w, h, fixed, full}), std::vector<int>({100, 50, 0, 1}));

    // With the pixel size fixed it only restarts the camera.
    EXPECT_TRUE(fgSetGrabSize(100, 50, 1, 1));
    EXPECT_FALSE(fgToggleBinning());
    fgGetUserGrabSize(&w, &h, &fixed, &full);
    EXPECT_EQ(std::vector<int>({w, h, fixed}), std::vector<int>({100, 50, 1}));
    EXPECT_FALSE(fgGetBinning());
}

TEST_F(FrameGrabber, AStartNamesTheCameraAndTakesItsFrameSize) {
    open([](CameraDouble& d) {
        d.width = 40;
        d.height = 30;
    });
    int w = 0, h = 0;
    fgGetGrabSize(&w, &h);
    EXPECT_EQ(w * 1000 + h, 40030);
    EXPECT_TRUE(log.contains("camera ID=7 sn=4102345678 model=SIM-1\n"));
    EXPECT_EQ(fgGetImage()->width(), 40);
    EXPECT_EQ(fgGetBoostFactor(1), 1.6);
    EXPECT_EQ(fgGetColourMode(), 0);
    // The answer is the factor of the setting asked for; a value other than 0 or 1 is not kept.
    EXPECT_EQ(fgSetGainBoost(0), 1.0);
    EXPECT_EQ(fgSetGainBoost(2), 1.6);
    EXPECT_EQ(fgGetGainBoost(), 0);
}

// ---------------------------------------------------------------------------
// Over the synthetic camera, paced by a clock that moves only when it is slept on.

class SyntheticFrameGrabber : public DriverTest {
protected:
    SyntheticFrameGrabber() : DriverTest(library) {
        library.settings.width = 256;
        library.settings.height = 192;
        library.settings.noise = 0.0;
        library.settings.jitter = 3.0;
    }
    // A constant light: the flash controller off, the flash (and with it the exposure) fixed.
    camera::SyntheticCamera& open() {
        theProfile.WriteInt("ueyeP", "flashduration", 500);
        theProfile.WriteInt("autoflashcontrol", "flashon", 0);
        library.present = true;
        EXPECT_TRUE(fginit());
        return *library.camera;
    }
    // Polls as the idle loop does until the recording stops (a bounded number of times).
    void pollWhileRecording() {
        for (int k = 0; k < 20000 && fgIsRecording() && fgIsGrabbing(); ++k)
            fgWaitFrame();
    }

    SyntheticLibrary library;
};

TEST_F(SyntheticFrameGrabber, RecordedFramesAreTheFramesTheCameraMade) {
    camera::SyntheticCamera& cam = open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(20, "", 1, 0, 0, 256, 192, true));
    pollWhileRecording();
    EXPECT_EQ(theCameraLayer->fgCheckRecordError(), 0); // the movie is full
    ASSERT_EQ(movie.frameCount(), 20);
    EXPECT_EQ(cam.droppedFrames(), 0);

    std::vector<uint8_t> truth(256 * 192), next(256 * 192);
    int offsets = 0;
    for (int i = 0; i < 20; ++i) {
        const int64_t n = 2 * i + 1; // every second frame from the first
        const CZZimage* f = movie.setCurrentFrame(i);
        EXPECT_EQ(movie.frameRecord(i)->fieldnumber, 2 * n);
        cam.renderFrame(n, truth.data());
        cam.renderFrame(n + 1, next.data());
        int wrong = 0, asNext = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                wrong += f->row(y)[x] != truth[size_t(y) * 256 + size_t(x)];
                asNext += f->row(y)[x] != next[size_t(y) * 256 + size_t(x)];
            }
        EXPECT_EQ(wrong, 0) << "frame " << n;
        EXPECT_GT(asNext, 0) << "frame " << n; // frames differ, so the match means something
        int32_t dx = 0, dy = 0, ndx = 0, ndy = 0;
        cam.frameOffset(n, &dx, &dy);
        cam.frameOffset(n + 1, &ndx, &ndy);
        offsets += dx != ndx || dy != ndy;
    }
    EXPECT_GT(offsets, 0); // the scene moved between frames
}

TEST_F(SyntheticFrameGrabber, TheFrameRateIsTheOneTheCameraRuns) {
    camera::SyntheticCamera& cam = open();
    // The sensor runs a whole number of lines per frame, so 30 fps comes out near 30.
    const double fps = fgSetFps(30.0);
    double running = 0.0;
    ASSERT_EQ(cam.getFrameRate(&running), camera::kOk);
    EXPECT_EQ(fps, running);
    EXPECT_NE(fps, 30.0);
    EXPECT_NEAR(fps, 30.0, 0.01);
    EXPECT_EQ(fgGetFps(), fps);
    EXPECT_EQ(fgGetCaptureFps(), fps);
}

TEST_F(SyntheticFrameGrabber, AutoBrightnessThroughTheDriverReachesItsTarget) {
    // The flash controller on, the exposure following the flash, as the program starts.
    theProfile.WriteInt("autoflashcontrol", "brighttarget3", 150);
    library.present = true;
    ASSERT_TRUE(fginit());
    fggrab(0);
    std::vector<int32_t> brightness;
    for (int k = 0; k < 200000 && brightness.size() < 800; ++k)
        if (fgWaitFrame() == 6) brightness.push_back(theFlashControl.brightness);
    ASSERT_EQ(brightness.size(), 800u);
    EXPECT_GT(std::abs(brightness.front() - 150), 3 * theFlashControl.goodError);
    for (size_t i = brightness.size() - 100; i < brightness.size(); ++i)
        ASSERT_LT(std::abs(brightness[i] - 150), theFlashControl.goodError) << "frame " << i;
    // What the controller asked is what the camera was given.
    EXPECT_EQ(fgGetFlashDuration(), theFlashControl.flash);
    EXPECT_EQ(library.camera->droppedFrames(), 0);
}

TEST_F(SyntheticFrameGrabber, AWriteErrorStopsTheRecording) {
    TempDir dir;
    open();
    CZZMovie movie;
    {
        // Room for the header and three frames, as on a disk that fills up.
        ScopedFileSizeLimit full(40 + 3 * 256 * 192 + 100);
        ASSERT_TRUE(movie.Record(10, dir.file("rec.mve").c_str(), 0, 0, 0, 256, 192, true));
        pollWhileRecording();
        EXPECT_TRUE(movie.writeFailed());
        EXPECT_FALSE(fgIsGrabbing());
        EXPECT_EQ(theCameraLayer->fgCheckRecordError(), 0);
    }
    EXPECT_EQ(theCameraLayer->fgCheckRecordError(), 1);
    EXPECT_FALSE(fgIsRecording());
    EXPECT_TRUE(log.contains("movie frame write failed"));
    EXPECT_EQ(movie.mode(), MOVIE_FILE); // reopened for reading
    EXPECT_EQ(movie.frameCount(), 3);
}

} // namespace
