// Movement correction over whole movies: offsets recovered, when the base is renewed,
// the base built from regions, and the correction log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AmcTestSupport.h"
#include "imagecore/Amc.h"

namespace {

// kCentre is the middle half of a 160 × 120 frame in each direction.
constexpr int kW = 160, kH = 120;
const CRect kCentre(40, 30, 120, 90);

// One region, the centre, with an rms limit of 225, the square of the threshold 15 that the log
// shows as threshold and thresholdsq.
void prepare(CAmcState& state, int regionMode, int basemethod, int restart = 1) {
    state.regionMode = regionMode;
    state.basemethod = basemethod;
    state.restart = restart;
    state.regions = {kCentre};
    state.defaultRegion = kCentre;
    state.rmsLimit = 225.0;
    state.startFrame = 0;
    state.endFrame = -1;
}

// (next frame, base frame) before every step.
using Visits = std::vector<std::pair<int, int>>;

// The pair is taken before each step, so the last entry is the one whose step returned false; the
// 100-step guard stops a run that never ends from hanging the test.
Visits run(CZZMovie& movie, CAmcState& state) {
    movie.startAMC(&state);
    Visits visits;
    for (int guard = 0; guard < 100; ++guard) {
        visits.emplace_back(state.nextFrame, state.baseFrame);
        if (!movie.stepAMC(&state)) break;
    }
    return visits;
}

// After a run each frame record holds the origin the correction found for that frame.
std::vector<CPoint> origins(CZZMovie& movie) {
    std::vector<CPoint> out;
    for (int i = 0; i < movie.frameCount(); ++i)
        out.emplace_back(movie.frameRecord(i)->originx, movie.frameRecord(i)->originy);
    return out;
}

// Built once on first use and shared by every test in the file, so all movies here are cut from
// the same texture.
const AmcTexture& texture() {
    static const AmcTexture t(kW, kH, 64, 5);
    return t;
}

} // namespace

TEST(AmcRun, RecoversEveryOffsetThroughNoiseAndRenewals) {
    const std::vector<AmcFrame> frames = {{0, 0},    {3, -2},      {7, -5}, {0, 0, true}, {12, -8},
                                          {25, -10}, {31, -14},    {-6, 9}, {0, 0, true}, {-12, 15},
                                          {-13, 15}, {0, 0, true}, {2, 2}};
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, frames);
    for (int mode : {0, 1}) {
        // The offsets go back to zero before each mode, so mode 1 does not start from the origins
        // mode 0 wrote.
        movie.setOffsets(0, 0, 0, -1);
        CAmcState state;
        prepare(state, mode, 0);
        // The single region is taken as marked on frame 0.
        state.regionFrames = {0};
        run(movie, state);
        CPoint last(0, 0);
        const std::vector<CPoint> found = origins(movie);
        for (size_t k = 0; k < frames.size(); ++k) {
            if (frames[k].noise) {
                // A frame that matches nothing keeps the offset of the last match.
                EXPECT_EQ(found[k], last) << "mode " << mode << " frame " << k;
                continue;
            }
            // The descent may stop a pixel beside the minimum (see the pyramid tests).
            EXPECT_LE(std::abs(found[k].x - frames[k].dx), 1) << "mode " << mode << " frame " << k;
            EXPECT_LE(std::abs(found[k].y - frames[k].dy), 1) << "mode " << mode << " frame " << k;
            last = found[k];
        }
        // A finished run leaves the movie showing its first frame again.
        EXPECT_EQ(movie.currentFrame(), 0);
    }
}

// Frame 0's origin (4, 6) is the base origin; each later frame matches with no shift, so it gets
// that origin, no flag is raised and the base never moves.
TEST(AmcRun, IdenticalFramesKeepTheBaseOrigin) {
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, {{0, 0}, {0, 0}, {0, 0}});
    movie.frameRecord(0)->originx = 4;
    movie.frameRecord(0)->originy = 6;
    CAmcState state;
    prepare(state, 0, 0);
    run(movie, state);
    EXPECT_EQ(origins(movie), (std::vector<CPoint>{{4, 6}, {4, 6}, {4, 6}}));
    EXPECT_EQ(state.resultFlags, 0);
    EXPECT_EQ(state.baseFrame, 0);
}

TEST(AmcRun, AMovieMadeEmptyKeepsTheOffsetsFound) {
    // Its records were never filled: the found origins must still stick to the frames.
    CZZMovie movie;
    // Recording and then stopping leaves records that create does not fill, so the check below
    // reads each frame image's own origin rather than frameRecord.
    movie.Record(1, "", 0, 0, 0, kW, kH, nullptr, false);
    movie.stopRecording();
    ASSERT_TRUE(movie.create(3, kW, kH));
    CZZimage frame;
    for (int k = 0; k < 3; ++k) {
        // Frame k is cut at (2k, −k), so the origins wanted are (0, 0), (2, −1) and (4, −2).
        texture().cut(frame, kW, kH, 2 * k, -k);
        CZZimage* slot = movie.setCurrentFrame(k);
        for (int y = 0; y < kH; ++y)
            std::copy_n(frame.row(y), kW, slot->row(y));
    }
    CAmcState state;
    prepare(state, 0, 0);
    run(movie, state);
    for (int k = 0; k < 3; ++k) {
        CZZimage* read = movie.setCurrentFrame(k);
        EXPECT_EQ(CPoint(read->originX(), read->originY()), CPoint(2 * k, -k)) << k;
    }
}

TEST(AmcRun, TheBaseIsRenewedByTheRules) {
    const AmcFrame noise{0, 0, true};
    struct Case {
        const char* name;
        int regionMode, basemethod, restart;
        std::vector<AmcFrame> frames;
        Visits visits;
    };
    // A visit's second value is the base at that step, so a change in it marks a renewal: with
    // basemethod 1 the base follows the frame just matched; an offset of 25 renews it because it
    // is past the 20-pixel limitx shown in the log; a failed frame takes the base back to the last
    // good one; with restart 1 two failures in a row make the same frame be tried again over a
    // newer base, so frames 2 and 3 each appear twice, while restart 0 keeps base 0 and visits
    // each frame once.
    const Case cases[] = {
        {"basemethod 2 never",
         0,
         2,
         1,
         {{0, 0}, {30, 0}, {-30, 20}, noise, {5, 5}},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"basemethod 1 after every frame",
         0,
         1,
         1,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         {{1, 0}, {2, 1}, {3, 2}}},
        {"region mode 1 never",
         1,
         0,
         1,
         {{0, 0}, {30, 0}, noise, noise, {-30, 20}},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"a large offset", 0, 0, 1, {{0, 0}, {25, 0}, {27, 1}, {28, 1}}, {{1, 0}, {2, 1}, {3, 1}}},
        {"back to the last good frame",
         0,
         0,
         1,
         {{0, 0}, {2, 0}, noise, {3, 0}},
         {{1, 0}, {2, 0}, {2, 1}, {3, 1}}},
        {"restart from the previous frame",
         0,
         0,
         1,
         {{0, 0}, noise, noise, {2, 1}},
         {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}}},
        {"no restart", 0, 0, 0, {{0, 0}, noise, noise, {2, 1}}, {{1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        CZZMovie movie;
        amcMovie(movie, texture(), kW, kH, c.frames);
        CAmcState state;
        prepare(state, c.regionMode, c.basemethod, c.restart);
        state.regionFrames = {0};
        // The whole list is compared, so an extra, missing or repeated step fails the case as well
        // as a wrong base.
        EXPECT_EQ(run(movie, state), c.visits) << c.name;
    }
}

TEST(AmcRun, BlockMatchingRecoversOffsetsWithAndWithoutSmoothing) {
    const std::vector<AmcFrame> frames = {{0, 0}, {3, -2}, {6, -4}, {12, -7}, {14, -9}, {9, -3}};
    for (int lowpass : {0, 5})
        for (int basemethod : {0, 1, 2}) {
            CZZMovie movie;
            amcMovie(movie, texture(), kW, kH, frames);
            CAmcState state;
            // Region mode 2 is the block match; with step 4 the sampled grid is coarser than every
            // pixel, yet every offset must still be exact.
            prepare(state, 2, basemethod);
            state.lowpass = lowpass;
            state.step = 4;
            const Visits visits = run(movie, state);
            const std::vector<CPoint> found = origins(movie);
            for (size_t k = 0; k < frames.size(); ++k)
                EXPECT_EQ(found[k], CPoint(frames[k].dx, frames[k].dy))
                    << "lowpass " << lowpass << " basemethod " << basemethod << " frame " << k;
            // The limit is 8 x 8 pixels here: frame 3 is beyond it from frame 0.
            if (basemethod == 0) {
                // visits[3] is taken before the step on frame 4, so base 3 there means the base
                // was renewed as soon as frame 3, at (12, −7), was matched.
                EXPECT_EQ(visits[3], std::make_pair(4, 3)) << lowpass;
            }
            if (basemethod == 2) {
                // basemethod 2 never renews, so even the last visit still has base 0.
                EXPECT_EQ(visits.back().second, 0);
            }
        }
}

// The regions lie on frames 0 and 1, and frame 1 is shifted by (40, 40); the base spans x 20 to
// 130 and y 10 to 60, so it is 110 × 50 with origin (20, 10), and each region is then moved into
// base coordinates by taking that origin off, (20, 30) becoming (0, 20).
TEST(AmcRun, TheBaseOfMarkedRegionsComesFromTheirFrames) {
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, {{0, 0}, {40, 40}, {3, 3}});
    CAmcState state;
    state.regions = {CRect(20, 30, 50, 60), CRect(100, 10, 130, 40)};
    state.regionFrames = {0, 1};
    state.startFrame = 2;
    state.base = std::make_unique<CZZimage>();
    std::ostringstream log;
    state.buildBase(&movie, &log);
    EXPECT_EQ(log.str(), "RESIZEBASE,110,50,20,130\nADDTOBASE,0\n,1\n\n");
    const CZZimage& base = *state.base;
    ASSERT_EQ(base.width(), 110);
    ASSERT_EQ(base.height(), 50);
    EXPECT_EQ(CPoint(base.originX(), base.originY()), CPoint(20, 10));
    EXPECT_EQ(base.row(20)[0], texture().at(20, 30));       // frame 0 at (20, 30)
    EXPECT_EQ(base.row(0)[80], texture().at(100 + 40, 50)); // frame 1 at (100, 10)
    EXPECT_EQ(base.row(0)[0], 255);                         // in no region
    EXPECT_EQ(state.regions[0], CRect(0, 20, 30, 50));
    EXPECT_EQ(state.regions[1], CRect(80, 0, 110, 30));
    // The base is taken as belonging to the start frame, 2, and not to a frame the regions came
    // from.
    EXPECT_EQ(state.baseFrame, 2);
}

TEST(AmcRun, TheLogRecordsTheStartEveryStepAndARenewal) {
    TempDir dir;
    LogCapture programLog;
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, {{0, 0}, {1, 1}, {25, 0}, {26, 0}});
    // The log is written beside the saved movie, named after its path with ".amclog.txt" added.
    const std::string path = dir.file("m.mve");
    ASSERT_TRUE(movie.save(path.c_str(), 0, -1));
    CAmcState state;
    prepare(state, 0, 0);
    run(movie, state);
    const std::string text = *dir.read("m.mve.amclog.txt");
    // Everything before the first step line is the run's header, so its settings, the frame range
    // and the region are all checked at once.
    EXPECT_EQ(text.substr(0, text.find("1,to,0,")), "\nmethod,0\nwidth,160\nheight,120\nstart,0\nend,4\n"
                                                    "avrms,0.0\nminrms,0.0\nmaxrms,0.0\nthreshold,15.0\n"
                                                    "thresholdsq,225.0\nlimit,50.0\nlimitx,20\nlimity,15\n"
                                                    "offset,0,0\n40,30,120,90\n");
    // Frame 1 is matched against base 0 with no offset at each pyramid level.
    EXPECT_NE(text.find("\n1,to,0,,0,0bin3,0,0"), std::string::npos);
    EXPECT_EQ(text.find("!success"), std::string::npos);
    // Frame 2, 25 pixels over, renews the base to itself with its offset (25, 0), and frame 3 is
    // then matched against base 2 at (0, 0).
    EXPECT_NE(text.find("\nREBASE TO,2,25,0\n3,to,2,,0,0bin3,0,0"), std::string::npos);
    EXPECT_TRUE(programLog.contains("amclog " + path + ".amclog.txt ...ok\n"));

    // A second run keeps the base and appends.
    prepare(state, 0, 0);
    // Starting again from frame 2 with the base still held, the run must append to the same log
    // and not write a new one.
    state.startFrame = 2;
    run(movie, state);
    const std::string again = *dir.read("m.mve.amclog.txt");
    EXPECT_EQ(again.substr(0, text.size()), text);
    EXPECT_NE(again.find("using existing base. lastgoodmatch=3\n", text.size()), std::string::npos);
}

// With rmsLimit −1 the run works out the threshold itself; the test repeats that sum: the frames
// at 1/8 size, their correlation map, then ((mean − lo) × factor + lo) × 0.25, and the limit as
// its square.
TEST(AmcRun, TheAutomaticThresholdComesFromTheCorrelationOfTheFirstTwoFrames) {
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, {{0, 0}, {2, 1}, {4, 1}});
    CAmcState state;
    prepare(state, 0, 0);
    state.rmsLimit = -1.0;
    state.factor = 0.5;
    movie.startAMC(&state);
    CZZimage a, b, map;
    movie.getFrame(0, &a);
    movie.getFrame(1, &b);
    for (int k = 0; k < 3; ++k) {
        // Three halvings, one per loop, bring each frame to 1/8 size, the coarsest level of the
        // pyramid.
        a.bin();
        b.bin();
    }
    map.correlationmap(&a, &b);
    double mean = 0;
    uint8_t lo = 0, hi = 0;
    map.statsROI(CRect(), &mean, &lo, &hi);
    EXPECT_DOUBLE_EQ(state.threshold, ((mean - lo) * 0.5 + lo) * 0.25);
    EXPECT_DOUBLE_EQ(state.rmsLimit, state.threshold * state.threshold);
    EXPECT_GT(state.rmsLimit, 0.0);
}

TEST(AmcRun, NothingBreaksWithoutFramesStateOrStart) {
    CZZMovie empty;
    CAmcState state;
    prepare(state, 0, 0);
    // An empty movie and a null state are both passed to startAMC, and stepAMC must then report
    // that nothing is left rather than read a frame.
    empty.startAMC(&state);
    EXPECT_FALSE(empty.stepAMC(&state));
    empty.startAMC(nullptr);
    EXPECT_FALSE(empty.stepAMC(nullptr));

    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, {{0, 0}, {1, 1}});
    CAmcState unstarted;
    // This state was never passed to startAMC, so stepAMC must refuse it even though frames 1 to 2
    // exist.
    unstarted.nextFrame = 1;
    unstarted.endFrame = 2;
    EXPECT_FALSE(movie.stepAMC(&unstarted));

    // Frames too small for the pyramid or the automatic threshold.
    CZZMovie tiny;
    // 4 × 3 frames halve to nothing at the coarser levels; a run of more than ten visits over
    // three frames would mean the run did not end.
    amcMovie(tiny, texture(), 4, 3, {{0, 0}, {1, 0}, {0, 0, true}});
    for (int mode : {0, 1, 2}) {
        CAmcState s;
        prepare(s, mode, 0);
        s.regions = {CRect(1, 1, 3, 2)};
        s.rmsLimit = -1.0;
        EXPECT_LE(run(tiny, s).size(), 10u) << mode;
    }
}

TEST(AmcRun, BlockMatchingWithNothingToSearchStillCountsAsAMatch) {
    // A range of 0 tries no displacement: every frame keeps the base's origin, no frame
    // fails, and the base is never renewed.
    const std::vector<AmcFrame> frames = {{0, 0}, {3, 1}, {6, 2}, {9, 3}, {12, 4}};
    CZZMovie movie;
    amcMovie(movie, texture(), kW, kH, frames);
    movie.setOffsets(0, 0, 0, -1);
    CAmcState state;
    prepare(state, 2, 0);
    state.range = 0;
    state.lowpass = 0;
    const Visits visits = run(movie, state);
    // Five frames give four visits, each with base 0: with nothing tried, no frame fails and no
    // base is renewed.
    EXPECT_EQ(visits, (Visits{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(state.resultFlags, 0);
    for (const CPoint& p : origins(movie))
        EXPECT_EQ(p, CPoint(0, 0));
}
