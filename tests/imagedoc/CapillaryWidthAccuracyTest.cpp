// Capillary widths and nailfold loops on the synthetic camera's still frames, measured
// against the scene's truth: limb widths across each limb by every method, and the apex
// positions, apex widths and limb widths of the loop measurement. The errors are printed.
//
// The lines are 11 pixels wide, so each profile averages the vessel along its course as
// the width tool is meant to be used. A vessel whose profile dips less than kFaint grey
// levels (a limb or apex with few cells in this frame) is reported apart: the methods are
// held to the truth on the vessels they can see. The widths come back in whole samples,
// the truth is real, so a pixel of rounding is part of every error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "imagedoc/LoopMeasure.h"
#include "platform/camera/SyntheticCamera.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

using camera::Limb;

constexpr int32_t kLineWidth = 11;
constexpr double kFaint = 30.0;   // grey levels
constexpr double kRounding = 0.5; // of a whole-sample width against a real one, beyond the pixel

struct Errors {
    int count = 0;
    double sum = 0.0, signedSum = 0.0, worst = 0.0;
    void add(double e) {
        ++count;
        sum += std::fabs(e);
        signedSum += e;
        worst = std::max(worst, std::fabs(e));
    }
    double mean() const { return count > 0 ? sum / count : 0.0; }
    double bias() const { return count > 0 ? signedSum / count : 0.0; }
};

CDimLine straightLine(CPoint a, CPoint b) {
    CDimLine line;
    line.width = kLineWidth;
    line.AddPoint(a);
    line.AddPoint(b);
    line.Recalc();
    return line;
}

CPoint pixel(double x, double y) {
    return CPoint(int32_t(std::lround(x)), int32_t(std::lround(y)));
}

class CapillaryWidthAccuracy : public ::testing::Test {
protected:
    void render(unsigned seed) {
        camera::SyntheticCameraSettings s;
        s.seed = seed;
        cam = std::make_unique<camera::SyntheticCamera>(s);
        std::vector<uint8_t> frame(size_t(s.width) * size_t(s.height));
        cam->renderFrame(0, frame.data());
        image = std::make_unique<CZZimage>(s.width, s.height, -1, 0, ZZ_GREY);
        for (int y = 0; y < s.height; ++y)
            std::memcpy(image->row(y), &frame[size_t(y) * size_t(s.width)], size_t(s.width));
    }
    // The limb's centre and width at row y, and its direction there (unit, downward).
    bool limbAt(int loop, Limb limb, double y, double* x, double* width, double* ux, double* uy) const {
        double x0 = 0, x1 = 0, w = 0;
        if (!cam->limbAtRow(loop, limb, y - 4, &x0, &w) || !cam->limbAtRow(loop, limb, y + 4, &x1, &w))
            return false;
        if (!cam->limbAtRow(loop, limb, y, x, width)) return false;
        const double n = std::hypot(x1 - x0, 8.0);
        *ux = (x1 - x0) / n;
        *uy = 8.0 / n;
        return true;
    }
    // How far the profile under the line dips below its ends.
    double depth(const CDim& line) const {
        const std::unique_ptr<Cubyte1Vect> p = sampleLineProfile(*image, line, 1.0, 1.0);
        const uint32_t n = p->count;
        if (n < 8) return 0.0;
        double ends = 0.0;
        for (uint32_t i = 0; i < 4; ++i)
            ends += p->elements[i] + p->elements[n - 1 - i];
        return ends / 8.0 - *std::min_element(p->elements, p->elements + n);
    }

    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    std::unique_ptr<camera::SyntheticCamera> cam;
    std::unique_ptr<CZZimage> image;
};

TEST_F(CapillaryWidthAccuracy, LimbWidthsByEveryMethod) {
    const char* names[] = {"", "threshold 0.5", "edge detection", "outer edge detection"};
    for (unsigned seed : {1u, 2u}) {
        render(seed);
        Errors clear[4], faint[4];
        for (int l = 0; l < cam->loopCount(); ++l) {
            const camera::SyntheticLoop& loop = cam->loop(l);
            const double apexY = loop.centreline[size_t(loop.apexIndex)].y;
            const double baseY = loop.centreline.front().y;
            for (Limb limb : {Limb::arterial, Limb::venous})
                for (double at : {0.45, 0.6, 0.75}) {
                    const double y = apexY + (baseY - apexY) * at;
                    double x = 0, w = 0, ux = 0, uy = 0;
                    if (!limbAt(l, limb, y, &x, &w, &ux, &uy)) continue;
                    // At right angles across the limb, the vessel in the middle half of the profile.
                    const double half = w + 6.0;
                    const CDimLine across = straightLine(pixel(x - uy * half, y + ux * half),
                                                         pixel(x + uy * half, y - ux * half));
                    const bool seen = depth(across) >= kFaint;
                    for (int method : {1, 2, 3}) {
                        const CapillaryWidthInput input{image.get(), 1.0, 1.0, "pixel", {method, 0.5}, {}};
                        double width = 0.0;
                        const int32_t n = measureCapillaryWidth(input, &across, nullptr, &width, true);
                        (seen ? clear : faint)[method].add(n > 0 ? width - w : 99.0);
                    }
                }
        }
        for (int method : {1, 2, 3}) {
            const Errors& c = clear[method];
            const Errors& f = faint[method];
            std::printf("seed %u %-21s %2d clear limbs: error mean %.2f worst %.2f bias %+.2f px; %2d faint: "
                        "mean %.2f worst %.2f px\n",
                        seed, names[method], c.count, c.mean(), c.worst, c.bias(), f.count, f.mean(),
                        f.worst);
            EXPECT_GT(c.count, 50);
        }
        // The threshold at half depth and the steepest slopes lie on the vessel's walls.
        for (int method : {1, 2}) {
            SCOPED_TRACE(names[method]);
            EXPECT_LE(clear[method].worst, 1.0 + kRounding);
            EXPECT_LE(clear[method].mean(), 0.6);
            EXPECT_LE(faint[method].mean(), 1.5);
        }
        // The outer edges are where the walls' slopes begin: a few pixels outside them.
        EXPECT_GT(clear[3].bias(), 2.0);
        EXPECT_LT(clear[3].bias(), 6.0);
    }
}

TEST_F(CapillaryWidthAccuracy, LoopsComeBackAtTheirApexesWithTheirWidths) {
    for (unsigned seed : {1u, 2u}) {
        render(seed);
        CDimList lines, outlines;
        lines.width = kLineWidth;
        std::vector<int32_t> indices;
        struct Truth {
            double apexX, apexY, apexWidth, arterialWidth, venousWidth;
        };
        std::vector<Truth> truth;
        int leftOut = 0;
        for (int l = 0; l < cam->loopCount(); ++l) {
            const camera::SyntheticLoop& loop = cam->loop(l);
            const camera::ScenePoint apex = loop.centreline[size_t(loop.apexIndex)];
            // A line from between the limbs, below the bend, straight up across the apex, as a
            // clinician draws it: the apex half way along it.
            double xa = 0, wa = 0, xv = 0, wv = 0;
            ASSERT_TRUE(cam->limbAtRow(l, Limb::arterial, apex.y + 30.0, &xa, &wa));
            ASSERT_TRUE(cam->limbAtRow(l, Limb::venous, apex.y + 30.0, &xv, &wv));
            const double y0 = apex.y + std::max(30.0, (xv - xa) / 2 + 12.0);
            ASSERT_TRUE(cam->limbAtRow(l, Limb::arterial, y0, &xa, &wa));
            ASSERT_TRUE(cam->limbAtRow(l, Limb::venous, y0, &xv, &wv));
            const double x0 = std::round(apex.x);
            const double length = 2 * (y0 - apex.y);
            // The limbs are measured as far to either side: the line must leave room for that.
            if (x0 - length < 0 || x0 + length >= image->width()) {
                ++leftOut;
                continue;
            }
            const int32_t i = lines.AddNew(pixel(x0, y0), CDimList::line);
            lines.GetAt(i)->AddPoint(pixel(x0, y0 - length));
            lines.GetAt(i)->Recalc();
            indices.push_back(i);
            truth.push_back({apex.x, apex.y, loop.widths[size_t(loop.apexIndex)], wa, wv});
        }
        EXPECT_LE(leftOut, 2);
        // How deep each vessel shows: along the line (the apex) and across it (the limbs).
        std::vector<bool> apexSeen, arterialSeen, venousSeen;
        for (const int32_t i : indices) {
            const CDim& line = *lines.GetAt(i);
            CDimLine venous, arterial;
            line.MakePerpendiculars(&venous, &arterial);
            venous.width = arterial.width = kLineWidth;
            venous.Recalc();
            arterial.Recalc();
            apexSeen.push_back(depth(line) >= kFaint);
            venousSeen.push_back(depth(venous) >= kFaint);
            arterialSeen.push_back(depth(arterial) >= kFaint);
        }

        const CapillaryWidthInput input{image.get(), 1.0, 1.0, "pixel", {2, 0.9}, {}};
        const LoopMeasure measure(
            {"scene", "pixel", 1.0, 1.0, image->width()},
            [&](const CDim& line, std::string* text, double* width, int32_t* left, int32_t* right) {
                return measureCapillaryWidth(input, &line, text, width, true, left, right);
            });
        const std::vector<CResultRecord> rows = measure.run(lines, indices, outlines);
        ASSERT_EQ(rows.size(), truth.size() + 1);
        Errors position, apexWidth, limbWidth;
        int faint = 0;
        for (size_t k = 0; k < truth.size(); ++k) {
            const std::vector<double>& v = rows[k].m_values;
            // The band's centre lies on the vessel's centreline at the top of the bend.
            if (apexSeen[k]) {
                position.add(std::hypot(v[5] - truth[k].apexX, v[6] - truth[k].apexY));
                apexWidth.add(v[1] - truth[k].apexWidth);
            }
            // The first perpendicular runs to the right: the venous limb.
            if (venousSeen[k]) limbWidth.add(v[3] - truth[k].venousWidth);
            if (arterialSeen[k]) limbWidth.add(v[4] - truth[k].arterialWidth);
            faint += !apexSeen[k] + !venousSeen[k] + !arterialSeen[k];
        }
        std::printf(
            "seed %u %zu loops (%d at the frame's edge left out, %d faint vessels): apex position error "
            "mean %.2f worst %.2f px; apex width error mean %.2f worst %.2f bias %+.2f px; limb width error "
            "mean %.2f worst %.2f bias %+.2f px\n",
            seed, truth.size(), leftOut, faint, position.mean(), position.worst, apexWidth.mean(),
            apexWidth.worst, apexWidth.bias(), limbWidth.mean(), limbWidth.worst, limbWidth.bias());
        EXPECT_GE(position.count, int(truth.size()) - 2);
        EXPECT_LE(position.worst, 1.5);
        EXPECT_LE(apexWidth.worst, 1.0 + kRounding);
        EXPECT_LE(limbWidth.worst, 1.0 + kRounding);
        // Neither reads systematically narrow or wide: the apex is measured across the bend
        // as the limbs are across their course.
        EXPECT_LE(std::fabs(apexWidth.bias()), kRounding);
        EXPECT_LE(std::fabs(limbWidth.bias()), kRounding);
        // The loops run along the nailfold: the fitted line lies across the frame, the chord
        // ratio near 1, and the density counts every loop.
        const std::vector<double>& summary = rows.back().m_values;
        EXPECT_EQ(summary[0], double(truth.size()));
        EXPECT_LT(std::fabs(summary[5]), 0.2);
        EXPECT_NEAR(summary[7],
                    truth.size() * 1000.0 / std::hypot(image->width(), summary[5] * image->width()), 1e-9);
        EXPECT_GT(summary[9], 0.8);
        EXPECT_LE(summary[9], 1.0 + 1e-12);
    }
}

} // namespace
