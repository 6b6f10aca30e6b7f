/*
 * Tests a simulated camera against its own ground truth. `ManualClock` lets time move only when
 * the camera sleeps or a test sets it, so every delay can be checked to the microsecond. `render`
 * draws any frame number straight into a vector, independent of acquisition, and the tests compare
 * delivered buffers with it. The buffer rules are: announce buffers, then `startAcquisition`, then
 * take frames with `waitFrame` and return each with `releaseFrame`; revoke a buffer only when it
 * is not held. Other tests cover parameter ranges, the brightness model, loop geometry, cell
 * motion, defocus, mirroring, jitter, seeding and loading settings from the profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/KernelDispatch.h"
#include "platform/camera/SyntheticCamera.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

using namespace camera;

namespace {

// Time passes only when the camera sleeps on it, or when a test moves it on.
class ManualClock : public CameraClock {
public:
    int64_t nowUs() override { return now; }
    // A sleep advances the clock by exactly the requested microseconds. A test can therefore read
    // what a wait cost as the change in `now`: a 1 ms timeout moves it by 1000.
    void sleepForUs(int64_t us) override { now += us; }
    // Tests save this value as their start and measure every frame time and timestamp from it.
    int64_t now = 5'000'000;
};

// 640 by 480 at one byte a pixel, which `requiredBufferSize` reports as 640*480. Five loops keep
// the scene small.
SyntheticCameraSettings smallSettings() {
    SyntheticCameraSettings s;
    s.width = 640;
    s.height = 480;
    s.loops = 5;
    return s;
}

using Image = std::vector<uint8_t>;

// Asks the camera for its sensor size, so the image matches whatever width the settings gave. It
// renders the frame by number, with no buffers and no acquisition. The result serves as the ground
// truth for what a delivered buffer must hold.
Image render(SyntheticCamera& cam, int64_t frameNumber) {
    int32_t w = 0, h = 0;
    cam.sensorSize(&w, &h);
    Image image(size_t(w) * h);
    cam.renderFrame(frameNumber, image.data());
    return image;
}

// Average grey level. An empty image would divide 0 by 0 and give NaN, but every render here has
// at least 333*480 pixels.
double mean(const Image& image) {
    double sum = 0.0;
    for (uint8_t v : image)
        sum += v;
    return sum / double(image.size());
}

// Announces count buffers of the size the camera asks for and starts acquisition.
struct Acquisition {
    // Asks the required size once, then allocates and announces that many owned buffers before
    // starting. Starting with no announced buffer fails (see the buffer test). A frame limit of -1
    // runs without a limit; a positive limit stops delivery after that many frames. The memory is
    // freed when this object goes out of scope, so tests stop acquisition before leaving its
    // block.
    Acquisition(SyntheticCamera& cam, int count, int64_t frameLimit = -1) : cam(cam) {
        int32_t bytes = 0;
        EXPECT_EQ(cam.requiredBufferSize(&bytes), kOk);
        for (int i = 0; i < count; ++i) {
            buffers.push_back(std::make_unique<uint8_t[]>(size_t(bytes)));
            EXPECT_EQ(cam.announceBuffer(buffers.back().get(), size_t(bytes)), kOk);
        }
        EXPECT_EQ(cam.startAcquisition(frameLimit), kOk);
    }
    // Compares pointers only, to show that a delivered frame lies in memory this helper announced.
    bool announced(const uint8_t* memory) const {
        return std::any_of(buffers.begin(), buffers.end(), [&](const auto& b) { return b.get() == memory; });
    }
    SyntheticCamera& cam;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
};

// Period in µs from the reported rate. At 30 fps this is 1e6 / 30 ≈ 33333.3 µs.
double framePeriodUs(SyntheticCamera& cam) {
    double fps = 0.0;
    EXPECT_EQ(cam.getFrameRate(&fps), kOk);
    return 1e6 / fps;
}

} // namespace

TEST(SyntheticCameraTest, FramesArePacedByTheClockAndMissedOnesAreCounted) {
    ManualClock clock;
    SyntheticCamera cam(smallSettings(), clock);
    const double period = framePeriodUs(cam);
    // The default rate is 30 fps, within 50 µs of its period.
    ASSERT_NEAR(period, 1e6 / 30.0, 50.0);
    // Taken before acquisition starts; frame 1 carries this time as its timestamp, so a frame's
    // timestamp marks the start of its exposure.
    const int64_t start = clock.now;
    Acquisition acquisition(cam, 4);
    Frame frame;

    // Nothing is ready before the first frame period ends; a 1 ms wait costs 1 ms.
    EXPECT_EQ(cam.waitFrame(0, &frame), kTimeout);
    // The timeout is in milliseconds and the clock in microseconds: a 1 ms timeout sleeps the
    // manual clock by 1000.
    EXPECT_EQ(cam.waitFrame(1, &frame), kTimeout);
    EXPECT_EQ(clock.now, start + 1000);

    // A long wait returns the frame when its exposure ends.
    ASSERT_EQ(cam.waitFrame(1000, &frame), kOk);
    EXPECT_EQ(frame.number, 1);
    EXPECT_EQ(frame.timestampUs, start);
    // Frame 1 becomes ready a whole microsecond count after start, the period rounded up: about
    // 33334 µs for a 33333.3 µs period.
    EXPECT_EQ(clock.now, start + int64_t(std::ceil(period)));
    EXPECT_TRUE(acquisition.announced(frame.memory));
    ASSERT_EQ(cam.releaseFrame(frame), kOk);
    ASSERT_EQ(cam.waitFrame(1000, &frame), kOk);
    EXPECT_EQ(frame.number, 2);
    // Frame 2's exposure starts one period after frame 1's, give or take the rounding of the
    // clock.
    EXPECT_NEAR(double(frame.timestampUs - start), period, 1.0);
    ASSERT_EQ(cam.releaseFrame(frame), kOk);
    // The next frame is still most of a period away, so a 1 ms wait cannot reach it.
    EXPECT_EQ(cam.waitFrame(1, &frame), kTimeout);

    // Ten periods pass unattended: four free buffers take frames 3 to 6, the rest are lost,
    // and the oldest comes first.
    clock.now = start + int64_t(12.5 * period);
    ASSERT_EQ(cam.waitFrame(0, &frame), kOk);
    EXPECT_EQ(frame.number, 3);
    EXPECT_EQ(cam.droppedFrames(), 6);
    // Each buffer must be released before the next wait; the queued frames then come out oldest
    // first.
    for (int64_t expected = 4; expected <= 6; ++expected) {
        ASSERT_EQ(cam.releaseFrame(frame), kOk);
        ASSERT_EQ(cam.waitFrame(0, &frame), kOk);
        EXPECT_EQ(frame.number, expected);
    }
    ASSERT_EQ(cam.releaseFrame(frame), kOk);
    // The queue is empty and the next frame is not due. A zero wait times out at once, without
    // moving the clock.
    EXPECT_EQ(cam.waitFrame(0, &frame), kTimeout);

    // A slower rate takes effect from the last frame on.
    ASSERT_EQ(cam.setFrameRate(10.0), kOk);
    const double slow = framePeriodUs(cam);
    // The time frame 12 became ready. The slower period of 100000 µs (10 fps) is counted from
    // here, not from the moment of the call.
    const int64_t lastReady = start + int64_t(std::ceil(12 * period));
    ASSERT_EQ(cam.waitFrame(1000, &frame), kOk);
    EXPECT_EQ(frame.number, 13);
    // Frame 13 arrives one slow period after frame 12, within 2 µs of rounding.
    EXPECT_NEAR(double(clock.now - lastReady), slow, 2.0);
    ASSERT_EQ(cam.releaseFrame(frame), kOk);

    // Stopped, the camera delivers nothing and numbers start again at 1.
    ASSERT_EQ(cam.stopAcquisition(), kOk);
    // A stopped camera answers a wait with `kError`, not `kTimeout`.
    EXPECT_EQ(cam.waitFrame(5, &frame), kError);
    ASSERT_EQ(cam.startAcquisition(2), kOk);
    // Restarting clears the dropped-frame count; frames are numbered from 1 again.
    EXPECT_EQ(cam.droppedFrames(), 0);
    ASSERT_EQ(cam.waitFrame(1000, &frame), kOk);
    EXPECT_EQ(frame.number, 1);
    ASSERT_EQ(cam.releaseFrame(frame), kOk);
    ASSERT_EQ(cam.waitFrame(1000, &frame), kOk);
    ASSERT_EQ(cam.releaseFrame(frame), kOk);
    // Past the frame limit the wait times out after its full time.
    const int64_t before = clock.now;
    // After the two frames of the limit, the wait runs out its whole 300 ms, which is 300000 µs on
    // the clock.
    EXPECT_EQ(cam.waitFrame(300, &frame), kTimeout);
    EXPECT_EQ(clock.now, before + 300'000);
}

TEST(SyntheticCameraTest, FramesGoOnlyIntoAnnouncedReleasedBuffers) {
    ManualClock clock;
    SyntheticCamera cam(smallSettings(), clock);
    int32_t count = 0, bytes = 0;
    ASSERT_EQ(cam.requiredBufferCount(&count), kOk);
    ASSERT_EQ(cam.requiredBufferSize(&bytes), kOk);
    // Three buffers are advised, each one byte per pixel.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bytes, 640 * 480);

    EXPECT_EQ(cam.startAcquisition(-1), kError); // no buffers
    std::vector<uint8_t> small(size_t(bytes) - 1);
    // A null pointer or a buffer one byte short of the required size is refused. So is a second
    // announcement of the same memory.
    EXPECT_EQ(cam.announceBuffer(nullptr, size_t(bytes)), kInvalidParameter);
    EXPECT_EQ(cam.announceBuffer(small.data(), small.size()), kInvalidParameter);

    const size_t size = size_t(bytes);
    std::vector<uint8_t> a(size), b(size), revoked(size);
    ASSERT_EQ(cam.announceBuffer(a.data(), a.size()), kOk);
    EXPECT_EQ(cam.announceBuffer(a.data(), a.size()), kInvalidParameter);
    ASSERT_EQ(cam.announceBuffer(b.data(), b.size()), kOk);
    ASSERT_EQ(cam.announceBuffer(revoked.data(), revoked.size()), kOk);
    ASSERT_EQ(cam.revokeBuffer(revoked.data()), kOk);
    // A revoked buffer is unknown to the camera, so revoking it again is a parameter error.
    EXPECT_EQ(cam.revokeBuffer(revoked.data()), kInvalidParameter);
    // Filled with a marker so any later write by the camera into revoked memory would show at the
    // end of the test.
    std::fill(revoked.begin(), revoked.end(), uint8_t(0xAB));
    ASSERT_EQ(cam.startAcquisition(-1), kOk);
    EXPECT_EQ(cam.startAcquisition(-1), kError); // already running

    // Both buffers held: nothing can come, and frames falling due meanwhile are lost.
    Frame first, second, third;
    ASSERT_EQ(cam.waitFrame(1000, &first), kOk);
    ASSERT_EQ(cam.waitFrame(1000, &second), kOk);
    EXPECT_NE(first.memory, second.memory);
    // A buffer held by the caller cannot be revoked.
    EXPECT_EQ(cam.revokeBuffer(first.memory), kError);
    // Only `a` and `b` remain and both are held. With no free buffer the wait fails with `kError`
    // instead of timing out.
    EXPECT_EQ(cam.waitFrame(1000, &third), kError);
    // 200 ms is six periods at 30 fps. Every frame due in that time has nowhere to go and is
    // dropped.
    clock.now += 200'000;
    EXPECT_EQ(cam.waitFrame(1000, &third), kError);
    EXPECT_GE(cam.droppedFrames(), 5);

    // The released buffer takes the next frame; a frame is released once.
    ASSERT_EQ(cam.releaseFrame(first), kOk);
    // The buffer is already back with the camera, so a second release is a parameter error.
    EXPECT_EQ(cam.releaseFrame(first), kInvalidParameter);
    ASSERT_EQ(cam.waitFrame(1000, &third), kOk);
    EXPECT_EQ(third.memory, first.memory);
    // The frame numbers skip the dropped frames: the next frame after `second` is not `second +
    // 1`.
    EXPECT_GT(third.number, second.number + 1);
    Frame stranger;
    // A frame pointing at revoked memory was never handed out, so releasing it is refused.
    stranger.memory = revoked.data();
    EXPECT_EQ(cam.releaseFrame(stranger), kInvalidParameter);

    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(cam.releaseFrame(third), kOk);
        ASSERT_EQ(cam.waitFrame(1000, &third), kOk);
        EXPECT_TRUE(third.memory == a.data() || third.memory == b.data());
    }
    // Six cycles used only `a` and `b`; the revoked buffer still holds its marker everywhere.
    EXPECT_TRUE(std::all_of(revoked.begin(), revoked.end(), [](uint8_t v) { return v == 0xAB; }));
    ASSERT_EQ(cam.releaseFrame(third), kOk);
    ASSERT_EQ(cam.releaseFrame(second), kOk);
    ASSERT_EQ(cam.stopAcquisition(), kOk);
    // Once acquisition has stopped and no frame is held, both buffers can be revoked.
    EXPECT_EQ(cam.revokeBuffer(a.data()), kOk);
    EXPECT_EQ(cam.revokeBuffer(b.data()), kOk);
}

TEST(SyntheticCameraTest, ParametersKeepToTheirRanges) {
    SyntheticCameraSettings settings = smallSettings();
    settings.seed = 7;
    ManualClock clock;
    SyntheticCamera cam(settings, clock);

    Descriptor descriptor;
    ASSERT_EQ(cam.descriptor(&descriptor), kOk);
    // The serial number carries the seed set above. A camera with the default seed has a different
    // id.
    EXPECT_EQ(descriptor.serialNumber, "SYN7");
    EXPECT_EQ(descriptor.modelName, "Synthetic nailfold");
    EXPECT_NE(cam.id(), SyntheticCamera(smallSettings(), clock).id());
    int32_t w = 0, h = 0;
    cam.sensorSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(cam.configureTrigger(kTriggerModeSoftware, kTriggerSourceContinuous), kOk);
    // Under the software trigger only the continuous source is accepted; source 0 is not
    // supported.
    EXPECT_EQ(cam.configureTrigger(kTriggerModeSoftware, 0), kNotSupported);

    Range range;
    ASSERT_EQ(cam.pixelClockRange(&range), kOk);
    EXPECT_EQ(range.min, 5.0);
    EXPECT_EQ(range.max, 43.0);
    EXPECT_EQ(cam.setPixelClock(4.0), kInvalidParameter);
    // Values below the 5–43 MHz range are refused, and so is NaN.
    EXPECT_EQ(cam.setPixelClock(std::nan("")), kInvalidParameter);
    ASSERT_EQ(cam.setPixelClock(5.0), kOk);
    double mhz = 0.0;
    ASSERT_EQ(cam.getPixelClock(&mhz), kOk);
    EXPECT_EQ(mhz, 5.0);

    // The rate is capped by what the pixel clock reads out (8 pixels a clock, lines 10 %
    // longer than their pixels) and comes back as a whole number of lines.
    const double lineUs = 640 * 1.1 / 8 / 5.0;
    // A rate above the cap is accepted but held to the 480-line maximum.
    ASSERT_EQ(cam.setFrameRate(1000.0), kOk);
    double fps = 0.0;
    ASSERT_EQ(cam.getFrameRate(&fps), kOk);
    EXPECT_NEAR(fps, 1e6 / (480 * lineUs), 1e-6);
    // At 29 fps the period of 34482.8 µs is about 1959.25 lines. The rate comes back as a whole
    // number of lines, so it lands within 0.01 of 29.
    ASSERT_EQ(cam.setFrameRate(29.0), kOk);
    ASSERT_EQ(cam.getFrameRate(&fps), kOk);
    EXPECT_NEAR(fps, 29.0, 0.01);
    const double lines = 1e6 / fps / lineUs;
    EXPECT_NEAR(lines, std::round(lines), 1e-6);
    // A zero rate is refused outright.
    EXPECT_EQ(cam.setFrameRate(0.0), kInvalidParameter);

    // Exposure lies between 10 µs and the frame period; a faster rate shortens it.
    double us = 0.0;
    // An exposure longer than the frame period is cut to the period; one of 0 is raised to the 10
    // µs floor.
    ASSERT_EQ(cam.setExposure(1e6), kOk);
    ASSERT_EQ(cam.getExposure(&us), kOk);
    EXPECT_NEAR(us, 1e6 / fps, 1e-6);
    ASSERT_EQ(cam.setExposure(0.0), kOk);
    ASSERT_EQ(cam.getExposure(&us), kOk);
    EXPECT_EQ(us, 10.0);
    ASSERT_EQ(cam.setExposure(30000.0), kOk);
    // 30000 µs fits the 29 fps period but not 50 fps (20000 µs). Raising the rate cuts the stored
    // exposure down to the new period.
    ASSERT_EQ(cam.setFrameRate(50.0), kOk);
    ASSERT_EQ(cam.getFrameRate(&fps), kOk);
    ASSERT_EQ(cam.getExposure(&us), kOk);
    EXPECT_NEAR(us, 1e6 / fps, 1e-6);

    // The flash may last from 0 to one frame period in 10 µs steps. A negative start delay is
    // refused.
    ASSERT_EQ(cam.flashDurationRange(&range), kOk);
    EXPECT_EQ(range.min, 0.0);
    EXPECT_NEAR(range.max, 1e6 / fps, 1e-6);
    EXPECT_EQ(range.increment, 10.0);
    EXPECT_EQ(cam.setFlashDuration(range.max + 1.0), kInvalidParameter);
    EXPECT_EQ(cam.setFlashStartDelay(-1.0), kInvalidParameter);

    // In the white group only the gain parameter exists; another parameter or another group is not
    // supported.
    EXPECT_EQ(cam.levelRange(kLevelGroupWhite, 1, &range), kNotSupported);
    ASSERT_EQ(cam.levelRange(kLevelGroupWhite, kLevelParameterGain, &range), kOk);
    EXPECT_EQ(range.min, 0.0);
    EXPECT_EQ(range.max, 100.0);
    EXPECT_EQ(cam.setLevel(kLevelGroupWhite, kLevelParameterGain, 101.0), kInvalidParameter);
    EXPECT_EQ(cam.setLevel(2, kLevelParameterGain, 50.0), kNotSupported);
}

// The sensor integrates the light that falls within its exposure; the frame's mean follows.
TEST(SyntheticCameraTest, BrightnessFollowsExposureFlashAndLevel) {
    // `integration` is the expected light time in µs. `gain` is that time over the 1000 µs
    // reference, times a level factor of 1 + 3 × level / 100. Example: 600 µs at level 50 gives
    // 0.6 × 2.5 = 1.5. With the flash, integration is the overlap of the flash window with the
    // exposure: delay 1700 and duration 600 cover 1700–2300, and 300 µs of that falls inside a
    // 2000 µs exposure.
    struct Case {
        bool flash;
        double exposure, delay, duration, level;
        double integration, gain;
    };
    const Case cases[] = {
        {false, 1000, 0, 0, 0, 1000, 1.0},    // continuous light
        {false, 500, 0, 0, 0, 500, 0.5},      //
        {false, 500, 0, 0, 100, 500, 2.0},    // the level's maximum gains 4 times
        {false, 600, 0, 0, 50, 600, 1.5},     //
        {true, 2000, 0, 600, 0, 600, 0.6},    // a flash inside the exposure
        {true, 2000, 1700, 600, 0, 300, 0.3}, // half of it after the exposure
        {true, 800, 0, 0, 0, 800, 0.8},       // duration 0: the whole exposure
        {true, 810, 0, 0, 0, 810, 0.81},      // the driver's exposure tracking an 800 µs flash
    };
    ManualClock clock;
    SyntheticCamera cam(smallSettings(), clock);
    ASSERT_EQ(cam.setExposure(1000), kOk);
    // The reference mean, with 1000 µs of continuous light at the default level. Every case's mean
    // is judged against it.
    const double unitMean = cam.expectedMeanBrightness();
    EXPECT_GT(unitMean, 120.0);
    EXPECT_LT(unitMean, 200.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "exposure " << c.exposure << " flash " << c.flash << " delay "
                                        << c.delay << " duration " << c.duration << " level " << c.level);
        ASSERT_EQ(cam.setFlashOutput(c.flash), kOk);
        ASSERT_EQ(cam.setExposure(c.exposure), kOk);
        ASSERT_EQ(cam.setFlashStartDelay(c.delay), kOk);
        ASSERT_EQ(cam.setFlashDuration(c.duration), kOk);
        ASSERT_EQ(cam.setLevel(kLevelGroupWhite, kLevelParameterGain, c.level), kOk);
        EXPECT_NEAR(cam.integrationUs(), c.integration, 1e-9);
        EXPECT_NEAR(cam.brightnessGain(), c.gain, 1e-9);
        const double expected = cam.expectedMeanBrightness();
        // Only gains up to 1 must scale the mean proportionally. Pixels are 8-bit and stop at 255,
        // so a brighter frame need not scale.
        if (c.gain <= 1.0) {
            EXPECT_NEAR(expected, unitMean * c.gain, 0.01 * unitMean);
        }
        // The rendered frame's actual mean matches the camera's own prediction to within one grey
        // level.
        EXPECT_NEAR(mean(render(cam, 3)), expected, 1.0);
    }

    // Far too much light saturates.
    ASSERT_EQ(cam.setFlashOutput(false), kOk);
    // 20 times the reference light drives nearly every pixel to the top of the 8-bit range.
    ASSERT_EQ(cam.setExposure(20000), kOk);
    EXPECT_GT(cam.expectedMeanBrightness(), 250.0);
    EXPECT_GT(mean(render(cam, 3)), 250.0);
}

TEST(SyntheticCameraTest, LoopsAreDarkWhereTheGroundTruthPutsThem) {
    SyntheticCameraSettings settings;
    settings.width = 1024;
    settings.height = 768;
    settings.loops = 7;
    settings.seed = 3;
    SyntheticCamera cam(settings);
    ASSERT_EQ(cam.loopCount(), 7);
    const Image image = render(cam, 1);
    // Loop sizes below are checked at half scale for this 1024-wide frame: arterial at least 3 px
    // wide, venous at most 10 px, and 75 to 200 px from base to apex.
    const double scale = 1024 / 2048.0;
    // Rounds x to the nearest column and clamps it into the row. The row itself is not clamped,
    // but it always lies between the apex and base, which the checks below keep inside the frame.
    auto pixel = [&](double x, int y) {
        return double(image[size_t(y) * 1024 + size_t(std::clamp(std::lround(x), 0l, 1023l))]);
    };

    for (int i = 0; i < cam.loopCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "loop " << i);
        const SyntheticLoop& loop = cam.loop(i);
        const ScenePoint apex = loop.centreline[size_t(loop.apexIndex)];
        const ScenePoint base = loop.centreline.front();
        EXPECT_GE(loop.arterialWidth, 6 * scale);
        EXPECT_LE(loop.venousWidth, 20 * scale);
        // The centreline starts at the base, and the apex has the smaller y, so base minus apex is
        // the loop's height.
        EXPECT_GE(base.y - apex.y, 150 * scale);
        EXPECT_LE(base.y - apex.y, 400 * scale);
        EXPECT_GT(apex.y, 0.0);
        EXPECT_LT(base.y, 768.0);

        // Down the middle half of each limb, across it: the mean profile, taken relative to
        // the ground truth centre, is darkest there and far darker than the skin beside it.
        for (Limb limb : {Limb::arterial, Limb::venous}) {
            // 20 half-pixel steps each side make a window of ±10 px around the centre.
            constexpr int kReach = 20; // half px steps either side
            std::vector<double> profile(2 * kReach + 1, 0.0);
            double skin = 0.0;
            int rows = 0;
            // Only the middle half of the loop's height is used, from 25 % to 75 % of the way from
            // apex to base.
            for (int y = int(apex.y + 0.25 * (base.y - apex.y)); y < int(apex.y + 0.75 * (base.y - apex.y));
                 ++y, ++rows) {
                double x = 0.0, width = 0.0;
                // The ground truth gives the limb's centre x and width at this row.
                ASSERT_TRUE(cam.limbAtRow(i, limb, y, &x, &width));
                for (int k = -kReach; k <= kReach; ++k) {
                    // Sampled between pixels by linear interpolation. At 100.3 the sample is 0.7 ×
                    // pixel 100 + 0.3 × pixel 101.
                    const double at = x + 0.5 * k;
                    const double f = at - std::floor(at);
                    profile[size_t(k + kReach)] +=
                        (1 - f) * pixel(std::floor(at), y) + f * pixel(std::floor(at) + 1, y);
                }
                // The skin sample lies the limb's width plus 12 px out: to the left of the
                // arterial limb and to the right of the venous one.
                skin += pixel(limb == Limb::arterial ? x - width - 12 : x + width + 12, y);
            }
            // At least 11 rows must feed the averages.
            ASSERT_GT(rows, 10);
            // Halfway down to the darkest point on either side; the vessel's middle lies
            // between those two edges.
            const auto darkest = std::min_element(profile.begin(), profile.end());
            // The level halfway between the darkest sample and the lower of the two window ends.
            const double half = (*darkest + std::min(profile.front(), profile.back())) / 2;
            // Walks from the darkest sample in direction `step` while the next sample is below
            // `half`, then interpolates where the crossing falls. The result is in pixels from the
            // ground truth centre. Example: stopping at index 23 with inside 80, outside 120 and
            // half 100 gives 0.5 × (3 + 0.5) = 1.75 px.
            auto edge = [&](int step) {
                int k = int(darkest - profile.begin());
                while (k + step >= 0 && k + step < int(profile.size()) && profile[size_t(k + step)] < half)
                    k += step;
                const double inside = profile[size_t(k)], outside = profile[size_t(k + step)];
                return 0.5 * (k - kReach + step * (half - inside) / (outside - inside));
            };
            // The midpoint of the two edges lies within half a pixel of the ground truth centre.
            EXPECT_NEAR((edge(-1) + edge(1)) / 2, 0.0, 0.5);
            // Comparing the profile centre with the skin sample, both averaged per row, the vessel
            // is at least 40 grey levels darker.
            EXPECT_LT(profile[kReach] / rows, skin / rows - 40.0);
        }
    }
    double x = 0.0, width = 0.0;
    // A row 5 px below the base, a negative row and a loop that does not exist all report no limb.
    EXPECT_FALSE(cam.limbAtRow(0, Limb::arterial, cam.loop(0).centreline.front().y + 5, &x, &width));
    EXPECT_FALSE(cam.limbAtRow(0, Limb::venous, -1.0, &x, &width));
    EXPECT_FALSE(cam.limbAtRow(99, Limb::venous, 300.0, &x, &width));
}

// The grey values along a loop's centreline.
std::vector<double> profileAlong(const Image& image, int width, const SyntheticLoop& loop) {
    // Each centreline point is read bilinearly from the 2×2 pixels around it, weighted by the
    // point's fractional x and y.
    std::vector<double> profile;
    for (const ScenePoint& p : loop.centreline) {
        const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
        const double fx = p.x - x, fy = p.y - y;
        auto v = [&](int dx, int dy) { return double(image[size_t(y + dy) * width + size_t(x + dx)]); };
        profile.push_back((1 - fy) * ((1 - fx) * v(0, 0) + fx * v(1, 0)) +
                          fy * ((1 - fx) * v(0, 1) + fx * v(1, 1)));
    }
    return profile;
}

// The shift (px, whole) that best carries profile a onto profile b.
int bestShift(const std::vector<double>& a, const std::vector<double>& b, int reach) {
    // Tries every whole shift from `-reach` to `reach` and keeps the one with the least mean
    // squared difference. Example: if b[i+3] equals a[i], shift 3 scores zero error. Only indices
    // from `reach` to `size - reach` are compared, so i+shift stays inside b. Because the
    // comparison is strict, the earliest shift wins a tie. If a profile has no more than 2 × reach
    // samples, n is 0, every error is NaN and 0 is returned.
    int best = 0;
    double bestError = 1e300;
    for (int shift = -reach; shift <= reach; ++shift) {
        double error = 0.0;
        int n = 0;
        for (int i = reach; i + reach < int(a.size()); ++i) {
            const double d = b[size_t(i + shift)] - a[size_t(i)];
            error += d * d;
            ++n;
        }
        if (error / n < bestError) bestError = error / n, best = shift;
    }
    return best;
}

TEST(SyntheticCameraTest, CellsMoveAlongTheLoopsAtTheirSpeed) {
    for (const char* pattern : {"steady", "pulsatile"}) {
        SCOPED_TRACE(pattern);
        SyntheticCameraSettings settings;
        settings.width = 1024;
        settings.height = 768;
        settings.loops = 4;
        // Commas and spaces both separate the speeds, one per loop in order, in pixels a frame.
        settings.cellSpeeds = "4, -3 0 2.5";
        settings.flowPattern = pattern;
        // Without noise, two renders differ only by cell motion.
        settings.noise = 0.0;
        SyntheticCamera cam(settings);
        const int first = 10, second = 12;
        const Image a = render(cam, first), b = render(cam, second);
        for (int i = 0; i < cam.loopCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "loop " << i);
            const double moved = cam.cellDisplacement(i, second) - cam.cellDisplacement(i, first);
            const double speed = std::vector<double>{4, -3, 0, 2.5}[size_t(i)];
            EXPECT_EQ(cam.loop(i).speed, speed);
            if (std::string(pattern) == "steady") {
                // At a steady speed, two frames move the cells exactly twice the speed: 8, -6, 0
                // and 5 px.
                EXPECT_DOUBLE_EQ(moved, 2 * speed);
                EXPECT_EQ(cam.cellSpeed(i, first), speed);
            }
            const int shift =
                bestShift(profileAlong(a, 1024, cam.loop(i)), profileAlong(b, 1024, cam.loop(i)), 24);
            // The profile shift along the centreline agrees with the ground truth displacement to
            // within half a sample.
            EXPECT_LE(std::fabs(shift - moved), 0.5) << "moved " << moved;
        }
    }
}

TEST(SyntheticCameraTest, PulsatileFlowSpeedsUpAndSlowsDownAroundItsMean) {
    SyntheticCameraSettings settings = smallSettings();
    settings.cellSpeeds = "5";
    settings.flowPattern = "pulsatile";
    SyntheticCamera cam(settings);
    double low = 1e9, high = -1e9;
    for (int64_t n = 0; n < 100; ++n) {
        const double speed = cam.cellSpeed(0, n);
        low = std::min(low, speed), high = std::max(high, speed);
        // The displacement is the speed summed up.
        EXPECT_NEAR(cam.cellDisplacement(0, n + 1) - cam.cellDisplacement(0, n),
                    0.5 * (cam.cellSpeed(0, n) + cam.cellSpeed(0, n + 1)), 0.05);
    }
    // About a mean of 5, the pulsatile speed swings below 3 and above 7.
    EXPECT_LT(low, 3.0);
    EXPECT_GT(high, 7.0);
    // Over whole heartbeats the cells go at the mean speed.
    EXPECT_NEAR(cam.cellDisplacement(0, 25), 125.0, 1e-9);
}

// A second-difference sharpness measure over the centre of the frame.
double sharpness(const Image& image, int width, int height, int gap) {
    // Counts only where a pixel is darker than the mean of its two neighbours `gap` away. The sum
    // is averaged over the centre quarter of the frame, whose pixel count is width × height / 4.
    // `gap` must stay within width / 4 so that x ± gap stays inside the row.
    double sum = 0.0;
    for (int y = height / 4; y < 3 * height / 4; ++y) {
        const uint8_t* p = &image[size_t(y) * width];
        for (int x = width / 4; x < 3 * width / 4; ++x)
            sum += std::max(0, p[x - gap] + p[x + gap] - 2 * p[x]);
    }
    return sum / (width * height / 4.0);
}

TEST(SyntheticCameraTest, DefocusBlursAndSharpnessPeaksInFocus) {
    SyntheticCameraSettings settings = smallSettings();
    settings.inFocus = -1200.0;
    settings.focus = 0.0;
    settings.depthOfField = 500.0;
    SyntheticCamera cam(settings);
    EXPECT_EQ(cam.inFocusPosition(), -1200.0);
    EXPECT_EQ(cam.focusPosition(), 0.0);
    // The blur sigma is the focus error over the depth of field: |0 − (−1200)| / 500 = 2.4.
    EXPECT_DOUBLE_EQ(cam.blurSigma(), 2.4);

    for (int gap : {2, 30}) {
        SCOPED_TRACE(testing::Message() << "gap " << gap);
        std::vector<double> measures;
        for (double steps : {-16.0, -8.0, -4.0, -2.0, -1.0, 0.0, 1.0, 2.0, 4.0, 8.0, 16.0}) {
            cam.setFocusPosition(-1200.0 + steps * 500.0);
            // Moving the focus by whole depths of field makes sigma exactly the number of steps.
            EXPECT_DOUBLE_EQ(cam.blurSigma(), std::fabs(steps));
            measures.push_back(sharpness(render(cam, 1), 640, 480, gap));
        }
        // Rising to the focus, falling after it.
        for (size_t i = 0; i + 1 < measures.size(); ++i) {
            if (i < 5)
                EXPECT_LT(measures[i], measures[i + 1]) << i;
            else
                EXPECT_GT(measures[i], measures[i + 1]) << i;
        }
        // `measures[5]` is the in-focus frame; it is at least 1.5 times as sharp as the frame 16
        // steps out.
        EXPECT_GT(measures[5], 1.5 * measures[0]);
    }
    // Far out of focus the blur is held, so a frame is made in the time of any other
    // instead of keeping its caller for minutes.
    cam.setFocusPosition(1e6);
    // A 1e6 offset would be sigma ≈ 2002 and 1e300 far more; both are held at 256.
    ASSERT_EQ(cam.blurSigma(), 256.0);
    cam.setFocusPosition(1e300);
    ASSERT_EQ(cam.blurSigma(), 256.0);
    // Even at the held blur, the frame keeps its expected mean brightness to within 3 grey levels.
    EXPECT_NEAR(mean(render(cam, 1)), cam.expectedMeanBrightness(), 3.0);
}

// Either copy of the sensor's row pass, at a width its vectors divide and at one they do not.
TEST(SyntheticCameraTest, MirrorFlagsMirrorTheFrame) {
    for (const int width : {640, 333}) {
        ManualClock clock;
        SyntheticCameraSettings settings = smallSettings();
        settings.width = width;
        SyntheticCamera cam(settings, clock);
        // The unmirrored reference comes from the default copy and is compared with every copy's
        // mirrored frames.
        LimitKernelCopies(KernelCopy::Default);
        const Image plain = render(cam, 4);
        struct Case {
            bool leftRight, upDown;
        };
        for (const KernelCopy copy : {KernelCopy::Default, KernelCopy::Avx2}) {
            LimitKernelCopies(copy);
            for (const Case c :
                 {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " avx2 " << (copy == KernelCopy::Avx2)
                                                << " left-right " << c.leftRight << " up-down " << c.upDown);
                ASSERT_EQ(cam.setMirror(Mirror::leftRight, c.leftRight), kOk);
                ASSERT_EQ(cam.setMirror(Mirror::upDown, c.upDown), kOk);
                const Image mirrored = render(cam, 4);
                int wrong = 0;
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < width; ++x) {
                        // A mirrored frame holds at (mx, my) what the plain frame holds at (x, y);
                        // 479 is the last row.
                        const int mx = c.leftRight ? width - 1 - x : x, my = c.upDown ? 479 - y : y;
                        wrong += mirrored[size_t(my) * width + mx] != plain[size_t(y) * width + x];
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
        LimitKernelCopies(KernelCopy::Avx2);
    }
}

// On the machine's clock the camera fills its buffers as the frames fall due, as a sensor
// does, whether or not anyone waits for them; a poll that comes back late finds them there
// in order, exactly the frames the ground truth renders.
TEST(SyntheticCameraTest, OnTheSteadyClockFramesFillTheBuffersWhileNobodyWaits) {
    // On real time, frames fall due by themselves. At 100 fps the period is 10 ms.
    SyntheticCamera cam(smallSettings(), steadyCameraClock());
    ASSERT_EQ(cam.setFrameRate(100.0), kOk);
    ASSERT_EQ(cam.setMirror(Mirror::leftRight, true), kOk);
    // Renders with the camera's current settings, mirror included, so the truth matches what the
    // buffers must hold.
    const auto truth = [&](int64_t n) { return render(cam, n); };
    const size_t bytes = 640 * 480;
    constexpr uint8_t kUntouched = 0xA5;
    {
        // Nobody waits: the first four buffers take frames 1 to 4 and the others stay as they were.
        std::vector<Image> buffers(6, Image(bytes, kUntouched));
        for (Image& b : buffers)
            ASSERT_EQ(cam.announceBuffer(b.data(), b.size()), kOk);
        ASSERT_EQ(cam.startAcquisition(4), kOk);
        // Until the four are rendered, however long a loaded machine takes; half a minute is
        // only a bound for a camera that is stuck.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (cam.framesWaiting() < 4 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(cam.framesWaiting(), 4);
        // Once stopped the camera writes no more, so the buffers can be read.
        ASSERT_EQ(cam.stopAcquisition(), kOk);
        EXPECT_EQ(cam.droppedFrames(), 0);
        // The buffers take frames in the order they were announced: buffer i holds frame i + 1.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(buffers[size_t(i)] == truth(i + 1)) << "buffer " << i;
        for (int i = 4; i < 6; ++i)
            EXPECT_TRUE(std::all_of(buffers[size_t(i)].begin(), buffers[size_t(i)].end(),
                                    [](uint8_t v) { return v == kUntouched; }))
                << "buffer " << i;
        for (Image& b : buffers)
            ASSERT_EQ(cam.revokeBuffer(b.data()), kOk);
    }
    {
        // A poll held up for a fifth of a second (20 frames); the ring holds the whole acquisition.
        Acquisition acquisition(cam, 32, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Frame frame;
        int64_t lastTimestamp = -1;
        for (int64_t n = 1; n <= 30; ++n) {
            ASSERT_EQ(cam.waitFrame(30000, &frame), kOk);
            EXPECT_EQ(frame.number, n);
            EXPECT_GT(frame.timestampUs, lastTimestamp);
            lastTimestamp = frame.timestampUs;
            EXPECT_TRUE(acquisition.announced(frame.memory));
            // Each delivered frame matches the ground truth render of its number byte for byte.
            EXPECT_TRUE(std::equal(frame.memory, frame.memory + bytes, truth(n).begin())) << "frame " << n;
            ASSERT_EQ(cam.releaseFrame(frame), kOk);
        }
        EXPECT_EQ(cam.droppedFrames(), 0);
        // Past the frame limit nothing more comes.
        EXPECT_EQ(cam.waitFrame(30, &frame), kTimeout);
        // Every buffer held: nothing can come.
        std::vector<Frame> held;
        ASSERT_EQ(cam.stopAcquisition(), kOk);
        // A fresh unlimited run lets the test hold every buffer. With all 32 held, the 33rd wait
        // fails with `kError`.
        ASSERT_EQ(cam.startAcquisition(-1), kOk);
        for (int i = 0; i < 32; ++i) {
            held.emplace_back();
            ASSERT_EQ(cam.waitFrame(30000, &held.back()), kOk);
        }
        EXPECT_EQ(cam.waitFrame(30000, &frame), kError);
        for (const Frame& f : held)
            ASSERT_EQ(cam.releaseFrame(f), kOk);
        ASSERT_EQ(cam.stopAcquisition(), kOk);
    }
}

TEST(SyntheticCameraTest, JitterShiftsTheWholeSceneByTheGroundTruthOffset) {
    SyntheticCameraSettings settings = smallSettings();
    // Only jitter moves the scene: noise is off and the cells stand still.
    settings.jitter = 3.0;
    settings.noise = 0.0;
    settings.cellSpeeds = "0";
    SyntheticCamera cam(settings);
    bool moved = false;
    for (int64_t n = 1; n <= 40; ++n) {
        int32_t dx = 0, dy = 0;
        cam.frameOffset(n, &dx, &dy);
        // Each frame's offset stays within the jitter of 3 px on both axes, and at least one of 40
        // frames moves.
        EXPECT_LE(std::abs(dx), 3);
        EXPECT_LE(std::abs(dy), 3);
        moved |= dx != 0 || dy != 0;
    }
    EXPECT_TRUE(moved);

    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    int64_t other = 2;
    cam.frameOffset(1, &ax, &ay);
    // Searches for a frame whose offset differs from frame 1's on both axes.
    for (;; ++other) {
        cam.frameOffset(other, &bx, &by);
        if (bx != ax && by != ay) break;
    }
    const Image a = render(cam, 1), b = render(cam, other);
    int wrong = 0;
    for (int y = 8; y < 472; ++y)
        for (int x = 8; x < 632; ++x)
            wrong += b[size_t(y + by - ay) * 640 + size_t(x + bx - ax)] != a[size_t(y) * 640 + x];
    EXPECT_EQ(wrong, 0);
}

TEST(SyntheticCameraTest, TheSameSeedGivesTheSameFrames) {
    SyntheticCameraSettings settings = smallSettings();
    settings.jitter = 2.0;
    SyntheticCamera one(settings), two(settings);
    const Image frame = render(one, 5);
    EXPECT_EQ(render(two, 5), frame);
    EXPECT_EQ(render(one, 5), frame);
    // Another frame number gives a different frame, and so does another seed. The seed also places
    // the loops.
    EXPECT_NE(render(one, 6), frame);
    settings.seed = 2;
    SyntheticCamera other(settings);
    EXPECT_NE(render(other, 5), frame);
    EXPECT_NE(other.loop(0).centreline.front().x, one.loop(0).centreline.front().x);
}

TEST(SyntheticCameraTest, SettingsLoadFromTheirSectionAndComeIntoRange) {
    ScopedProfile profile;
    LogCapture log;
    // With the empty profile of this scope, loading gives the default settings.
    EXPECT_EQ(loadSyntheticCameraSettings(), SyntheticCameraSettings{});

    SyntheticCameraSettings saved;
    saved.enabled = false;
    saved.width = 800;
    saved.height = 600;
    saved.fps = 25.0;
    saved.seed = 9;
    saved.loops = 11;
    saved.cellSpeeds = "1 -2 0";
    saved.flowPattern = "pulsatile";
    saved.noise = 0.5;
    saved.jitter = 1.5;
    saved.inFocus = -300.0;
    saved.focus = 200.0;
    saved.depthOfField = 750.0;
    ASSERT_TRUE(saveSettings(syntheticCameraSettingsTable(), saved));
    EXPECT_NE(profile.text().find("[synthetic camera]"), std::string::npos);
    // Settings are saved under their own section, with a key name containing a space, and load
    // back unchanged without a log line.
    EXPECT_NE(profile.text().find("cell speeds=1 -2 0"), std::string::npos);
    EXPECT_EQ(loadSyntheticCameraSettings(), saved);
    EXPECT_EQ(log.text(), "");

    theProfile.WriteInt("synthetic camera", "width", 20);
    theProfile.WriteString("synthetic camera", "cell speeds", "3 fast");
    theProfile.WriteString("synthetic camera", "flow pattern", "turbulent");
    theProfile.WriteDouble("synthetic camera", "depth of field", 0.0);
    const SyntheticCameraSettings loaded = loadSyntheticCameraSettings();
    // Width 20 is raised to 64 with a log line. A speed list with one bad entry falls back to the
    // whole default list. An unknown flow pattern becomes "steady", and a zero depth of field
    // becomes 1.
    EXPECT_EQ(loaded.width, 64);
    EXPECT_EQ(loaded.cellSpeeds, SyntheticCameraSettings{}.cellSpeeds);
    EXPECT_EQ(loaded.flowPattern, "steady");
    EXPECT_EQ(loaded.depthOfField, 1.0);
    EXPECT_TRUE(log.contains("synthetic camera: width out of range"));
    EXPECT_TRUE(log.contains("\"fast\" is not a number"));
    EXPECT_TRUE(log.contains("flow pattern \"turbulent\" unknown"));
    // A speed beyond ±1000 pixels a frame rejects the whole list; exactly -1000 and 1000 are kept.
    for (const char* speeds : {"1e308", "-1001", "2 1000.5"}) {
        theProfile.WriteString("synthetic camera", "cell speeds", speeds);
        EXPECT_EQ(loadSyntheticCameraSettings().cellSpeeds, SyntheticCameraSettings{}.cellSpeeds) << speeds;
    }
    EXPECT_TRUE(log.contains("\"1e308\" is beyond 1000 pixels a frame"));
    theProfile.WriteString("synthetic camera", "cell speeds", "-1000 1000");
    EXPECT_EQ(loadSyntheticCameraSettings().cellSpeeds, "-1000 1000");

    // A camera built from bad values brings them into range too.
    SyntheticCameraSettings bad = smallSettings();
    bad.loops = -3;
    bad.fps = -1.0;
    SyntheticCamera cam(bad);
    // The constructor applies its own limits: -3 loops become 0 and -1 fps becomes 0.5.
    EXPECT_EQ(cam.loopCount(), 0);
    EXPECT_EQ(cam.settings().fps, 0.5);
}
