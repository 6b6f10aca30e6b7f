// Line scans of the synthetic camera: grey levels sampled along a capillary's
// centreline in every frame, whose cells move at speeds the scene knows, either
// way along the loop or not at all. Each velocity method must give those speeds
// back with their sign, and nothing where the cells stand still.

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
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

    explicit CameraScans(const char* cellSpeeds) {
        camera::SyntheticCameraSettings s;
        s.width = 1024;
        s.height = 768;
        s.loops = 4;
        s.cellSpeeds = cellSpeeds;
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

// The same scene with the flow forwards and reversed; the last loop stands still.
const std::vector<const CameraScans*>& cameraScans() {
    static const CameraScans forward("4 6 3 0"), reversed("-4 -6 -3 0");
    static const std::vector<const CameraScans*> both{&forward, &reversed};
    return both;
}

void report(const char* method, double speed, double got) {
    const double truth = speed * kFps;
    std::printf("camera, %s: %.1f px/frame: %.1f px/s for %.1f (%+.2f %%)\n", method, speed, got, truth,
                truth != 0 ? 100 * (got - truth) / std::fabs(truth) : 0.0);
}

// The accepted velocities of rows from..kRows-1 of a velocity trace: their
// median within 5 % of the loop's speed on at least minFraction of the rows, or
// (still cells) hardly any.
void expectSpeed(const char* method, double speed, const ZZTrace& cbv, uint32_t from, double minFraction) {
    std::vector<double> v;
    for (uint32_t j = from; j < uint32_t(kRows); ++j)
        if (cbv.data->getValue(j) != linescan::kRejectedVelocity) v.push_back(cbv.data->getValue(j));
    const double fraction = double(v.size()) / (kRows - from), got = medianOf(v), truth = speed * kFps;
    report(method, speed, got);
    if (truth == 0) {
        EXPECT_LT(fraction, 0.05) << method;
    } else {
        EXPECT_GT(fraction, minFraction) << method << " " << truth;
        EXPECT_NEAR(got, truth, 0.05 * std::fabs(truth)) << method;
    }
}

} // namespace

TEST(LineScanCameraTest, CorrelationAlongOneLineRecoversTheCellSpeeds) {
    for (const CameraScans* cs : cameraScans()) {
        for (size_t i = 0; i < cs->scans.size(); ++i) {
            OneLineScan d(kRows, kPoints, 1 / kFps);
            d.p.gap = 4; // every speed moves a whole number of pixels in four frames
            d.fill(cs->scans[i]);
            d.runLive();
            expectSpeed("one line", cs->speeds[i], *d.cbv, 20, 0.8);
        }
    }
}

TEST(LineScanCameraTest, TransitTimeBetweenTwoLinesRecoversTheCellSpeeds) {
    const int32_t first = 30, distance = 24; // px along the centreline
    for (const CameraScans* cs : cameraScans()) {
        for (size_t i = 0; i < cs->scans.size(); ++i) {
            TwoLineScan d(kRows, 1 / kFps, distance);
            // Ten samples of a still vessel's noise pass a low limit at one of
            // twenty lags nearly always; 0.8 is a limit fit for a window of ten.
            d.p.coeflimit = 0.8;
            for (int32_t j = 0; j < kRows; ++j) {
                d.line1.data->set(uint32_t(j), cs->scans[i].at(j, first));
                d.line2.data->set(uint32_t(j), cs->scans[i].at(j, first + distance));
            }
            linescan::RecalculateRows(d.t, d.p, d.s);
            // The camera's cells change from one frame to the next at these speeds: their
            // transits can be placed at whole frames only, which is no velocity to within 2 %.
            const VelocityResolution r = twoLineResolution(d.s.tally, d.p.noofpoints, d.cbv, 0, 0);
            std::vector<double> v;
            for (uint32_t j = 0; j < uint32_t(kRows); ++j)
                if (d.cbv.data->getValue(j) != linescan::kRejectedVelocity)
                    v.push_back(d.cbv.data->getValue(j));
            report("two lines", cs->speeds[i], medianOf(v));
            std::printf("  %d rows measured, %d too fast, %d too slow: %s\n", d.s.tally.measured,
                        d.s.tally.tooFast, d.s.tally.tooSlow, resolutionText(r).c_str());
            if (cs->speeds[i] == 0) {
                EXPECT_EQ(r.verdict, VelocityVerdict::none);
            } else if (r.verdict == VelocityVerdict::velocity) {
                EXPECT_NEAR(medianOf(v), cs->speeds[i] * kFps, 0.02 * std::fabs(cs->speeds[i] * kFps));
            } else {
                EXPECT_EQ(resolutionText(r), "below resolution: one line would resolve it");
            }
        }
    }
}

TEST(LineScanCameraTest, HoughOnTheHighPassedScanRecoversTheCellSpeeds) {
    for (const CameraScans* cs : cameraScans()) {
        for (size_t i = 0; i < cs->scans.size(); ++i) {
            OneLineScan d(kRows, kPoints, 1 / kFps);
            d.fill(cs->scans[i]);
            d.runLive(); // fills the difference trace
            HoughParams p;
            p.thetaMin = HoughThetaMin(1 / kFps, 50.0);
            const int32_t H = HoughRhoMax(kRows, kPoints);
            C2DTrace hough(12, uint32_t(H), uint16_t(kHoughColumns));
            hough.rowValues->fill(90.0);
            HoughAccumulate(*HoughSource(d.t, d.p), hough, p);
            HoughGeometry g;
            g.scanRows = kRows, g.scanWidth = kPoints, g.dt = 1 / kFps, g.rhoMax = H, g.thetaMin = p.thetaMin;
            g.filled = HoughFilledRows(*HoughSource(d.t, d.p));
            const std::vector<HoughSegment> segments = HoughToSlopes(FindHoughPeaks(hough, p, g), g);
            std::vector<double> v;
            for (const HoughSegment& sg : segments)
                v.push_back(sg.velocity());
            const double got = medianOf(v), truth = cs->speeds[i] * kFps;
            report("hough", cs->speeds[i], got);
            if (truth == 0) {
                EXPECT_TRUE(v.empty()) << v.size() << " segments, median " << got;
            } else {
                ASSERT_FALSE(v.empty()) << truth;
                EXPECT_NEAR(got, truth, 0.05 * std::fabs(truth)) << truth;
            }
        }
    }
}
