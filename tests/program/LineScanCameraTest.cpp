// Line scans of the synthetic camera: grey levels sampled along a capillary's
// centreline in every frame, whose cells move at speeds the scene knows. Each
// velocity method must give those speeds back.

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "imagecore/LineScanHough.h"
#include "platform/camera/SyntheticCamera.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "support/LineScanFixture.h"
#include "support/SpaceTimeScan.h"

namespace {

constexpr int32_t kRows = 240, kPoints = 120, kFirstPoint = 10;
constexpr double kFps = 30.0;

double bilinear(const std::vector<uint8_t>& image, int width, camera::ScenePoint p) {
    const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    const double fx = p.x - x, fy = p.y - y;
    auto v = [&](int dx, int dy) { return double(image[size_t(y + dy) * size_t(width) + size_t(x + dx)]); };
    return (1 - fy) * ((1 - fx) * v(0, 0) + fx * v(1, 0)) + fy * ((1 - fx) * v(0, 1) + fx * v(1, 1));
}

// One scan per loop: kPoints centreline points from near the arterial base (one a
// pixel of length, so a point is a pixel), one row per frame.
struct CameraScans {
    std::vector<SpaceTimeScan> scans;
    std::vector<double> speeds; // px per frame

    CameraScans() {
        camera::SyntheticCameraSettings s;
        s.width = 1024;
        s.height = 768;
        s.loops = 4;
        s.cellSpeeds = "4 6 3 0";
        camera::SyntheticCamera cam(s);
        std::vector<uint8_t> frame(size_t(s.width) * size_t(s.height));
        for (int i = 0; i < cam.loopCount(); ++i) {
            speeds.push_back(cam.loop(i).speed);
            SpaceTimeScan sc;
            sc.rows = kRows, sc.points = kPoints;
            sc.values.resize(size_t(kRows) * kPoints);
            scans.push_back(sc);
        }
        for (int32_t f = 0; f < kRows; ++f) {
            cam.renderFrame(f, frame.data());
            for (int i = 0; i < cam.loopCount(); ++i) {
                const auto& line = cam.loop(i).centreline;
                EXPECT_GT(line.size(), size_t(kFirstPoint + kPoints));
                for (int32_t x = 0; x < kPoints; ++x)
                    scans[size_t(i)].values[size_t(f) * kPoints + size_t(x)] =
                        bilinear(frame, s.width, line[size_t(kFirstPoint + x)]);
            }
        }
    }
};

const CameraScans& cameraScans() {
    static const CameraScans scans;
    return scans;
}

void report(const char* method, double speed, double got) {
    const double truth = speed * kFps;
    std::printf("camera, %s: %.1f px/frame: %.1f px/s for %.1f (%+.2f %%)\n", method, speed, got, truth,
                truth != 0 ? 100 * (got - truth) / truth : 0.0);
}

} // namespace

TEST(LineScanCameraTest, CorrelationAlongOneLineRecoversTheCellSpeeds) {
    const CameraScans& cs = cameraScans();
    for (size_t i = 0; i < cs.scans.size(); ++i) {
        OneLineScan d(kRows, kPoints, 1 / kFps);
        d.p.gap = 4; // every speed moves a whole number of pixels in four frames
        d.fill(cs.scans[i]);
        d.runLive();
        std::vector<double> v;
        for (uint32_t j = 20; j < uint32_t(kRows); ++j)
            if (d.cbvAt(j) >= 0) v.push_back(d.cbvAt(j));
        const double accepted = double(v.size()) / (kRows - 20), got = medianOf(v);
        report("one line", cs.speeds[i], got);
        if (cs.speeds[i] == 0) {
            EXPECT_LT(accepted, 0.05);
        } else {
            EXPECT_GT(accepted, 0.8) << i;
            EXPECT_NEAR(got, cs.speeds[i] * kFps, 0.05 * cs.speeds[i] * kFps) << i;
        }
    }
}

TEST(LineScanCameraTest, TransitTimeBetweenTwoLinesRecoversTheCellSpeeds) {
    const CameraScans& cs = cameraScans();
    const int32_t first = 30, distance = 24; // px along the centreline
    for (size_t i = 0; i < cs.scans.size(); ++i) {
        if (cs.speeds[i] == 0) continue;
        TwoLineScan d(kRows, 1 / kFps, distance);
        for (int32_t j = 0; j < kRows; ++j) {
            d.line1.data->set(uint32_t(j), cs.scans[i].at(j, first));
            d.line2.data->set(uint32_t(j), cs.scans[i].at(j, first + distance));
        }
        linescan::RecalculateRows(d.t, d.p, d.s);
        std::vector<double> v;
        for (uint32_t j = 30; j < uint32_t(kRows); ++j)
            if (d.cbv.data->getValue(j) >= 0) v.push_back(d.cbv.data->getValue(j));
        const double got = medianOf(v);
        report("two lines", cs.speeds[i], got);
        EXPECT_GT(v.size(), size_t(kRows - 30) * 8 / 10) << i;
        EXPECT_NEAR(got, cs.speeds[i] * kFps, 0.05 * cs.speeds[i] * kFps) << i;
    }
}

TEST(LineScanCameraTest, HoughOnTheHighPassedScanRecoversTheCellSpeeds) {
    const CameraScans& cs = cameraScans();
    for (size_t i = 0; i < cs.scans.size(); ++i) {
        if (cs.speeds[i] == 0) continue;
        OneLineScan d(kRows, kPoints, 1 / kFps);
        d.fill(cs.scans[i]);
        d.runLive(); // fills the difference trace
        HoughParams p;
        p.thetaMin = HoughThetaMin(1 / kFps, 50.0);
        const int32_t H = HoughRhoMax(kRows, kPoints);
        C2DTrace hough(12, uint32_t(H), uint16_t(kHoughAngles));
        hough.rowValues->fill(90.0);
        HoughAccumulate(*HoughSource(d.t, d.p), hough, p);
        HoughGeometry g;
        g.scanRows = kRows, g.scanWidth = kPoints, g.dt = 1 / kFps, g.rhoMax = H, g.thetaMin = p.thetaMin;
        const std::vector<HoughSegment> segments = HoughToSlopes(FindHoughPeaks(hough, p), g);
        std::vector<double> v;
        for (const HoughSegment& sg : segments)
            v.push_back(sg.velocity());
        const double got = medianOf(v);
        report("hough", cs.speeds[i], got);
        ASSERT_FALSE(v.empty()) << i;
        EXPECT_NEAR(got, cs.speeds[i] * kFps, 0.05 * cs.speeds[i] * kFps) << i;
    }
}
