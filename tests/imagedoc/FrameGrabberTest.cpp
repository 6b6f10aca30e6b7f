// The camera driver over a camera the test drives: its start without a camera, the
// buffers, the flash and exposure rules, frames handed to its subscribers, recording and
// restarts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/FrameGrabberSeams.h"
#include "imagedoc/FrameRecorder.h"
#include "imagedoc/LineScanSampling.h"
#include "platform/camera/SyntheticCamera.h"
#include "shell/Neighbours.h"
#include "support/CameraDouble.h"
#include "support/CameraDriverFixture.h"
#include "support/FrameSinkDouble.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/SpecialFiles.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"

namespace {

// A driver of the test's own around each test, the shell's and the movies' camera while
// the test runs.
class DriverTest : public ::testing::Test {
protected:
    explicit DriverTest(camera::CameraLibrary& library) : m_library(library) {}
    void SetUp() override { camera::installCameraLibrary(&m_library); }
    // The camera closes while its library is still the installed one.
    void TearDown() override {
        grabber.fgterm();
        uninstallCameraLibrary();
    }

    LogCapture log;
    ScopedProfile profile;
    CFrameGrabber grabber;
    FrameGrabberSeams seams{grabber};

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
        EXPECT_TRUE(grabber.fginit());
        return *library.camera;
    }
    // n frames through the idle poll.
    void deliver(int n) {
        for (int k = 0; k < n; ++k) {
            ++library.camera->queued;
            EXPECT_EQ(grabber.fgWaitFrame(), kFrameWaitNewFrame);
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
    EXPECT_FALSE(grabber.fginit());
    EXPECT_TRUE(log.contains("no cameras found\n"));
    EXPECT_EQ(grabber.fgGetImage(), nullptr);
    EXPECT_TRUE(grabber.fggrab(0));
    EXPECT_FALSE(grabber.fgIsGrabbing());
    EXPECT_EQ(grabber.fgWaitFrame(), kFrameWaitNothing);

    grabber.fgSetPixelClock(40);
    EXPECT_EQ(grabber.fgGetPixelClock(), 40);
    EXPECT_EQ(grabber.fgSetWhiteLevel(505), 50);
    EXPECT_EQ(grabber.fgGetWhiteLevel(), 500);
    EXPECT_EQ(grabber.fgSetFps(50.0), 50.0);
    EXPECT_EQ(grabber.fgGetFps(), 50.0);
    grabber.fgSetRedLevel(3);
    grabber.fgSetGreenLevel(4);
    grabber.fgSetBlueLevel(5);
    EXPECT_EQ(grabber.fgGetRedLevel() * 100 + grabber.fgGetGreenLevel() * 10 + grabber.fgGetBlueLevel(), 345);
    grabber.fgSetGainBoost(1);
    EXPECT_EQ(grabber.fgGetGainBoost(), 1);
    grabber.fgSetShowErrors(1);
    EXPECT_EQ(grabber.fgGetShowErrors(), 1);
    // The flash, the exposure and the black level need the camera.
    EXPECT_EQ(grabber.fgSetFlash(3000, true), 3000);
    EXPECT_EQ(grabber.fgGetFlashDuration(), 0);
    EXPECT_EQ(grabber.fgSetExposure(500, true), 10000);
    EXPECT_EQ(grabber.fgSetBlackLevel(7), 0);

    EXPECT_EQ(library.opens, 1);
    grabber.fgClearImage(0x55); // no buffer: nothing to fill
    EXPECT_TRUE(grabber.fgterm());
    EXPECT_EQ(library.exits, 1);
}

// Sixteen buffers (a quarter of a second at 60 fps) where they fit in 48 MiB, never fewer than
// four nor than the camera asks, at most 64.
TEST_F(FrameGrabber, TheRingOutlastsAStallWithinItsMemory) {
    const int32_t MiB = 1 << 20;
    const struct {
        int32_t width, height, asked, askedSize;
        int announced;
    } cases[] = {
        {64, 48, 1, -1, 16},     {64, 48, 4, -1, 16},    {64, 48, 20, -1, 20},   {64, 48, 100, -1, 64},
        {2048, 1536, 4, -1, 16}, {2560, 2048, 3, -1, 9}, {4096, 3072, 2, -1, 4}, {64, 48, 3, 8 * MiB, 6},
    };
    for (const auto& c : cases) {
        CameraDouble& cam = open([&](CameraDouble& d) {
            d.width = c.width;
            d.height = c.height;
            d.bufferCount = c.asked;
            d.askedBufferSize = c.askedSize;
        });
        EXPECT_EQ(cam.announced.size(), size_t(c.announced))
            << c.width << " x " << c.height << ", " << c.asked;
        grabber.fgterm();
    }
}

TEST_F(FrameGrabber, BuffersHoldAWholeFrameWhateverTheCameraAsks) {
    CameraDouble& cam = open([](CameraDouble& d) { d.askedBufferSize = 100; });
    EXPECT_GE(cam.bufferBytes, size_t(64 * 48));
    grabber.fggrab(0);
    deliver(1);
    const CZZimage* live = grabber.fgGetImage();
    ASSERT_EQ(live->width(), 64);
    ASSERT_EQ(live->height(), 48);
    EXPECT_EQ(live->row(47)[63], CameraDouble::pixel(1, 63, 47));
}

TEST_F(FrameGrabber, ExposureTracksFlashBecomesOnButStaysUnwrittenUntilTheUserSetsIt) {
    EXPECT_EQ(grabber.fgSettings().usrexptracksflash, -1);
    open();
    EXPECT_EQ(grabber.fgSettings().usrexptracksflash, 1);
    EXPECT_TRUE(grabber.fgGetExpTracksFlash());
    grabber.fgSaveSettings();
    EXPECT_EQ(profile.text().find("usrexptracksflash"), std::string::npos);
    EXPECT_NE(profile.text().find("exposure=10000"), std::string::npos);
    grabber.fgSetExpTracksFlash(false);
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
    grabber.fgSetExpTracksFlash(false);
    for (const auto& c : cases) {
        CameraDouble& cam = open([&](CameraDouble& d) {
            d.maxExposure = 100; // the camera holds the exposure at 100 us
            d.flashRange = c.range;
        });
        ASSERT_EQ(grabber.fgGetExposure(), 100);
        cam.flashSent.clear();
        const int before = grabber.fgGetFlashDuration();
        EXPECT_EQ(grabber.fgSetFlash(c.flash, true), c.flash);
        EXPECT_EQ(cam.flashSent, c.sent) << c.flash;
        EXPECT_EQ(grabber.fgGetFlashDuration(), c.sent.empty() ? before : c.flash) << c.flash;
        grabber.fgterm();
    }
}

TEST_F(FrameGrabber, AnUnchangedFlashIsSentOnlyWhenForced) {
    grabber.fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    grabber.fggrab(0); // nothing applied yet
    cam.flashSent.clear();
    grabber.fgSetFlash(800, false);
    grabber.fgSetFlash(800, false);
    EXPECT_EQ(cam.flashSent.size(), 1u);
    grabber.fgSetFlash(800, true);
    EXPECT_EQ(cam.flashSent.size(), 2u);
}

TEST_F(FrameGrabber, AFlashTheExposureTracksMovesTheExposure) {
    CameraDouble& cam = open();
    cam.exposuresSent.clear();
    grabber.fgSetFlash(2000, true);
    // The flash range's increment (20) is added.
    EXPECT_EQ(cam.exposuresSent, std::vector<double>{2020});
    EXPECT_EQ(grabber.fgGetExposure(), 2020);
}

TEST_F(FrameGrabber, WithoutTheFlashToFollowTheExposureSpansTheFrameUpTo99Fps) {
    grabber.fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    const struct { double fps, sent; } cases[] = {{30.0, 10000}, {99.0, 10000}, {99.5, 0}, {120.0, 0}};
    for (const auto& c : cases) {
        cam.exposuresSent.clear();
        EXPECT_EQ(grabber.fgSetFps(c.fps), c.fps);
        EXPECT_EQ(cam.exposuresSent, std::vector<double>{c.sent}) << c.fps;
    }
}

TEST_F(FrameGrabber, WithoutAStrobeTheFlashSetsTheExposure) {
    theProfile.WriteInt("ueyeP", "nostrobe", 1);
    grabber.fgSetExpTracksFlash(false);
    CameraDouble& cam = open();
    cam.exposuresSent.clear();
    cam.flashSent.clear();
    EXPECT_EQ(grabber.fgSetFlash(3000, true), 3000);
    EXPECT_EQ(grabber.fgSetFlash(40, true), 40); // no lower limit here
    EXPECT_EQ(grabber.fgSetFlash(0, true), 0);   // remembered, nothing sent
    EXPECT_TRUE(cam.flashSent.empty());
    EXPECT_EQ(cam.exposuresSent, (std::vector<double>{3000, 40}));
    EXPECT_EQ(grabber.fgGetFlashDuration(), 0);
    EXPECT_EQ(grabber.fgGetExposure(), 40);
}

TEST_F(FrameGrabber, TheWhiteLevelGoesToTheCameraAsAShareOfItsRange) {
    CameraDouble& cam = open(); // its level range ends at 100
    EXPECT_EQ(grabber.fgSetWhiteLevel(505), 50);
    EXPECT_EQ(grabber.fgGetWhiteLevel(), 500);
    EXPECT_EQ(grabber.fgSetWhiteLevel(1000), 100);
    EXPECT_EQ(cam.levelsSent, (std::vector<double>{50.5, 100.0}));
}

// The settings file keeps the level in tens; a value whose tenfold overflows is refused.
TEST_F(FrameGrabber, AWhiteLevelOutOfRangeInTheSettingsIsRefused) {
    theProfile.WriteInt("ueyeP", "whitelevel", 214748365);
    open();
    EXPECT_EQ(grabber.fgGetWhiteLevel(), 0);
    EXPECT_TRUE(log.contains("ueyeP whitelevel 214748365 refused")) << log.text();
    theProfile.WriteInt("ueyeP", "whitelevel", 100);
    ASSERT_TRUE(grabber.fginit());
    EXPECT_EQ(grabber.fgGetWhiteLevel(), 1000);
}

// The line-scan sampler, subscribed to the driver, is handed each frame within the poll that
// takes it, with the fields since the frame before: 3 for the first (from none), 2 a frame,
// and 1 for the first frame of a new grab, whose count starts again.
TEST_F(FrameGrabber, EveryFrameCountsTwoFields) {
    CameraDouble& cam = open();
    std::vector<std::pair<int, int>> sampled; // field number, new fields
    LineScanFrameFeed feed([&](CZZimage& frame, int newFields) {
        EXPECT_EQ(&frame, grabber.fgGetImage()) << "the live image, handed over";
        sampled.emplace_back(frame.fieldNumber(), newFields);
    });
    grabber.subscribe(&feed);
    EXPECT_EQ(grabber.fgGetImage()->fieldNumber(), -1);
    grabber.fggrab(0);
    for (int k = 1; k <= 3; ++k) {
        deliver(1);
        EXPECT_EQ(grabber.fgGetImage()->fieldNumber(), 2 * k);
    }
    EXPECT_EQ(grabber.fgWaitFrame(), kFrameWaitNothing); // nothing came
    grabber.fgFreeze();
    EXPECT_FALSE(cam.acquiring);
    grabber.fggrab(0);
    deliver(1);
    EXPECT_EQ(grabber.fgGetImage()->fieldNumber(), 2);
    EXPECT_EQ(sampled, (std::vector<std::pair<int, int>>{{2, 3}, {4, 2}, {6, 2}, {2, 1}}));
    grabber.unsubscribe(&feed);
}

// The sampler's step over field numbers a driver may hand out: never below one, never
// past the int range.
TEST(LineScanFrameFeed, StepsBetweenFieldNumbers) {
    struct Step {
        int32_t field;
        int newFields;
    };
    const Step steps[] = {
        {4, 5},                 // from none (-1)
        {10, 6},                // frames went by unsampled
        {2, 1},                 // the count started again: one field
        {2, 1},                 // the same number again: a new grab's first frame
        {INT32_MIN, 1},         // far below
        {INT32_MAX, INT32_MAX}, // the whole range up: held to an int
    };
    std::vector<int> got;
    LineScanFrameFeed feed([&](CZZimage&, int newFields) { got.push_back(newFields); });
    CZZimage frame;
    for (const Step& s : steps) {
        frame.setFieldNumber(s.field);
        feed.OnFrame(frame);
    }
    std::vector<int> expected;
    for (const Step& s : steps)
        expected.push_back(s.newFields);
    EXPECT_EQ(got, expected);
}

TEST_F(FrameGrabber, TheFrameOnShowIsNotRefilledUntilTheNextArrives) {
    CameraDouble& cam = open();
    grabber.fggrab(0);
    deliver(1);
    CZZimage* live = grabber.fgGetImage();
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
    grabber.fgFreeze();
    EXPECT_TRUE(cam.taken.empty());
    grabber.fggrab(0);
    deliver(1);
    grabber.fgterm();
    EXPECT_EQ(library.camera, nullptr);
}

// Each frame goes to every subscriber in turn as the live image itself, with its field number
// and the camera's pixels. A subscriber that leaves, even while a frame goes out, gets nothing
// more and costs the others nothing; those still there hear of the camera's close.
TEST_F(FrameGrabber, EachFrameIsHandedToEverySubscriber) {
    open();
    FrameSinkDouble first(grabber), leaving(grabber), second(grabber);
    leaving.onFrame = [&](CZZimage&) { grabber.unsubscribe(&leaving); };
    grabber.fggrab(0);
    deliver(3);
    EXPECT_EQ(first.fields, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(second.fields, first.fields);
    EXPECT_EQ(first.firstPixels,
              (std::vector<uint8_t>{CameraDouble::pixel(1, 0, 0), CameraDouble::pixel(2, 0, 0),
                                    CameraDouble::pixel(3, 0, 0)}));
    EXPECT_EQ(second.firstPixels, first.firstPixels);
    EXPECT_EQ(first.frames, std::vector<CZZimage*>(3, grabber.fgGetImage()));
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(leaving.fields, std::vector<int>{2}) << "it left while the first frame went out";

    grabber.unsubscribe(&second);
    deliver(1);
    EXPECT_EQ(first.fields.back(), 8);
    EXPECT_EQ(second.fields.size(), 3u);
    EXPECT_EQ(grabber.fgWaitFrame(), kFrameWaitNothing);
    EXPECT_EQ(first.fields.size(), 4u) << "a poll without a frame hands nothing out";

    grabber.fgterm();
    EXPECT_EQ(first.closed, 1);
    EXPECT_EQ(second.closed + leaving.closed, 0);
}

TEST_F(FrameGrabber, NothingIsFilledAfterTheBuffersAreGone) {
    open();
    grabber.fggrab(0);
    deliver(1);
    grabber.fgClearImage(0x33);
    EXPECT_EQ(grabber.fgGetImage()->row(0)[0], 0x33);
    grabber.fgterm();
    grabber.fgClearImage(0x44); // the buffers are freed: nothing may be written
    EXPECT_EQ(grabber.fgGetImage(), nullptr);
}

TEST_F(FrameGrabber, WithSkipTwoEveryThirdFrameIsRecorded) {
    open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(4, "", 2, 0, 0, 64, 48, &seams, true));
    EXPECT_TRUE(grabber.fgIsRecording());
    EXPECT_TRUE(grabber.fgIsGrabbing());
    deliver(8);
    movie.stopCapture();
    EXPECT_FALSE(grabber.fgIsRecording());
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

// The recorder on its own: of the frames it is handed after the start, every (skip + 1)-th
// goes into the movie, the first one included, with the field number and pixels it came with.
TEST(FrameRecorder, RecordsEverySkipPlusOnethFrameItIsHanded) {
    struct Case {
        int skip;
        std::vector<int> fields; // of the frames recorded
    };
    const Case cases[] = {
        {0, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
        {1, {2, 6, 10, 14, 18}},
        {2, {2, 8, 14, 20}},
        {6, {2, 16}},
        {9, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        CFrameGrabber camera; // without a camera: starting and stopping it does nothing
        CFrameRecorder recorder(camera);
        CZZMovie movie;
        ASSERT_TRUE(movie.Record(16, "", c.skip, 0, 0, 8, 4, nullptr, false));
        // Frame n has field number 2n and the pixel value n.
        std::vector<std::unique_ptr<CZZimage>> frames;
        const auto hand = [&](int n) {
            frames.push_back(std::make_unique<CZZimage>(8, 4, 2 * n, 0, ZZ_GREY));
            for (int y = 0; y < 4; ++y)
                std::fill_n(frames.back()->row(y), 8, uint8_t(n));
            recorder.OnFrame(*frames.back());
        };
        hand(0); // before the start: not recorded
        ASSERT_TRUE(recorder.fgRecordMovie(&movie, c.skip, 0, 0, 8, 4));
        EXPECT_TRUE(recorder.fgIsRecording());
        for (int n = 1; n <= 10; ++n)
            hand(n);
        recorder.fgStopRecording(&movie);
        movie.stopRecording();

        std::vector<int> fields, pixels;
        for (int i = 0; i < movie.frameCount(); ++i) {
            fields.push_back(movie.frameRecord(i)->fieldnumber);
            pixels.push_back(2 * movie.setCurrentFrame(i)->row(3)[7]);
        }
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(pixels, c.fields);
    }
}

// A camera that opened but will not stream: nothing grabs or records, and the next start that
// it takes grabs as usual.
TEST_F(FrameGrabber, ACameraThatWillNotStreamNeitherGrabsNorRecords) {
    CameraDouble& cam = open([](CameraDouble& c) { c.startRefusal = camera::kError; });
    EXPECT_FALSE(grabber.fggrab(1));
    EXPECT_FALSE(grabber.fgIsGrabbing());
    EXPECT_TRUE(log.contains("fggrab: the camera did not start streaming\n"));
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(4, "", 0, 0, 0, 64, 48, &seams, true)) << "the movie itself is ready";
    EXPECT_FALSE(grabber.fgIsRecording());
    EXPECT_FALSE(grabber.fgIsGrabbing());
    EXPECT_EQ(grabber.fgRecordingMovie(), nullptr);

    cam.startRefusal = camera::kOk;
    EXPECT_TRUE(grabber.fggrab(1));
    EXPECT_TRUE(grabber.fgIsGrabbing());
    deliver(1);
}

TEST_F(FrameGrabber, StoppingAnotherMovieChangesNothing) {
    open();
    CZZMovie movie, other;
    ASSERT_TRUE(movie.Record(4, "", 0, 0, 0, 64, 48, &seams, true));
    EXPECT_TRUE(grabber.fgStopRecording(&other));
    EXPECT_TRUE(grabber.fgIsRecording());
    deliver(2);
    EXPECT_EQ(movie.frameCount(), 2);
    EXPECT_FALSE(log.contains("fgStopRecording:"));
    EXPECT_TRUE(grabber.fgStopRecording(&movie));
    EXPECT_FALSE(grabber.fgIsRecording());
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
        ASSERT_TRUE(movie.Record(1, "", 0, c.x, c.y, c.width, c.height, &seams, true));
        deliver(1);
        movie.stopCapture();
        const CZZimage* f = movie.setCurrentFrame(0);
        const int w = std::min(c.width, 64), h = std::min(c.height, 48);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += f->row(y)[x] != CameraDouble::pixel(1, c.left + x, c.top + y);
        EXPECT_EQ(wrong, 0) << c.x << "," << c.y;
        grabber.fgFreeze();
    }
}

TEST_F(FrameGrabber, AMovieThatFillsStopsTheRecordingOnce) {
    open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(2, "", 0, 0, 0, 64, 48, &seams, true));
    EXPECT_TRUE(grabber.fgCheckRecordError());
    deliver(2);
    EXPECT_FALSE(grabber.fgIsGrabbing()); // the full movie froze the camera at once
    EXPECT_EQ(library.camera->taken.size(), 0u);
    EXPECT_EQ(seams.fgCheckRecordError(), 0);
    EXPECT_FALSE(grabber.fgIsRecording());
    EXPECT_EQ(seams.fgCheckRecordError(), 1);
    EXPECT_EQ(movie.frameCount(), 2);
    EXPECT_EQ(frameNumberOf(movie.setCurrentFrame(1)), 2);
}

// A start of the camera ends a recording without telling its movie, and keeps the
// recording image for the next recording instead of deleting it.
TEST_F(FrameGrabber, AStartEndsTheRecordingAndKeepsItsImage) {
    open();
    CZZMovie first;
    ASSERT_TRUE(first.Record(4, "", 1, 8, 4, 16, 8, &seams, true));
    deliver(1);
    ASSERT_EQ(first.frameCount(), 1);

    open();
    EXPECT_FALSE(grabber.fgIsRecording());
    EXPECT_TRUE(grabber.fgCheckRecordError()) << "no movie to stop";
    grabber.fggrab(1);
    deliver(3);
    EXPECT_EQ(first.frameCount(), 1) << "the movie takes no more frames";

    // The next recording starts from nothing: its own rectangle and skip, the first frame in.
    grabber.fgFreeze();
    CZZMovie second;
    ASSERT_TRUE(second.Record(2, "", 0, 0, 0, 64, 48, &seams, true));
    deliver(2);
    second.stopCapture();
    ASSERT_EQ(second.frameCount(), 2);
    EXPECT_EQ(frameNumberOf(second.setCurrentFrame(0)), 1);
    EXPECT_EQ(frameNumberOf(second.setCurrentFrame(1)), 2);
    EXPECT_EQ(second.setCurrentFrame(1)->width(), 64);
    const std::string text = log.text();
    size_t made = 0;
    for (size_t at = text.find("new recimage ok"); at != std::string::npos;
         at = text.find("new recimage ok", at + 1))
        ++made;
    EXPECT_EQ(made, 1u) << "the image of the first recording was kept";
    first.stopRecording();
}

TEST_F(FrameGrabber, ABinningToggleRestartsTheCameraAndEndsOff) {
    EXPECT_FALSE(grabber.fgSetGrabSize(200, 100, 0, 1)); // no camera: stored all the same
    open();
    const int opens = library.opens;
    EXPECT_FALSE(grabber.fgToggleBinning());
    EXPECT_EQ(library.opens, opens + 1);
    EXPECT_NE(library.camera, nullptr);
    int w = 0, h = 0, fixed = 0, full = 0;
    grabber.fgGetUserGrabSize(&w, &h, &fixed, &full);
    EXPECT_EQ(std::vector<int>({w, h, fixed, full}), std::vector<int>({100, 50, 0, 1}));

    // With the pixel size fixed it only restarts the camera.
    EXPECT_TRUE(grabber.fgSetGrabSize(100, 50, 1, 1));
    EXPECT_FALSE(grabber.fgToggleBinning());
    grabber.fgGetUserGrabSize(&w, &h, &fixed, &full);
    EXPECT_EQ(std::vector<int>({w, h, fixed}), std::vector<int>({100, 50, 1}));
    EXPECT_FALSE(grabber.fgGetBinning());
}

TEST_F(FrameGrabber, AStartNamesTheCameraAndTakesItsFrameSize) {
    open([](CameraDouble& d) {
        d.width = 40;
        d.height = 30;
    });
    int w = 0, h = 0;
    grabber.fgGetGrabSize(&w, &h);
    EXPECT_EQ(w * 1000 + h, 40030);
    EXPECT_TRUE(log.contains("camera ID=7 sn=4102345678 model=SIM-1\n"));
    EXPECT_EQ(grabber.fgGetImage()->width(), 40);
    EXPECT_EQ(grabber.fgGetBoostFactor(1), 1.6);
    EXPECT_EQ(grabber.fgGetColourMode(), 0);
    // The answer is the factor of the setting asked for; a value other than 0 or 1 is not kept.
    EXPECT_EQ(grabber.fgSetGainBoost(0), 1.0);
    EXPECT_EQ(grabber.fgSetGainBoost(2), 1.6);
    EXPECT_EQ(grabber.fgGetGainBoost(), 0);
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
        EXPECT_TRUE(grabber.fginit());
        return *library.camera;
    }
    // Polls as the idle loop does until the recording stops (a bounded number of times).
    void pollWhileRecording() {
        for (int k = 0; k < 20000 && grabber.fgIsRecording() && grabber.fgIsGrabbing(); ++k)
            grabber.fgWaitFrame();
    }

    SyntheticLibrary library;
};

TEST_F(SyntheticFrameGrabber, RecordedFramesAreTheFramesTheCameraMade) {
    camera::SyntheticCamera& cam = open();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(20, "", 1, 0, 0, 256, 192, &seams, true));
    pollWhileRecording();
    EXPECT_EQ(seams.fgCheckRecordError(), 0); // the movie is full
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

// The idle poll held up for a fifth of a second by other work while 60 frames a second are
// recorded: the camera keeps every frame in the ring until the poll comes back.
TEST_F(SyntheticFrameGrabber, APollHeldUpAFifthOfASecondLosesNoFrameOfARecording) {
    camera::SyntheticCamera& cam = open();
    grabber.fgSetFps(60.0);
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(30, "", 0, 0, 0, 256, 192, &seams, true));
    for (int k = 0; k < 100 && movie.frameCount() < 5; ++k)
        grabber.fgWaitFrame();
    ASSERT_EQ(movie.frameCount(), 5);
    library.clock.t += 200000; // 12 frames fall due meanwhile
    pollWhileRecording();
    ASSERT_EQ(movie.frameCount(), 30);
    EXPECT_EQ(cam.droppedFrames(), 0);
    // Frame i of the movie is the camera's frame i + 1: none left out after the stall.
    std::vector<uint8_t> truth(256 * 192);
    for (int i = 0; i < 30; ++i) {
        cam.renderFrame(i + 1, truth.data());
        const CZZimage* f = movie.setCurrentFrame(i);
        int wrong = 0;
        for (int y = 0; y < 192; ++y)
            wrong += std::memcmp(f->row(y), truth.data() + size_t(y) * 256, 256) != 0;
        EXPECT_EQ(wrong, 0) << "frame " << i;
    }
}

TEST_F(SyntheticFrameGrabber, TheFrameRateIsTheOneTheCameraRuns) {
    camera::SyntheticCamera& cam = open();
    // The sensor runs a whole number of lines per frame, so 30 fps comes out near 30.
    const double fps = grabber.fgSetFps(30.0);
    double running = 0.0;
    ASSERT_EQ(cam.getFrameRate(&running), camera::kOk);
    EXPECT_EQ(fps, running);
    EXPECT_NE(fps, 30.0);
    EXPECT_NEAR(fps, 30.0, 0.01);
    EXPECT_EQ(grabber.fgGetFps(), fps);
    EXPECT_EQ(grabber.fgGetCaptureFps(), fps);
}

TEST_F(SyntheticFrameGrabber, AutoBrightnessThroughTheDriverReachesItsTarget) {
    // The flash controller on, the exposure following the flash, as the program starts.
    theProfile.WriteInt("autoflashcontrol", "brighttarget3", 150);
    library.present = true;
    ASSERT_TRUE(grabber.fginit());
    grabber.fggrab(0);
    std::vector<int32_t> brightness;
    for (int k = 0; k < 200000 && brightness.size() < 800; ++k)
        if (grabber.fgWaitFrame() == kFrameWaitNewFrame) brightness.push_back(theFlashControl.brightness);
    ASSERT_EQ(brightness.size(), 800u);
    EXPECT_GT(std::abs(brightness.front() - 150), 3 * theFlashControl.goodError);
    for (size_t i = brightness.size() - 100; i < brightness.size(); ++i)
        ASSERT_LT(std::abs(brightness[i] - 150), theFlashControl.goodError) << "frame " << i;
    // What the controller asked is what the camera was given.
    EXPECT_EQ(grabber.fgGetFlashDuration(), theFlashControl.flash);
    EXPECT_EQ(library.camera->droppedFrames(), 0);
}

TEST_F(SyntheticFrameGrabber, AWriteErrorStopsTheRecording) {
    TempDir dir;
    open();
    CZZMovie movie;
    {
        // Room for the header and three frames, as on a disk that fills up.
        ScopedFileSizeLimit full(40 + 3 * 256 * 192 + 100);
        ASSERT_TRUE(movie.Record(10, dir.file("rec.mve").c_str(), 0, 0, 0, 256, 192, &seams, true));
        pollWhileRecording();
        EXPECT_TRUE(movie.writeFailed());
        EXPECT_FALSE(grabber.fgIsGrabbing());
        EXPECT_EQ(seams.fgCheckRecordError(), 0);
    }
    EXPECT_EQ(seams.fgCheckRecordError(), 1);
    EXPECT_FALSE(grabber.fgIsRecording());
    EXPECT_TRUE(log.contains("movie frame write failed"));
    EXPECT_EQ(movie.mode(), MOVIE_FILE); // reopened for reading
    EXPECT_EQ(movie.frameCount(), 3);
}

} // namespace
