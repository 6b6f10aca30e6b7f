// The live line scan fed by a recorded sequence of the synthetic camera: a measuring line
// drawn along a capillary's centreline, the sequence played by the video view's playback,
// each frame it goes to sampled along the line into the live line-scan document, and the
// velocity the document computes row by row compared with the speed the scene's cells
// move at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/LineScanSampling.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/framework/Document.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/CameraLineScan.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/SceneMovie.h"
#include "support/SpaceTimeScan.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/DynaCapViewLogic.h"

namespace {

constexpr int kFrames = 200, kRecordedFirstPoint = 10, kLength = 120;

class LiveScanDoc : public ZlineScanDoc {
public:
    LiveScanDoc() { m_bAutoDelete = false; }
};

class OwnerView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

// A new live scan of whole frames, a row a frame, correlating rows four frames apart (every
// speed of the scene moves a whole number of pixels in four frames).
void prepareScan(ZlineScanDoc& scan) {
    ASSERT_TRUE(scan.OnNewDocument());
    scan.settings.useinterlace = false;
    scan.settings.gap = 4;
    scan.SetNoPtsToSample(kFrames);
}

// The median accepted velocity against the truth, printed; zero flow accepts (almost) no row.
void expectSpeed(const char* road, int loop, const std::vector<double>& rows, double truth) {
    std::vector<double> accepted;
    for (size_t i = 20; i < rows.size(); ++i)
        if (rows[i] >= 0.0) accepted.push_back(rows[i]);
    const double share = double(accepted.size()) / double(rows.size() - 20);
    const double got = medianOf(accepted);
    std::printf("%s line scan, camera loop %i: %.1f px/s for %.1f (%+.2f %%), %.0f %% of rows accepted\n",
                road, loop, got, truth, truth != 0 ? 100 * (got - truth) / truth : 0.0, 100 * share);
    if (truth == 0.0) {
        EXPECT_LT(share, 0.05);
    } else {
        EXPECT_GT(share, 0.8);
        EXPECT_NEAR(got, truth, 0.05 * truth);
    }
}

// The centreline points kRecordedFirstPoint .. + kLength of a loop, every fourth, less origin.
std::vector<CPoint> pointsAlong(const camera::SyntheticLoop& loop, CPoint origin = CPoint(0, 0)) {
    return centrelinePoints(loop, kRecordedFirstPoint, kLength,
                            [&](camera::ScenePoint p) { return scenePixel(p, origin); });
}

} // namespace

namespace {

// What the video view does for the line scan while its playback runs.
class PlaybackHost : public DynaCapViewHost {
public:
    PlaybackHost(CDynaCapDoc& doc, ZlineScanDoc& scan, double fps) : m_doc(doc), m_scan(scan), m_fps(fps) {}

    bool setTimer(unsigned, unsigned) override { return true; }
    void killTimer(unsigned) override {}
    void setFrameScrollRange(int32_t) override {}
    void setFrameScrollPos(int32_t) override {}
    void redrawNow() override {}
    void invalidate() override {}
    void cancelImageTool() override {}
    void frameChanged(int32_t fields) override {
        if (!m_scan.running) return;
        const uint32_t head = m_scan.traces.cbv->head;
        m_sampling.Sample(source(), &m_scan, *m_doc.GetImage(), fields, m_doc.GetImage()->interlace());
        rows.push_back(m_scan.traces.cbv->data->getValue(head));
    }
    void playbackStarting() override {
        m_sampling.Setup(source(), &m_scan);
        if (m_scan.ownerView == &m_view) m_scan.StartMonitor(nullptr);
    }
    void playbackStopped() override { m_scan.StopMonitor(); }

    std::vector<double> rows; // cbv of each row the playback committed

private:
    LineScanSampling::Source source() { return {m_doc, &m_view, m_measuring, m_second, m_fps}; }

    CDynaCapDoc& m_doc;
    ZlineScanDoc& m_scan;
    double m_fps;
    OwnerView m_view;
    int32_t m_measuring = -1, m_second = -1;
    LineScanSampling m_sampling;
};

class RecordedLineScan : public ZBasicDocFixture {};

} // namespace

TEST_F(RecordedLineScan, APlayedSequenceGivesTheCellSpeedsBack) {
    camera::SyntheticCameraSettings s;
    s.width = 1024;
    s.height = 768;
    s.loops = 4;
    s.cellSpeeds = "4 6 3 0";
    s.noise = 0.0;
    camera::SyntheticCamera cam(s);
    const double fps = 30.0;
    for (int loop = 0; loop < cam.loopCount(); ++loop) {
        const double speed = cam.loop(loop).speed;
        SCOPED_TRACE(speed);
        // Only the part of the frame around the line is kept: the sequence stays small.
        CRect box(s.width, s.height, 0, 0);
        for (CPoint p : pointsAlong(cam.loop(loop))) {
            box.left = std::min(box.left, p.x - 8), box.top = std::min(box.top, p.y - 8);
            box.right = std::max(box.right, p.x + 8), box.bottom = std::max(box.bottom, p.y + 8);
        }
        ASSERT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= s.width && box.bottom <= s.height);
        InContext<CDynaCapDoc> video;
        video.m_bAutoDelete = false;
        ASSERT_TRUE(video.OnNewDocument());
        video.setFps(fps);
        recordScene(*video.Movie(), cam, s.width, s.height, box, kFrames);
        video.UpdateCurrentImage();
        video.CurrentList().AddCopy(makeDim<CDimLine>(pointsAlong(cam.loop(loop), box.TopLeft())).get());

        InContext<LiveScanDoc> scan;
        prepareScan(scan);
        PlaybackHost host(video, scan, fps);
        DynaCapViewLogic logic(video, host);
        logic.OnPlay();
        ASSERT_TRUE(logic.playing());
        EXPECT_TRUE(scan.running);
        for (int tick = 0; tick < 2 * kFrames && logic.playing(); ++tick)
            logic.OnPlaybackTimer();
        EXPECT_FALSE(scan.running);
        // Every frame after the first; the return to frame 0 comes after the stop.
        ASSERT_EQ(host.rows.size(), size_t(kFrames - 1));
        expectSpeed("recorded", loop, host.rows, speed * fps);
    }
}
