// Functional capillary flow on the synthetic camera, whose scene knows which loops carry
// flowing cells and which stand still: one block of frames through the video document's
// flow computation, then the FCF map read along each loop's centreline and over the skin
// away from every loop. The figures are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FcfRunFixture.h"
#include "platform/camera/SyntheticCamera.h"
#include "shell/InputDlg.h"

namespace {

constexpr int kFrames = 32;
constexpr int kSkinDistance = 20; // px from every centreline: skin, no vessel

struct LoopFigures {
    double speed = 0.0;
    double fcdPercent = 0.0; // centreline elements with FCF > 0
    double meanFcf = 0.0;
};

class FcfAccuracy : public FcfRunFixture {};

TEST_F(FcfAccuracy, FlowingLoopsStandOutFromStillLoopsAndSkin) {
    camera::SyntheticCameraSettings s;
    s.width = 1024;
    s.height = 768;
    s.loops = 7;
    s.cellSpeeds = "4 0 6 -3 0 2.5 5";
    camera::SyntheticCamera cam(s);
    const int w = s.width, h = s.height;

    auto* doc = new InContext<CDynaCapDoc>(context); // deleted by its close
    ASSERT_TRUE(doc->OnNewDocument());
    CZZMovie& movie = *doc->Movie();
    ASSERT_TRUE(movie.Record(kFrames, "", 0, 0, 0, w, h, nullptr, false));
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    CZZimage frame(w, h, -1, 0, ZZ_GREY);
    for (int i = 0; i < kFrames; ++i) {
        cam.renderFrame(i, pixels.data());
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.row(y), &pixels[size_t(y) * size_t(w)], size_t(w));
        frame.setFieldNumber(2 * i);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    movie.firstFrame();
    doc->UpdateCurrentImage();

    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "-1"; });
    ASSERT_TRUE(doc->StartFcfComputation());
    while (doc->StepFcfComputation()) {
    }
    ASSERT_EQ(fcfTemplate.documents().size(), 1u);
    auto* flow = dynamic_cast<fcfdoc*>(fcfTemplate.documents().front());
    ASSERT_NE(flow, nullptr);
    const FcfPlanes& p = flow->Planes();
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);

    // Along each loop, and a mask of everything near a loop.
    std::vector<uint8_t> nearLoop(size_t(w) * size_t(h), 0);
    std::vector<LoopFigures> loops;
    for (int l = 0; l < cam.loopCount(); ++l) {
        const camera::SyntheticLoop& loop = cam.loop(l);
        LoopFigures f;
        f.speed = loop.speed;
        int count = 0, flowing = 0;
        double sum = 0.0;
        for (const camera::ScenePoint& pt : loop.centreline) {
            const int x = int(std::lround(pt.x)), y = int(std::lround(pt.y));
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const double v = p.fcf[size_t(y) * size_t(w) + size_t(x)];
            ++count;
            if (v > 0.0) ++flowing;
            if (std::isfinite(v)) sum += v;
            for (int dy = -kSkinDistance; dy <= kSkinDistance; ++dy)
                for (int dx = -kSkinDistance; dx <= kSkinDistance; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                        nearLoop[size_t(yy) * size_t(w) + size_t(xx)] = 1;
                }
        }
        ASSERT_GT(count, 0) << "loop " << l;
        f.fcdPercent = 100.0 * flowing / count;
        f.meanFcf = sum / count;
        loops.push_back(f);
    }
    int skin = 0, skinFlowing = 0;
    for (size_t i = 0; i < nearLoop.size(); ++i) {
        if (nearLoop[i]) continue;
        ++skin;
        if (p.fcf[i] > 0.0) ++skinFlowing;
    }
    ASSERT_GT(skin, 0);
    const double skinFcd = 100.0 * skinFlowing / skin;

    std::printf("FCF on the synthetic scene, %d frames of %d x %d, threshold %.3f (automatic)\n", kFrames, w,
                h, flow->m_threshold);
    double lowestFlowing = 100.0, highestStill = skinFcd;
    for (size_t l = 0; l < loops.size(); ++l) {
        const bool flows = loops[l].speed != 0.0;
        std::printf("  loop %zu: speed %5.1f px/frame (%s)  FCD on its centreline %6.2f %%  mean FCF %.3f\n",
                    l, loops[l].speed, flows ? "flows" : "still", loops[l].fcdPercent, loops[l].meanFcf);
        if (flows)
            lowestFlowing = std::min(lowestFlowing, loops[l].fcdPercent);
        else
            highestStill = std::max(highestStill, loops[l].fcdPercent);
    }
    std::printf("  skin (%d elements beyond %d px of every loop): FCD %.2f %%\n", skin, kSkinDistance,
                skinFcd);
    std::printf("  lowest FCD of a flowing loop %.2f %%, highest of a still loop or the skin %.2f %%\n",
                lowestFlowing, highestStill);

    // Every flowing loop is seen as flowing along nearly all its course; still loops and
    // skin nearly nowhere.
    for (size_t l = 0; l < loops.size(); ++l) {
        if (loops[l].speed != 0.0)
            EXPECT_GT(loops[l].fcdPercent, 90.0) << "loop " << l;
        else
            EXPECT_LT(loops[l].fcdPercent, 10.0) << "loop " << l;
    }
    EXPECT_LT(skinFcd, 1.0);
    doc->OnCloseDocument();
}

} // namespace
