/*
 * Tests a V4L2 camera wrapper and the library that finds cameras, against an in-memory device
 * double that plays the driver. Each V4l2CameraTest shapes a device spec with device.add and opens
 * a V4l2Camera on it through openCamera. It announces caller-owned buffers and starts streaming
 * through start, then pushes frames into the double with pushFrame and takes them with waitFrame
 * and releaseFrame. Results are checked both on the camera and in the double's state (buffers,
 * queued, pending, mapped, streaming), and captured log text pins the messages.
 * SystemCameraLibraryTest lists nodes in a temporary folder, opens the first usable one, and falls
 * back to a synthetic camera controlled by saved settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/camera/SyntheticCamera.h"
#include "platform/camera/SystemCameraLibrary.h"
#include "platform/camera/V4l2Camera.h"
#include "platform/camera/V4l2DeviceDouble.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/TempDir.h"

using namespace camera;

namespace {

// Default node path. The refused-device test builds its expected log lines from this exact string,
// so changing it changes those expectations.
constexpr const char* kPath = "/dev/video0";

// Builds a width×height image, one byte per pixel, whose value at (x, y) is x*3 + y*7 + seed*11
// cut to 8 bits. For example, (2, 1) with seed 1 gives 6 + 7 + 11 = 24. Different seeds give
// different frames, so comparing a buffer with pattern tells which pushed frame it holds.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height, int seed) {
    // size_t{width} widens before the multiply, so the product is not formed in 32 bits.
    std::vector<uint8_t> p(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p[size_t{y} * width + x] = static_cast<uint8_t>(x * 3 + y * 7 + seed * 11);
    return p;
}

// Counts overlapping matches too, because each search resumes one byte past the previous hit:
// "aaa" holds "aa" twice. No match gives 0.
size_t countOf(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

class V4l2CameraTest : public ::testing::Test {
protected:
    // A failed open is only a non-fatal failure reported with the captured log, and the pointer
    // returned is then null. Callers that go on to use it ASSERT on it first.
    std::unique_ptr<V4l2Camera> openCamera(const std::string& path = kPath) {
        std::unique_ptr<V4l2Camera> cam;
        Status s = V4l2Camera::open(device, path, &cam);
        EXPECT_EQ(s, kOk) << log.text();
        return cam;
    }

    // Announces the ring the driver would and starts streaming.
    void start(V4l2Camera& cam, int64_t frameLimit = -1) {
        // Count and size are asked of the camera, so the ring matches what it requires. ASSERT
        // here returns only from this helper, so a caller keeps running after a failed start.
        int32_t count = 0;
        int32_t bytes = 0;
        ASSERT_EQ(cam.requiredBufferCount(&count), kOk);
        ASSERT_EQ(cam.requiredBufferSize(&bytes), kOk);
        ASSERT_GE(count, 4);
        // assign replaces every earlier buffer. The ring must therefore not be reassigned while a
        // camera still has its old buffers announced.
        ring.assign(static_cast<size_t>(count), std::vector<uint8_t>(static_cast<size_t>(bytes)));
        for (auto& b : ring)
            ASSERT_EQ(cam.announceBuffer(b.data(), b.size()), kOk);
        ASSERT_EQ(cam.startAcquisition(frameLimit), kOk) << log.text();
    }

    // True when memory is the start of one of the ring's buffers, i.e. the frame was delivered
    // into caller memory and not into a device mapping.
    bool isAnnounced(const uint8_t* memory) const {
        return std::any_of(ring.begin(), ring.end(), [memory](const auto& b) { return b.data() == memory; });
    }

    // Copies width*height bytes, one per pixel with no row padding; for 64x48 that is 3072 bytes.
    // A frame still carrying the driver's padding would not compare equal to pattern.
    static std::vector<uint8_t> pixels(const Frame& f, const V4l2Camera& cam) {
        int32_t w = 0;
        int32_t h = 0;
        cam.sensorSize(&w, &h);
        return {f.memory, f.memory + size_t(w) * size_t(h)};
    }

    // Declared before device and ring, so it is destroyed last and still captures anything logged
    // while they are torn down.
    LogCapture log;
    FakeV4l2Device device;
    // Owns the buffers announced by start; it lives as long as the fixture, longer than any camera
    // a test creates.
    std::vector<std::vector<uint8_t>> ring;
};

// For every case the spec returned by device.add is reshaped before opening. Open must then return
// kNotSupported, leave the out pointer null, close the node again, and log the reason prefixed
// with the path.
TEST_F(V4l2CameraTest, RefusesDevicesThatCannotDeliverGreyFrames) {
    struct Case {
        const char* name;
        std::function<void(FakeV4l2Spec&)> setUp;
        const char* logged;
    };
    const Case cases[] = {
        {"metadata node",
         [](FakeV4l2Spec& s) { s.capabilities = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING; },
         "not a streaming video capture device"},
        {"no streaming",
         [](FakeV4l2Spec& s) { s.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE; },
         "not a streaming video capture device"},
        {"compressed only",
         [](FakeV4l2Spec& s) {
             s.formats = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_H264};
         },
         "offers neither GREY nor YUYV"},
        {"format refused", [](FakeV4l2Spec& s) { s.onSetFormat = FakeV4l2Spec::OnSetFormat::refuse; },
         "refuses GREY 64x48: Invalid argument"},
        {"format changed", [](FakeV4l2Spec& s) { s.onSetFormat = FakeV4l2Spec::OnSetFormat::changeFormat; },
         "asked for GREY, the driver set MJPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(device.add(kPath));
        std::unique_ptr<V4l2Camera> cam;
        EXPECT_EQ(V4l2Camera::open(device, kPath, &cam), kNotSupported);
        EXPECT_EQ(cam, nullptr);
        // openFiles counts descriptors the double still has open. Zero shows the refusal closed
        // the node it had opened.
        EXPECT_EQ(device.openFiles(), 0) << "the refused device is closed again";
        EXPECT_TRUE(log.contains(std::string("v4l2 /dev/video0: ") + c.logged)) << log.text();
    }

    // A path with no registered device fails with kError, not kNotSupported: a node that cannot be
    // opened is treated differently from one that opens but is unsuitable.
    std::unique_ptr<V4l2Camera> cam;
    EXPECT_EQ(V4l2Camera::open(device, "/dev/video7", &cam), kError);
    EXPECT_TRUE(log.contains("v4l2 /dev/video7: cannot open: No such file or directory"));
}

// GREY wins over YUYV whatever their order in the list, and the largest discrete size is taken:
// 1280x1024 out of three. A stepwise range gives its maximum, and a YUYV-only device keeps the
// default 64x48.
TEST_F(V4l2CameraTest, ChoosesGreyBeforeYuyvAtTheNativeSize) {
    struct Case {
        const char* name;
        std::function<void(FakeV4l2Spec&)> setUp;
        uint32_t format;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"largest discrete size, GREY preferred",
         [](FakeV4l2Spec& s) {
             s.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_GREY};
             s.sizes = {{320, 240}, {1280, 1024}, {640, 480}};
         },
         V4L2_PIX_FMT_GREY, 1280, 1024},
        {"YUYV only",
         [](FakeV4l2Spec& s) {
             s.formats = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
         },
         V4L2_PIX_FMT_YUYV, 64, 48},
        {"stepwise sizes",
         [](FakeV4l2Spec& s) {
             s.stepwiseMax = {2592, 1944};
         },
         V4L2_PIX_FMT_GREY, 2592, 1944},
        {"no sizes enumerated", [](FakeV4l2Spec& s) { s.sizes.clear(); }, V4L2_PIX_FMT_GREY, 32, 24},
        {"driver picks a smaller size",
         [](FakeV4l2Spec& s) { s.onSetFormat = FakeV4l2Spec::OnSetFormat::changeSize; }, V4L2_PIX_FMT_GREY,
         32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(device.add(kPath));
        auto cam = openCamera();
        ASSERT_NE(cam, nullptr);
        int32_t w = 0;
        int32_t h = 0;
        int32_t bytes = 0;
        cam->sensorSize(&w, &h);
        EXPECT_EQ(cam->pixelFormat(), c.format);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(cam->requiredBufferSize(&bytes), kOk);
        // The buffer is one byte per pixel even for YUYV, since the camera delivers only the luma
        // plane: 64*48 = 3072 bytes.
        EXPECT_EQ(bytes, c.width * c.height);
    }
    // Checked once after the loop, since the log accumulates over all cases; the message comes
    // from the size-changing case.
    EXPECT_TRUE(log.contains("asked for 64x48, the driver set 32x24"));
}

TEST_F(V4l2CameraTest, DescriptorComesFromBusInfoAndCardName) {
    FakeV4l2Spec& spec = device.add(kPath);
    spec.card = "Dino-Lite Edge AM4115 microscope camera"; // longer than the field: no terminator
    spec.busInfo = "usb-0000:00:14.0-4";
    device.add("/dev/video2");
    auto cam = openCamera();
    Descriptor d;
    ASSERT_EQ(cam->descriptor(&d), kOk);
    EXPECT_EQ(d.serialNumber, "usb-0000:00:14.0-4");
    // The model name is cut to 32 characters, the size of the card field in the V4L2 capability
    // structure.
    EXPECT_EQ(d.modelName, spec.card.substr(0, 32));
    // Opens a second camera on the same node while the first is still open; the temporary is
    // destroyed at the end of the statement.
    EXPECT_EQ(openCamera(kPath)->id(), cam->id()) << "the id stays with the device";
    EXPECT_NE(openCamera("/dev/video2")->id(), cam->id());
    EXPECT_TRUE(log.contains("v4l2 /dev/video0: Dino-Lite Edge"));
}

// A driver that announces a deep ring, so that frames outlast a stall of the thread that takes
// them, gets as deep a queue in the device: it is there that frames wait.
TEST_F(V4l2CameraTest, TheDeviceQueuesAsManyFramesAsBuffersWereAnnounced) {
    device.add(kPath);
    // The device ends up with max(announced, 4) buffers, so 1 gives 4 and 16 gives 16, and all of
    // them are queued once streaming starts. Each pass's camera is destroyed at the end of the
    // pass, before the next ring.assign frees the buffers it had announced.
    for (const size_t announced : {size_t(1), size_t(4), size_t(16)}) {
        SCOPED_TRACE(announced);
        auto cam = openCamera();
        int32_t bytes = 0;
        ASSERT_EQ(cam->requiredBufferSize(&bytes), kOk);
        ring.assign(announced, std::vector<uint8_t>(static_cast<size_t>(bytes)));
        for (auto& b : ring)
            ASSERT_EQ(cam->announceBuffer(b.data(), b.size()), kOk);
        ASSERT_EQ(cam->startAcquisition(-1), kOk) << log.text();
        auto& dev = device.state(kPath);
        EXPECT_EQ(dev.buffers.size(), std::max(announced, size_t(4)));
        EXPECT_EQ(dev.queued.size(), dev.buffers.size());
        EXPECT_EQ(cam->stopAcquisition(), kOk);
    }
}

TEST_F(V4l2CameraTest, GreyFramesArriveInTheAnnouncedBuffers) {
    // The double pads every row with 5 bytes, which the camera must strip when it copies into the
    // announced buffer.
    device.add(kPath).rowPadding = 5;
    auto cam = openCamera();
    start(*cam);
    auto& dev = device.state(kPath);
    const size_t deviceBuffers = dev.buffers.size();
    EXPECT_GE(deviceBuffers, 2u);
    // Every device buffer is memory-mapped exactly once while streaming.
    EXPECT_EQ(dev.mapped, static_cast<int>(deviceBuffers));
    EXPECT_EQ(dev.queued.size(), deviceBuffers) << "every buffer of the device is queued";

    Frame f;
    EXPECT_EQ(cam->waitFrame(1, &f), kTimeout) << "no frame yet";

    device.pushFrame(kPath, pattern(64, 48, 1));
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_TRUE(isAnnounced(f.memory));
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 1)) << "the rows without the driver's padding";
    EXPECT_EQ(f.number, 1);
    EXPECT_EQ(f.timestampUs, 100000250);
    // The frame was copied out, so the device buffer is queued again at once. The device never
    // runs short while the caller holds frames.
    EXPECT_EQ(dev.queued.size(), deviceBuffers) << "the device's buffer went back at once";
    const uint8_t* first = f.memory;
    EXPECT_EQ(cam->releaseFrame(f), kOk);
    // A frame can be released only once; the second release is rejected.
    EXPECT_EQ(cam->releaseFrame(f), kInvalidParameter) << "released twice";

    // Held frames are never overwritten; the oldest free buffer is filled next.
    std::vector<Frame> held;
    // Fills every announced buffer and holds them all; frame numbers carry on from 2. The released
    // buffer `first` is chosen last, behind the buffers never filled.
    for (int i = 0; i < static_cast<int>(ring.size()); ++i) {
        device.pushFrame(kPath, pattern(64, 48, 2 + i));
        ASSERT_EQ(cam->waitFrame(1, &f), kOk);
        EXPECT_EQ(f.number, 2 + i);
        held.push_back(f);
    }
    EXPECT_EQ(held.back().memory, first) << "the buffer filled longest ago comes last";
    device.pushFrame(kPath, pattern(64, 48, 9));
    EXPECT_EQ(cam->waitFrame(1, &f), kTimeout) << "every announced buffer is held";
    EXPECT_EQ(dev.pending.size(), 1u) << "the frame waits in the device";
    // Each held buffer still has its own frame after the extra push, so none was overwritten.
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(pixels(held[i], *cam), pattern(64, 48, 2 + int(i)));

    // Releasing held[1] frees exactly one buffer, and the frame waiting in the device (seed 9) is
    // copied into it.
    ASSERT_EQ(cam->releaseFrame(held[1]), kOk);
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_EQ(f.memory, held[1].memory);
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 9));

    // Stopping streams off, unmaps and frees the device buffers. The file itself stays open until
    // the camera is destroyed, which is checked after reset.
    EXPECT_EQ(cam->stopAcquisition(), kOk);
    EXPECT_FALSE(dev.streaming);
    EXPECT_EQ(dev.mapped, 0);
    EXPECT_TRUE(dev.buffers.empty()) << "the device's buffers are freed";
    cam.reset();
    EXPECT_EQ(device.openFiles(), 0);
}

// A driver may count the last row without its padding; a frame shorter than that is cut.
TEST_F(V4l2CameraTest, AFrameNeedsEveryRowButNotTheLastRowsPadding) {
    device.add(kPath).rowPadding = 5;
    auto cam = openCamera();
    start(*cam);
    auto& dev = device.state(kPath);
    // Every padded row of the first 47, plus the 64 pixels of the last row without padding. If a
    // padded row is 69 bytes, that is 69*47 + 64 = 3307.
    const uint32_t complete = dev.format.bytesperline * 47 + 64;
    dev.bytesUsed = complete;
    device.pushFrame(kPath, pattern(64, 48, 1));
    Frame f;
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 1));
    cam->releaseFrame(f);
    // One byte short of that, so the frame counts as damaged: it is dropped and logged, and the
    // wait times out.
    dev.bytesUsed = complete - 1;
    device.pushFrame(kPath, pattern(64, 48, 2));
    EXPECT_EQ(cam->waitFrame(1, &f), kTimeout);
    EXPECT_TRUE(log.contains("dropped a damaged frame"));
}

TEST_F(V4l2CameraTest, YuyvDeviceGivesItsLumaPlane) {
    FakeV4l2Spec& spec = device.add(kPath);
    // YUYV holds two bytes per pixel in the device. pushFrame is given the grey pattern, and the
    // delivered frame must equal it, one luma byte per pixel with the 4-byte row padding removed.
    spec.formats = {V4L2_PIX_FMT_YUYV};
    spec.rowPadding = 4;
    auto cam = openCamera();
    start(*cam);
    device.pushFrame(kPath, pattern(64, 48, 3));
    Frame f;
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 3));
}

TEST_F(V4l2CameraTest, DamagedFramesAreDroppedAndTheLimitEndsDelivery) {
    device.add(kPath);
    auto cam = openCamera();
    // Limit of two frames. The first push is marked damaged by the third argument, and two more
    // frames follow the good ones.
    start(*cam, 2);
    auto& dev = device.state(kPath);
    device.pushFrame(kPath, pattern(64, 48, 1), true);
    device.pushFrame(kPath, pattern(64, 48, 2));
    device.pushFrame(kPath, pattern(64, 48, 3));
    device.pushFrame(kPath, pattern(64, 48, 4));
    Frame f;
    // The wait that meets the damaged frame returns kTimeout instead of going on to the next
    // frame, and the damaged frame's buffer is queued again.
    EXPECT_EQ(cam->waitFrame(1, &f), kTimeout);
    EXPECT_EQ(dev.queued.size(), dev.buffers.size()) << "the damaged frame's buffer is queued again";
    EXPECT_TRUE(log.contains("dropped a damaged frame"));
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 2));
    EXPECT_EQ(f.number, 2) << "the number counts the dropped frame";
    cam->releaseFrame(f);
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    // Two good frames were delivered, so the limit is reached and the fourth pushed frame never
    // arrives.
    EXPECT_EQ(cam->waitFrame(1, &f), kTimeout) << "two frames were asked for";
}

TEST_F(V4l2CameraTest, UnplugWhileStreamingGivesErrorsNotAHang) {
    // A gain control is registered so that setLevel reaches the unplugged device and fails with
    // kError, not with kNotSupported.
    device.add(kPath).controls[V4L2_CID_GAIN] = {0, 100, 1, 0};
    auto cam = openCamera();
    start(*cam);
    device.pushFrame(kPath, pattern(64, 48, 1));
    Frame f;
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    cam->releaseFrame(f);

    device.unplug(kPath);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cam->waitFrame(1, &f), kError);
    // Each of the three failed waits returns kError, but the loss is logged only once.
    EXPECT_EQ(countOf(log.text(), "the device is gone"), 1u) << log.text();
    EXPECT_EQ(cam->setLevel(kLevelGroupWhite, kLevelParameterGain, 5), kError);
    // Stopping still succeeds after the loss and unmaps every buffer; starting again fails.
    EXPECT_EQ(cam->stopAcquisition(), kOk);
    EXPECT_EQ(device.state(kPath).mapped, 0);
    EXPECT_EQ(cam->startAcquisition(-1), kError);
    cam.reset();
    EXPECT_EQ(device.openFiles(), 0);
}

TEST_F(V4l2CameraTest, StreamingFailuresLeaveNothingMapped) {
    device.add(kPath).requestBuffersError = -EBUSY;
    auto cam = openCamera();
    Frame f;
    // Preconditions checked in order: start needs announced buffers, waitFrame needs a running
    // acquisition, and a buffer smaller than requiredBufferSize is refused.
    EXPECT_EQ(cam->startAcquisition(-1), kInvalidParameter) << "nothing announced";
    EXPECT_EQ(cam->waitFrame(1, &f), kError) << "not acquiring";
    std::vector<uint8_t> small(10);
    EXPECT_EQ(cam->announceBuffer(small.data(), small.size()), kInvalidParameter);

    int32_t bytes = 0;
    cam->requiredBufferSize(&bytes);
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    ASSERT_EQ(cam->announceBuffer(buffer.data(), buffer.size()), kOk);
    EXPECT_EQ(cam->announceBuffer(buffer.data(), buffer.size()), kInvalidParameter) << "announced twice";
    // The driver refuses to hand out buffers (EBUSY). Start fails with the error text logged and
    // leaves nothing mapped.
    EXPECT_EQ(cam->startAcquisition(-1), kError);
    EXPECT_TRUE(log.contains("requesting memory-mapped buffers failed: Device or resource busy"));
    EXPECT_EQ(device.state(kPath).mapped, 0);
    // The announced buffer survives the failed start and can be revoked exactly once.
    EXPECT_EQ(cam->revokeBuffer(buffer.data()), kOk);
    EXPECT_EQ(cam->revokeBuffer(buffer.data()), kInvalidParameter);
}

TEST_F(V4l2CameraTest, AMappingThatFailsHalfWayUnmapsTheOthers) {
    // Makes one mapping part way through the ring fail, after others have already succeeded.
    device.add(kPath).mmapFailsAt = 2;
    auto cam = openCamera();
    int32_t bytes = 0;
    cam->requiredBufferSize(&bytes);
    ring.assign(4, std::vector<uint8_t>(static_cast<size_t>(bytes)));
    for (auto& b : ring)
        ASSERT_EQ(cam->announceBuffer(b.data(), b.size()), kOk);
    EXPECT_EQ(cam->startAcquisition(-1), kError);
    EXPECT_TRUE(log.contains("mapping a buffer failed: Cannot allocate memory")) << log.text();
    EXPECT_EQ(device.state(kPath).mapped, 0);
    EXPECT_FALSE(device.state(kPath).streaming);
    // The driver's buffers were given back too, so the next start asks for them anew.
    device.state(kPath).spec.mmapFailsAt = -1;
    ASSERT_EQ(cam->startAcquisition(-1), kOk) << log.text();
    device.pushFrame(kPath, pattern(64, 48, 3));
    Frame f;
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 3));
    cam->releaseFrame(f);
    // The camera is destroyed while still acquiring. Destruction alone unmaps every buffer and
    // closes the node.
    cam.reset();
    EXPECT_EQ(device.state(kPath).mapped, 0);
    EXPECT_EQ(device.openFiles(), 0);
}

TEST_F(V4l2CameraTest, ExposureIsSetManuallyInUnitsOf100us) {
    FakeV4l2Spec& spec = device.add(kPath);
    // Auto exposure starts in aperture priority; the absolute control counts in 100 µs units from
    // 3 to 2047 in steps of 2.
    spec.controls[V4L2_CID_EXPOSURE_AUTO] = {0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY};
    spec.controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {3, 2047, 2, 157};
    auto cam = openCamera();
    auto& controls = device.state(kPath).spec.controls;

    struct Case {
        double asked;
        int32_t sent;
    };
    // 9900 µs gives 99, which is 3 + 2*48 and so on a step, and 10100 µs gives 101. Out-of-range
    // requests are clamped: 0 gives the minimum 3, and 1e9 the maximum 2047.
    const Case cases[] = {{9900.0, 99}, {10100.0, 101}, {0.0, 3}, {1.0e9, 2047}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(cam->setExposure(c.asked), kOk) << log.text();
        // Each setExposure switches auto exposure to manual, otherwise the absolute value would
        // not be used.
        EXPECT_EQ(controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
        EXPECT_EQ(controls[V4L2_CID_EXPOSURE_ABSOLUTE].value, c.sent) << "nearest step of the control";
        double us = 0;
        ASSERT_EQ(cam->getExposure(&us), kOk);
        // Reads back from the control, so 99 gives 9900 µs, not the asked value.
        EXPECT_DOUBLE_EQ(us, c.sent * 100.0);
    }
    // A negative exposure is rejected outright rather than clamped to the minimum.
    EXPECT_EQ(cam->setExposure(-5.0), kInvalidParameter);
}

TEST_F(V4l2CameraTest, GainAndMirrorMapToTheirControls) {
    FakeV4l2Spec& spec = device.add(kPath);
    spec.controls[V4L2_CID_GAIN] = {0, 255, 1, 32};
    spec.controls[V4L2_CID_HFLIP] = {0, 1, 1, 0};
    spec.controls[V4L2_CID_VFLIP] = {0, 1, 1, 0};
    auto cam = openCamera();
    auto& controls = device.state(kPath).spec.controls;

    Range r;
    // The range is the control's min, max and step converted to double.
    ASSERT_EQ(cam->levelRange(kLevelGroupWhite, kLevelParameterGain, &r), kOk);
    EXPECT_EQ(r.min, 0.0);
    EXPECT_EQ(r.max, 255.0);
    EXPECT_EQ(r.increment, 1.0);
    // The value is rounded to the control's step: 127.6 becomes 128.
    ASSERT_EQ(cam->setLevel(kLevelGroupWhite, kLevelParameterGain, 127.6), kOk);
    EXPECT_EQ(controls[V4L2_CID_GAIN].value, 128);
    // An unknown parameter or group is rejected as kInvalidParameter, unlike a known but absent
    // control, which gives kNotSupported.
    EXPECT_EQ(cam->setLevel(kLevelGroupWhite, 3, 1.0), kInvalidParameter);
    EXPECT_EQ(cam->levelRange(0x1002, kLevelParameterGain, &r), kInvalidParameter);

    // leftRight sets only HFLIP; upDown sets VFLIP.
    ASSERT_EQ(cam->setMirror(Mirror::leftRight, true), kOk);
    EXPECT_EQ(controls[V4L2_CID_HFLIP].value, 1);
    EXPECT_EQ(controls[V4L2_CID_VFLIP].value, 0);
    ASSERT_EQ(cam->setMirror(Mirror::upDown, true), kOk);
    EXPECT_EQ(controls[V4L2_CID_VFLIP].value, 1);
}

TEST_F(V4l2CameraTest, WhatTheDeviceLacksIsNotSupported) {
    // No frame rates and no controls are registered, so every exposure, rate, gain and mirror call
    // finds nothing to drive.
    device.add(kPath).frameRates.clear();
    auto cam = openCamera();
    double value = 0;
    Range r;
    EXPECT_EQ(cam->setExposure(10000), kNotSupported);
    EXPECT_EQ(cam->getExposure(&value), kNotSupported);
    EXPECT_EQ(cam->setFrameRate(30), kNotSupported);
    EXPECT_EQ(cam->getFrameRate(&value), kNotSupported);
    EXPECT_EQ(cam->levelRange(kLevelGroupWhite, kLevelParameterGain, &r), kNotSupported);
    EXPECT_EQ(cam->setLevel(kLevelGroupWhite, kLevelParameterGain, 1), kNotSupported);
    EXPECT_EQ(cam->setMirror(Mirror::leftRight, true), kNotSupported);
    EXPECT_EQ(cam->setMirror(Mirror::upDown, true), kNotSupported);
    // Not V4L2 concepts at all.
    EXPECT_EQ(cam->setPixelClock(35), kNotSupported);
    EXPECT_EQ(cam->getPixelClock(&value), kNotSupported);
    EXPECT_EQ(cam->pixelClockRange(&r), kNotSupported);
    EXPECT_EQ(cam->flashDurationRange(&r), kNotSupported);
    EXPECT_EQ(cam->setFlashStartDelay(0), kNotSupported);
    EXPECT_EQ(cam->setFlashDuration(500), kNotSupported);
    EXPECT_EQ(cam->setFlashOutput(true), kNotSupported);
    // Software trigger with a continuous source is accepted; any other mode is refused.
    EXPECT_EQ(cam->configureTrigger(kTriggerModeSoftware, kTriggerSourceContinuous), kOk);
    EXPECT_EQ(cam->configureTrigger(0x1002, kTriggerSourceContinuous), kNotSupported);
    // Open logs one summary of which controls the device offers.
    EXPECT_TRUE(log.contains("exposure no, gain no, frame rate no"));
}

TEST_F(V4l2CameraTest, FrameRateGoesThroughTheFrameInterval) {
    // The double refuses a new frame interval while streaming.
    device.add(kPath).parmBusyWhileStreaming = true;
    auto cam = openCamera();
    struct Case {
        double asked;
        double set;
    };
    // The rate read back is the one the double settled on, not the one asked: 20 reads back 15,
    // and 6 reads back 7.5.
    for (const Case& c : {Case{20.0, 15.0}, Case{29.97, 30.0}, Case{6.0, 7.5}}) {
        ASSERT_EQ(cam->setFrameRate(c.asked), kOk);
        double fps = 0;
        ASSERT_EQ(cam->getFrameRate(&fps), kOk);
        EXPECT_DOUBLE_EQ(fps, c.set) << c.asked;
    }
    EXPECT_EQ(cam->setFrameRate(0.0), kInvalidParameter);

    // A driver that takes a new interval only while stopped gets its stream restarted.
    start(*cam);
    Frame f;
    device.pushFrame(kPath, pattern(64, 48, 1));
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    cam->releaseFrame(f);
    // While streaming, the change restarts the stream: it is switched on a second time, so
    // streamOnCount is 2, and it is still streaming afterwards.
    ASSERT_EQ(cam->setFrameRate(15.0), kOk) << log.text();
    auto& dev = device.state(kPath);
    EXPECT_EQ(dev.frameRate, 15.0);
    EXPECT_EQ(dev.streamOnCount, 2);
    EXPECT_TRUE(dev.streaming);
    device.pushFrame(kPath, pattern(64, 48, 2));
    ASSERT_EQ(cam->waitFrame(1, &f), kOk);
    // Frame numbering is not reset by the restart.
    EXPECT_EQ(f.number, 2) << "numbering goes on over the restart";
    EXPECT_EQ(pixels(f, *cam), pattern(64, 48, 2));
}

} // namespace

namespace {

class SystemCameraLibraryTest : public ::testing::Test {
protected:
    // Builds a library over the fixture's double, with the temporary folder as the directory it
    // scans.
    SystemCameraLibrary library() { return SystemCameraLibrary(device, folder.path()); }

    // Saves the synthetic camera's enabled switch; ASSERT here ends only this helper.
    void switchSyntheticCamera(bool on) {
        SyntheticCameraSettings s;
        s.enabled = on;
        ASSERT_TRUE(saveSettings(syntheticCameraSettingsTable(), s));
    }

    LogCapture log;
    ScopedProfile profile;
    TempDir folder;
    FakeV4l2Device device;
};

// Only "video" followed by digits is listed, in numeric order so video10 comes after video2.
// "videoX", "video", "media0" and "v4l-subdev0" are ignored.
TEST_F(SystemCameraLibraryTest, ListsVideoNodesInNumberOrder) {
    for (const char* name : {"video10", "video2", "media0", "video0", "videoX", "video", "v4l-subdev0"})
        folder.write(name, "");
    SystemCameraLibrary lib = library();
    EXPECT_EQ(lib.initialise(), kOk);
    const std::vector<std::string> expected = {folder.file("video0"), folder.file("video2"),
                                               folder.file("video10")};
    EXPECT_EQ(lib.devicePaths(), expected);
    folder.write("video3", "");
    // Rescanning picks up the new video3; exit empties the list.
    EXPECT_EQ(lib.updateCameraList(), kOk);
    EXPECT_EQ(lib.devicePaths().size(), 4u);
    lib.exit();
    EXPECT_TRUE(lib.devicePaths().empty());
}

TEST_F(SystemCameraLibraryTest, OpensTheFirstDeviceThatDeliversGreyFrames) {
    for (const char* name : {"video0", "video1", "video2", "video3"})
        folder.write(name, "");
    // video0 is a metadata node and video1 offers only MJPEG, so both are refused. video2 (YUYV)
    // is taken even though video3 offers GREY, because the first usable device wins.
    device.add(folder.file("video0")).capabilities = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    device.add(folder.file("video1")).formats = {V4L2_PIX_FMT_MJPEG};
    device.add(folder.file("video2")).formats = {V4L2_PIX_FMT_YUYV};
    device.add(folder.file("video3"));
    SystemCameraLibrary lib = library();
    lib.initialise();
    std::unique_ptr<Camera> cam;
    ASSERT_EQ(lib.openFirstCamera(&cam), kOk);
    auto* v4l2 = dynamic_cast<V4l2Camera*>(cam.get());
    ASSERT_NE(v4l2, nullptr);
    EXPECT_EQ(v4l2->path(), folder.file("video2"));
    EXPECT_TRUE(log.contains("camera: skipped " + folder.file("video0")));
    EXPECT_TRUE(log.contains("camera: skipped " + folder.file("video1")));
    EXPECT_TRUE(log.contains("camera: using the V4L2 camera " + folder.file("video2")));
    // Only the chosen device stays open.
    EXPECT_EQ(device.openFiles(), 1) << "the skipped devices are closed";
}

TEST_F(SystemCameraLibraryTest, FallsBackToTheSyntheticCameraWhileItIsEnabled) {
    // The node exists in the folder but not in the double, so opening it fails and the synthetic
    // camera is used while enabled.
    folder.write("video0", ""); // a node no device answers on
    SystemCameraLibrary lib = library();
    lib.initialise();
    std::unique_ptr<Camera> cam;
    ASSERT_EQ(lib.openFirstCamera(&cam), kOk);
    EXPECT_NE(dynamic_cast<SyntheticCamera*>(cam.get()), nullptr);
    EXPECT_TRUE(log.contains("camera: no V4L2 camera, using the synthetic camera"));

    // With the switch off, no camera is returned and the out pointer is null.
    switchSyntheticCamera(false);
    EXPECT_EQ(lib.openFirstCamera(&cam), kNoCamera);
    EXPECT_EQ(cam, nullptr);
    EXPECT_TRUE(log.contains("camera: no V4L2 camera, and the synthetic camera is switched off"));

    // This library is never initialised; openFirstCamera lists the folder on first use and logs
    // that it is missing.
    SystemCameraLibrary missing(device, folder.file("no such folder"));
    EXPECT_EQ(missing.openFirstCamera(&cam), kNoCamera) << "listed on first use";
    EXPECT_TRUE(log.contains("camera: cannot list " + folder.file("no such folder")));
}

TEST_F(SystemCameraLibraryTest, TheSystemCallsSkipAFileThatIsNotADevice) {
    folder.write("video0", "not a device");
    switchSyntheticCamera(false);
    // Uses the real system device, so the plain file is rejected by actual system calls, logged as
    // not a V4L2 device and skipped. With the synthetic camera off, the result is kNoCamera.
    SystemCameraLibrary lib(systemV4l2Device(), folder.path());
    std::unique_ptr<Camera> cam;
    EXPECT_EQ(lib.openFirstCamera(&cam), kNoCamera);
    EXPECT_TRUE(log.contains("v4l2 " + folder.file("video0") + ": not a V4L2 device")) << log.text();
    EXPECT_TRUE(log.contains("camera: skipped " + folder.file("video0")));
}

} // namespace
