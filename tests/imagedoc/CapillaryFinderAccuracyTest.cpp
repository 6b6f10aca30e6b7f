// Capillary finding on the synthetic camera's still frames, measured against the scene's
// truth: how many loops are found once, missed, found in pieces, and what is found where
// no loop is, and how far each find lies from its loop's centre. The loops scale with the
// frame width (full size at 2048), which moves them through the area bounds the loaded
// defaults (200-5000 pixels) are made for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/camera/SyntheticCamera.h"
#include "support/InContext.h"
#include "support/SyntheticFrame.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

struct Tally {
    int loops = 0, found = 0, once = 0, missed = 0, pieces = 0, falseFinds = 0;
    double meanError = 0.0, maxError = 0.0; // of loops found once, pixels
};

// The centre of a loop's area: its centreline weighted by the vessel width.
void loopCentre(const camera::SyntheticLoop& loop, double* x, double* y) {
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (size_t k = 0; k < loop.centreline.size(); ++k) {
        sx += loop.centreline[k].x * loop.widths[k];
        sy += loop.centreline[k].y * loop.widths[k];
        sw += loop.widths[k];
    }
    *x = sx / sw;
    *y = sy / sw;
}

class CapillaryFinderAccuracy : public ZBasicDocFixture {
protected:
    // A noisy still frame of the scene at this width (4:3), its loop row as the ROI (as a
    // clinician draws it over the distal row), searched with the loaded defaults.
    Tally search(int width, unsigned seed, double umPerPixel = 1.0) {
        camera::SyntheticCameraSettings s;
        s.width = width;
        s.height = width * 3 / 4;
        s.seed = seed;
        camera::SyntheticCamera cam(s);

        doc.DeleteContents();
        doc.m_image = sceneStill(cam);
        doc.magx = doc.magy = umPerPixel;
        doc.calibrated = 1;
        double top = 1e9, bottom = 0.0;
        for (int l = 0; l < cam.loopCount(); ++l)
            for (const camera::ScenePoint& p : cam.loop(l).centreline) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        const double scale = width / 2048.0;
        doc.m_roi = CRect(0, int(top - 40 * scale), s.width, int(bottom + 20 * scale));
        userSettingsOf(doc).capillaryFind = capillaryFindDocumentDefaults();
        doc.RunFindCapillaries();

        // Each find belongs to the loop whose vessel it lies in or beside (within 25 px of
        // its wall); further away it is a false find.
        Tally t;
        t.loops = cam.loopCount();
        const CDimList& list = doc.CurrentList();
        t.found = list.GetCount();
        std::vector<std::vector<std::pair<double, double>>> finds(size_t(t.loops));
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            double x = 0, y = 0;
            list.GetAt(i)->GetCentre(&x, &y);
            int owner = -1;
            double nearest = 1e9;
            for (int l = 0; l < t.loops; ++l) {
                const camera::SyntheticLoop& loop = cam.loop(l);
                for (size_t k = 0; k < loop.centreline.size(); ++k) {
                    const double d =
                        std::hypot(loop.centreline[k].x - x, loop.centreline[k].y - y) - loop.widths[k] / 2;
                    if (d < nearest) nearest = d, owner = l;
                }
            }
            if (nearest > 25.0)
                ++t.falseFinds;
            else
                finds[size_t(owner)].emplace_back(x, y);
        }
        for (int l = 0; l < t.loops; ++l) {
            const auto& f = finds[size_t(l)];
            if (f.empty()) ++t.missed;
            if (f.size() > 1) ++t.pieces;
            if (f.size() != 1) continue;
            ++t.once;
            double cx = 0, cy = 0;
            loopCentre(cam.loop(l), &cx, &cy);
            const double e = std::hypot(f[0].first - cx, f[0].second - cy);
            t.meanError += e;
            t.maxError = std::max(t.maxError, e);
        }
        if (t.once > 0) t.meanError /= t.once;
        std::printf(
            "width %4d seed %u: %2d loops, %3d found, %2d once, %2d missed, %2d in pieces, %2d false; "
            "centre error mean %.1f max %.1f px\n",
            width, seed, t.loops, t.found, t.once, t.missed, t.pieces, t.falseFinds, t.meanError, t.maxError);
        return t;
    }

    InContext<ZBasicDoc> doc;
};

TEST_F(CapillaryFinderAccuracy, EveryLoopOnceAtTheSizesTheDefaultsAreMadeFor) {
    doc.m_bAutoDelete = false;
    int loops = 0, found = 0;
    for (int width : {512, 640})
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " seed " << seed);
            const Tally t = search(width, seed);
            loops += t.loops;
            found += t.found;
            EXPECT_EQ(t.missed, 0);
            EXPECT_LE(t.meanError, 3.0);
            EXPECT_LE(t.maxError, 8.0);
            if (seed == 1) {
                // The reference scene: every loop once and nothing else.
                EXPECT_EQ(t.found, t.loops);
                EXPECT_EQ(t.once, t.loops);
                EXPECT_EQ(t.falseFinds, 0);
            } else {
                // Other scenes: a tall loop now and then in two pieces (apex and base), or
                // dark skin at the ROI's lower edge.
                EXPECT_LE(t.found - t.loops, 3);
            }
        }
    std::printf("all frames: %d loops, %d found (%+.1f%%)\n", loops, found, 100.0 * (found - loops) / loops);
    EXPECT_LE(found - loops, loops / 10);
}

TEST_F(CapillaryFinderAccuracy, DensityIsTheCountOverTheCalibratedArea) {
    doc.m_bAutoDelete = false;
    const Tally t = search(640, 1, 2.5);
    ASSERT_EQ(t.found, 14);
    const double area = doc.m_roi.Width() * 2.5 * doc.m_roi.Height() * 2.5 * 1e-6;
    char expected[96];
    std::snprintf(expected, sizeof expected, "%7.3f, capillary density, %7.3f, area", 14 / area, area);
    EXPECT_EQ(doc.m_result, expected);
}

TEST_F(CapillaryFinderAccuracy, OutsideTheAreaBoundsLoopsAreMissedOrFoundInPieces) {
    doc.m_bAutoDelete = false;
    // Smaller loops fall below the smallest area and are missed; nothing else is found.
    for (int width : {256, 320}) {
        const Tally t = search(width, 1);
        EXPECT_GT(t.missed, 0);
        EXPECT_EQ(t.pieces, 0);
        EXPECT_EQ(t.falseFinds, 0);
        EXPECT_LT(t.found, t.loops);
    }
    // Larger loops are no longer one dark blob to the filters: their limbs are found
    // apart, and the count grows with the size; none is missed.
    int previous = 0;
    for (int width : {1024, 1536, 2048}) {
        const Tally t = search(width, 1);
        EXPECT_EQ(t.missed, 0);
        EXPECT_GT(t.pieces, 0);
        EXPECT_EQ(t.falseFinds, 0);
        EXPECT_GT(t.found, t.loops);
        EXPECT_GE(t.found, previous);
        previous = t.found;
    }
}

} // namespace
