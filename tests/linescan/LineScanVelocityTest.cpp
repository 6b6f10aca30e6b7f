// The line-scan document's velocity commands over hand-made scans of known speed:
// Calculate velocity and the Hough method give the speed back, a saved scan reopens
// and recalculates to the same values, and two chosen traces correlate into a new one.

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ZchartDocDialogs.h"
#include "imagecore/LineScanHough.h"
#include "linescan/LineScanResults.h"
#include "platform/framework/CmdTarget.h"
#include "shell/res/commands.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/LineScanMovie.h"
#include "support/LineScanTestSupport.h"
#include "support/SpaceTimeScan.h"

namespace {

class LineScanVelocity : public ChartFixture {};

constexpr double kDt = 0.01; // seconds a row

// A document whose band is the scan itself (one sample across the line).
C2DTrace* loadScan(TestScanDoc& doc, const SpaceTimeScan& sc) {
    if (!doc.OnNewDocument()) return nullptr;
    auto* band = new C2DTrace(12, uint32_t(sc.rows), uint16_t(sc.points));
    for (int32_t r = 0; r < sc.rows; ++r) {
        auto* row = static_cast<uint16_t*>(band->data->getAddress(uint32_t(r)));
        for (int32_t x = 0; x < sc.points; ++x)
            row[x] = uint16_t(std::lround(std::clamp(sc.at(r, x), 0.0, 65535.0)));
        band->rowValues->set(uint32_t(r), double(sc.points));
    }
    band->setWrap(1); // a ring, as a recorded scan is
    if (!doc.AddTrace(band, false)) {
        delete band;
        return nullptr;
    }
    doc.SetTraceAsLinescan(band, 1);
    doc.SetSampleInterval(kDt);
    doc.settings.showcbvvcoef = false;
    return band;
}

std::vector<double> values(const ZZTrace* t) {
    std::vector<double> v;
    if (t == nullptr || t->data == nullptr) return v;
    for (uint32_t i = 0; i < t->data->count; ++i)
        v.push_back(t->data->getValue(i));
    return v;
}

// The median of the accepted velocities; 0 with none.
double acceptedMedian(const ZZTrace* cbv, size_t* accepted = nullptr) {
    std::vector<double> v;
    for (double x : values(cbv))
        if (x != -1.0) v.push_back(x);
    if (accepted != nullptr) *accepted = v.size();
    return medianOf(v);
}

std::vector<uint32_t> heads(const ZchartDoc& doc) {
    std::vector<uint32_t> h;
    for (CObject* o : doc.content.traces)
        h.push_back(static_cast<ZZTrace*>(o)->head);
    return h;
}

} // namespace

TEST_F(LineScanVelocity, CalculateVelocityGivesTheKnownSpeed) {
    // The peak is found at whole shifts: a speed between them is measured over a gap
    // whose shift is whole.
    const struct {
        double speed; // points a row
        int gap;
    } cases[] = {{1.0, 1}, {2.5, 2}, {4.0, 1}, {1.5, 4}};
    for (const auto& c : cases) {
        const double speed = c.speed;
        SCOPED_TRACE(testing::Message() << speed << " gap " << c.gap);
        InContext<TestScanDoc> doc;
        ASSERT_NE(loadScan(doc, makeScan(240, 120, speed, 11)), nullptr);
        ASSERT_NE(doc.traces.cbv, nullptr);
        doc.settings.gap = c.gap;
        const std::vector<uint32_t> before = heads(doc);
        CCmdUI state(ID_CALCULATE_VELOCITY);
        ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_VELOCITY, &state));
        EXPECT_TRUE(state.m_bEnabled);
        ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_VELOCITY, nullptr));
        size_t accepted = 0;
        const double v = acceptedMedian(doc.traces.cbv, &accepted);
        const double truth = speed / kDt, err = (v - truth) / truth;
        std::printf("calculate velocity: %.1f points/row: %.1f points/s for %.1f (%+.2f %%), %zu rows\n",
                    speed, v, truth, 100 * err, accepted);
        EXPECT_GT(accepted, size_t(200) - 2 * size_t(c.gap));
        EXPECT_LT(std::fabs(err), 0.05);
        // One pass round the ring: every trace ends where it began (the difference trace,
        // made for the pass, where the band began).
        const std::vector<uint32_t> after = heads(doc);
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(std::vector<uint32_t>(after.begin(), after.end() - 1), before);
        EXPECT_EQ(after.back(), before.front());
    }
}

TEST_F(LineScanVelocity, AStillScanHasNoVelocity) {
    InContext<TestScanDoc> doc;
    ASSERT_NE(loadScan(doc, makeScan(120, 80, 0.0, 5)), nullptr);
    doc.RecalculateAll();
    size_t accepted = 0;
    acceptedMedian(doc.traces.cbv, &accepted);
    // The high-passed noise correlates above the limit in a row now and then, far too
    // seldom to make a velocity.
    EXPECT_LE(accepted, 2u);
    LineScanCorrelationParams pass = doc.correlationParams();
    pass.filter = 1;
    pass.zeropeak = false;
    EXPECT_EQ(oneLineResolution(*doc.traces.cbv, doc.traces.correllogram, 0, 0, kDt, pass).verdict,
              VelocityVerdict::none);
}

TEST_F(LineScanVelocity, CalculateVelocityIsGreyWithoutAScan) {
    InContext<TestScanDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CCmdUI state(ID_CALCULATE_VELOCITY);
    ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_VELOCITY, &state));
    EXPECT_FALSE(state.m_bEnabled);
    ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_VELOCITY, nullptr)); // and does nothing
}

TEST_F(LineScanVelocity, ASavedScanReopensAndRecalculatesToTheSameValues) {
    InContext<TestScanDoc> doc;
    ASSERT_NE(loadScan(doc, makeScan(200, 100, 2.0, 21)), nullptr);
    doc.settings.gap = 2;
    doc.settings.filter = 3;
    // The first rows correlate with the ring's last, high-passed by the pass before: the
    // second pass is the one a reopened scan repeats.
    doc.RecalculateAll();
    doc.RecalculateAll();
    const std::vector<double> cbv = values(doc.traces.cbv), uncut = values(doc.traces.cbvUncut),
                              correlation = values(doc.traces.correlation);
    ASSERT_NEAR(acceptedMedian(doc.traces.cbv), 200.0, 10.0);
    const std::string path = dir.path() + "/scan.zzl";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    InContext<TestScanDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    ASSERT_NE(back.traces.cbv, nullptr);
    EXPECT_EQ(back.settings.gap, 2);
    EXPECT_EQ(values(back.traces.cbv), cbv); // as stored
    // Cleared, then recalculated from the scan alone.
    back.traces.cbv->data->fill(0.0);
    back.traces.cbvUncut->data->fill(0.0);
    back.traces.correlation->data->fill(0.0);
    back.RecalculateAll();
    EXPECT_EQ(values(back.traces.cbv), cbv);
    EXPECT_EQ(values(back.traces.cbvUncut), uncut);
    EXPECT_EQ(values(back.traces.correlation), correlation);
}

TEST_F(LineScanVelocity, HoughAfterRecalculatingGivesSegmentsAtTheKnownSpeed) {
    for (double speed : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(speed);
        InContext<TestScanDoc> doc;
        // Cells some 25 points apart with spots of sigma 3: streaks a few points wide.
        ASSERT_NE(loadScan(doc, makeScan(300, 200, speed, 302, 2.0, 25.0, 3.0)), nullptr);
        doc.settings.dohough = true;
        doc.segments.Ensure();
        doc.segments.BeginSegment(1.0, 1.0); // a half-drawn one: the method's segments replace it
        doc.RecalculateAll();
        ASSERT_NE(doc.hough, nullptr);
        EXPECT_FALSE(doc.hough->hidden);
        EXPECT_EQ(doc.hough->data->width, uint32_t(kHoughColumns));
        EXPECT_EQ(doc.segments.unfinished(), -1);
        std::vector<double> v;
        for (int i = 0; i < doc.segmentCount(); ++i)
            v.push_back(SlopeVelocity(doc.segments.at(i)));
        const double median = medianOf(v), truth = speed / kDt, err = (median - truth) / truth;
        std::printf("hough through the document: %.1f points/row: %.1f points/s for %.1f (%+.2f %%), %d "
                    "segments\n",
                    speed, median, truth, 100 * err, doc.segmentCount());
        ASSERT_GT(doc.segmentCount(), 0);
        EXPECT_LT(std::fabs(err), 0.05);
    }
}

TEST_F(LineScanVelocity, HoughFindsNothingInAStillScanWhoseRunLeftRowsEmpty) {
    // A run stopped with half the ring filled: the empty half holds neither voters nor
    // pixels of a bin's even share, so the high-passed noise of the still vessel is no
    // streak. The moving scan beside it, emptied alike, still gives its speed.
    for (const double speed : {0.0, 2.0})
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << speed << " seed " << seed);
            InContext<TestScanDoc> doc;
            C2DTrace* band = loadScan(doc, makeScan(300, 121, speed, seed, 2.0, 25.0, 3.0));
            ASSERT_NE(band, nullptr);
            for (uint32_t r = 0; r < 150; ++r)
                band->rowValues->set(r, 0.0);
            doc.settings.dohough = true;
            doc.RecalculateAll();
            std::vector<double> v;
            for (int i = 0; i < doc.segmentCount(); ++i)
                v.push_back(SlopeVelocity(doc.segments.at(i)));
            if (speed == 0.0) {
                EXPECT_TRUE(v.empty()) << v.size() << " segments, median " << medianOf(v);
            } else {
                ASSERT_FALSE(v.empty());
                EXPECT_NEAR(medianOf(v), speed / kDt, 0.05 * speed / kDt);
            }
        }
}

TEST_F(LineScanVelocity, WithoutHoughTheHoughTraceIsHiddenAndNoSegmentsAreMade) {
    InContext<TestScanDoc> doc;
    ASSERT_NE(loadScan(doc, makeScan(200, 100, 2.0, 4)), nullptr);
    ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_HOUGH, nullptr));
    EXPECT_EQ(doc.hough, nullptr); // nothing high-passed to read yet
    doc.RecalculateAll();
    ASSERT_TRUE(doc.OnCmdMsg(ID_CALCULATE_HOUGH, nullptr));
    ASSERT_NE(doc.hough, nullptr);
    EXPECT_FALSE(doc.hough->hidden);
    EXPECT_EQ(doc.hough->data->count, uint32_t(HoughRhoMax(200, 100)));
    EXPECT_DOUBLE_EQ(doc.thetaMin, HoughThetaMin(kDt, doc.settings.houghmin));
    EXPECT_EQ(doc.segmentCount(), 0); // the command fills the accumulator only
    doc.settings.dohough = false;
    doc.RecalculateAll();
    EXPECT_TRUE(doc.hough->hidden);
    EXPECT_EQ(doc.segmentCount(), 0);
}

TEST_F(LineScanVelocity, CorrelateTracesFillsANewTraceOfHalfTheShorterLength) {
    InContext<TestScanDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ZZTrace* a = doc.NewTrace(8, 40, false);
    ZZTrace* b = doc.NewTrace(8, 30, false);
    ASSERT_TRUE(a && b);
    a->setSampleInterval(0.5);
    // b is a delayed by 3 samples: the correlogram peaks at lag 3.
    const auto signal = [](double t) { return std::sin(t * 0.9) + std::cos(t * 0.37); };
    for (uint32_t i = 0; i < 40; ++i)
        a->data->set(i, signal(i));
    for (uint32_t i = 0; i < 30; ++i)
        b->data->set(i, signal(double(i) - 3));
    script.answerDialog<CSelectTraceDlg>([](CSelectTraceDlg& d) { d.m_selected = 0; });
    script.answerDialog<CSelectTraceDlg>([](CSelectTraceDlg& d) { d.m_selected = 1; });
    ASSERT_TRUE(doc.OnCmdMsg(ID_LINESCAN_CORRELATE, nullptr));
    ASSERT_EQ(doc.content.traces.GetSize(), 3);
    const auto* out = static_cast<ZZTrace*>(doc.content.traces[2]);
    ASSERT_EQ(out->data->count, 15u);
    EXPECT_DOUBLE_EQ(out->sampleInterval, 0.5);
    const std::vector<double> v = values(out);
    EXPECT_EQ(std::max_element(v.begin(), v.end()) - v.begin(), 3);
    EXPECT_GT(v[3], 900.0);

    // Cancelled at the second choice: nothing is added.
    script.answerDialog<CSelectTraceDlg>([](CSelectTraceDlg& d) { d.m_selected = 0; });
    script.cancelDialog<CSelectTraceDlg>();
    ASSERT_TRUE(doc.OnCmdMsg(ID_LINESCAN_CORRELATE, nullptr));
    EXPECT_EQ(doc.content.traces.GetSize(), 3);
}

TEST_F(LineScanVelocity, HoughFindsNoStreakWhereTheLampFlickersOverStillCells) {
    // Still cells on a synthetic vessel under a flickering lamp, sampled along the vessel:
    // a row the lamp brightened crosses the threshold along most of the line, a line
    // across the scan in under a row, which no cell draws.
    for (uint32_t seed : {17u, 25u, 33u}) {
        synth::MovieSpec spec = synth::straightVessel();
        spec.frames = 160;
        spec.seed = seed;
        synth::LineScanMovie movie(spec);
        SpaceTimeScan sc;
        sc.rows = spec.frames, sc.points = 160;
        for (int f = 0; f < spec.frames; ++f) {
            const std::vector<uint8_t> frame = movie.frame(f);
            for (int32_t x = 0; x < sc.points; ++x) {
                double sum = 0;
                for (int y = 23; y <= 25; ++y)
                    sum += frame[size_t(y * spec.width + 20 + x)];
                sc.values.push_back(sum / 3);
            }
        }
        InContext<TestScanDoc> doc;
        ASSERT_NE(loadScan(doc, sc), nullptr);
        doc.SetSampleInterval(0.04);
        doc.settings.dohough = true;
        doc.RecalculateAll();
        EXPECT_EQ(doc.segmentCount(), 0)
            << seed << ": the first at "
            << (doc.segmentCount() > 0 ? SlopeVelocity(doc.segments.at(0)) : 0.0);
    }
}
