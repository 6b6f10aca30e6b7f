// The flow arithmetic: the FCF map against its threshold plane, the region statistics with
// infinite and empty cases, the display gain and automatic threshold, the raw planes file
// and the block plan of a flow run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/FileReplacement.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "video/FcfPlanes.h"

namespace {

// Checks the FCF flow arithmetic through free functions that work on an FcfPlanes holder of four
// equal-sized planes. Most tests build 3 by 2 planes with planes3x2 and run computeFcf to fill the
// fcf plane. Only then do they read fcfStatistics or planeMaximum over a region, since the
// statistics read that fcf plane. The raw planes test writes flux, conc and mask through a
// FileReplacement and reads them back into freshly allocated planes, whole and cut short. The
// gain, threshold, block size and block plan tests call pure functions against tables of inputs
// and expected results.
constexpr double kInf = std::numeric_limits<double>::infinity();

// 3 x 2 planes from row-major values.
FcfPlanes planes3x2(std::vector<double> flux, std::vector<double> conc, std::vector<double> mask) {
    // Allocating sets width 3 and height 2 and leaves fcf zero, then the three input planes are
    // replaced wholesale; their length is not checked, so each caller passes six values in
    // row-major order.
    FcfPlanes p;
    EXPECT_TRUE(p.allocate(3, 2));
    p.flux = std::move(flux);
    p.conc = std::move(conc);
    p.mask = std::move(mask);
    return p;
}

TEST(FcfPlanesTest, AllocatesFourZeroedPlanesOrNone) {
    FcfPlanes p;
    ASSERT_TRUE(p.allocate(4, 3));
    EXPECT_TRUE(p.complete());
    EXPECT_EQ(p.elements(), 12u);
    // Planes are indexed 0 to 3 through plane(); any other index gives null.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(p.plane(i), nullptr) << i;
        EXPECT_EQ(*p.plane(i), std::vector<double>(12, 0.0)) << i;
    }
    EXPECT_EQ(p.plane(4), nullptr);
    EXPECT_EQ(p.plane(-1), nullptr);
    // A failed allocate leaves nothing behind: the earlier 4 x 3 planes are gone, width is reset
    // to 0 and complete() turns false.
    EXPECT_FALSE(p.allocate(0, 3));
    EXPECT_FALSE(p.complete());
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.plane(kPlaneFlux), nullptr);
}

TEST(FcfPlanesTest, FcfIsFluxOverConcWhereTheThresholdPlaneReachesTheThreshold) {
    struct Case {
        bool useConc;
        double threshold;
        std::vector<double> fcf;
    };
    // flux 2,4,6,8,10,12; conc 1,2,4,4,5,0; mask 0,1,2,3,4,5
    const Case cases[] = {
        // MASK against 2: below 2 gives 0, exactly 2 counts, CONC 0 gives infinity.
        {false, 2.0, {0.0, 0.0, 1.5, 2.0, 2.0, kInf}},
        {false, 6.0, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
        // CONC against 2: the element whose CONC is 0 is below the threshold.
        {true, 2.0, {0.0, 2.0, 1.5, 2.0, 2.0, 0.0}},
        {true, -1.0, {2.0, 2.0, 1.5, 2.0, 2.0, kInf}},
    };
    // Each case gets fresh planes because computeFcf overwrites fcf in place.
    for (const Case& c : cases) {
        FcfPlanes p = planes3x2({2, 4, 6, 8, 10, 12}, {1, 2, 4, 4, 5, 0}, {0, 1, 2, 3, 4, 5});
        // useConc picks CONC instead of MASK as the plane compared with the threshold; an element
        // at or above it gets FLUX / CONC and the rest get 0, e.g. mask 2 against 2 gives 6 / 4 =
        // 1.5.
        computeFcf(p, c.useConc, c.threshold);
        EXPECT_EQ(p.fcf, c.fcf) << c.useConc << " " << c.threshold;
    }
}

TEST(FcfPlanesTest, StatisticsOfARegion) {
    FcfPlanes p = planes3x2({2, 4, 6, 8, 10, 12}, {1, 2, 4, 4, 5, 2}, {0, 1, 2, 3, 4, 5});
    computeFcf(p, false, 2.0); // fcf 0, 0, 1.5, 2, 2, 6
    FcfStatisticsParameters par;
    par.region = CRect(1, 0, 3, 2); // columns 1 and 2: fcf 0, 1.5, 2, 6
    par.sx = 0.5;
    par.sy = 2.0;
    par.threshold = 2.0;
    const FcfStatistics s = fcfStatistics(p, par);
    // Sizes scale by the pixel pitch: 2 columns × sx 0.5 = 1, 2 rows × sy 2 = 4, area 1 × 4 = 4.
    EXPECT_DOUBLE_EQ(s.width, 1.0);
    EXPECT_DOUBLE_EQ(s.height, 4.0);
    EXPECT_DOUBLE_EQ(s.area, 4.0);
    EXPECT_DOUBLE_EQ(s.meanFcf, 9.5 / 4);
    // Only elements whose fcf is above 0 count as flow, here 1.5, 2 and 6, so 3 / 4 = 75 percent,
    // while the 0 still counts in the divisor of meanFcf.
    EXPECT_DOUBLE_EQ(s.fcdPercent, 75.0);
    EXPECT_DOUBLE_EQ(s.meanFlux, (4 + 6 + 10 + 12) / 4.0);
    EXPECT_DOUBLE_EQ(s.meanConc, (2 + 4 + 5 + 2) / 4.0);
    EXPECT_DOUBLE_EQ(s.threshold, 2.0);
    EXPECT_DOUBLE_EQ(s.meanMask, (1 + 2 + 4 + 5) / 4.0);
    EXPECT_DOUBLE_EQ(s.rmsAreaPercent, 50.0); // mask 4 and 5; 1 and 2 are not above 2
    // values() lists width, height, area, meanFcf, fcdPercent, meanFlux, meanConc, threshold,
    // meanMask and rmsAreaPercent in that order, which this vector pins.
    EXPECT_EQ(s.values(), (std::vector<double>{1.0, 4.0, 4.0, 9.5 / 4, 75.0, 8.0, 3.25, 2.0, 3.0, 50.0}));
}

TEST(FcfPlanesTest, FcdIsZeroWithoutFlowAndHundredWithFlowEverywhere) {
    // With every MASK at 1, a threshold of 100 leaves fcf 0 everywhere and -100 makes it 1 / 1 = 1
    // everywhere, so both percentages reach their ends.
    for (const double threshold : {100.0, -100.0}) {
        FcfPlanes p = planes3x2({1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
        computeFcf(p, false, threshold);
        FcfStatisticsParameters par;
        par.region = CRect(0, 0, 3, 2);
        par.threshold = threshold;
        const FcfStatistics s = fcfStatistics(p, par);
        EXPECT_DOUBLE_EQ(s.fcdPercent, threshold > 0 ? 0.0 : 100.0);
        EXPECT_DOUBLE_EQ(s.rmsAreaPercent, threshold > 0 ? 0.0 : 100.0);
    }
}

TEST(FcfPlanesTest, AConcOfZeroLeavesTheMeansFinite) {
    // CONC 0 where MASK reaches the threshold: FLUX / 0 is infinite, and 0 / 0 is no number.
    FcfPlanes p = planes3x2({2, 4, 0, 8, 3, 3}, {1, 2, 0, 0, 1, 1}, {5, 5, 5, 5, 5, 5});
    // Element 3 is 8 / 0 and element 2 is 0 / 0.
    computeFcf(p, false, 1.0);
    EXPECT_TRUE(std::isinf(p.fcf[3]));
    EXPECT_TRUE(std::isnan(p.fcf[2]));
    FcfStatisticsParameters par;
    par.region = CRect(0, 0, 3, 2);
    par.threshold = 1.0;
    const FcfStatistics s = fcfStatistics(p, par);
    // meanFcf skips both the infinite and the undefined element and divides by the four finite
    // ones, 2, 2, 3 and 3.
    EXPECT_DOUBLE_EQ(s.meanFcf, (2 + 2 + 3 + 3) / 4.0);
    // The infinite element flows; the one that is no number does not.
    EXPECT_DOUBLE_EQ(s.fcdPercent, 100.0 * 5 / 6);
    for (double v : s.values())
        EXPECT_TRUE(std::isfinite(v)) << v;
    // planeMaximum skips the infinite element too, so the result is 3 rather than infinity.
    EXPECT_DOUBLE_EQ(planeMaximum(p.fcf, 3, par.region), 3.0);
}

TEST(FcfPlanesTest, EmptyOrOutsideRegionsHaveNoElements) {
    FcfPlanes p = planes3x2({1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
    computeFcf(p, false, 0.0);
    // The test expects zeros for an empty region, a zero-width one and regions reaching past any
    // edge, so a region partly outside is not clipped to the planes.
    for (const CRect r :
         {CRect(), CRect(2, 1, 2, 2), CRect(0, 0, 4, 2), CRect(-1, 0, 2, 2), CRect(0, 1, 3, 3)}) {
        FcfStatisticsParameters par;
        par.region = r;
        const FcfStatistics s = fcfStatistics(p, par);
        EXPECT_EQ(s.meanFcf, 0.0);
        EXPECT_EQ(s.fcdPercent, 0.0);
        EXPECT_EQ(planeMaximum(p.flux, 3, r), 0.0);
    }
}

TEST(FcfPlanesTest, AutoGainScalesTheMaximumTo255OrKeepsTheGain) {
    struct Case {
        double maximum, keep, gain;
    };
    const Case cases[] = {
        {5.1, 64.0, 50.0}, {255.0, 3.0, 1.0}, {0.0, 64.0, 64.0}, {-2.0, 7.0, 7.0}, {1e-320, 9.0, 9.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(autoGainFor(c.maximum, c.keep), c.gain) << c.maximum;
    std::vector<double> plane = {1, -4, 7, kInf, 2, 3};
    EXPECT_DOUBLE_EQ(planeMaximum(plane, 3, CRect(0, 0, 3, 2)), 7.0);
    // With top 1 the region is only the second row, infinity, 2 and 3, so the infinity is skipped
    // and 3 remains.
    EXPECT_DOUBLE_EQ(planeMaximum(plane, 3, CRect(0, 1, 3, 2)), 3.0);
    // The maximum starts at 0, so an all-negative region reports 0, not -1.
    EXPECT_DOUBLE_EQ(planeMaximum(std::vector<double>{-1, -2, -3, -4, -5, -6}, 3, CRect(0, 0, 3, 2)), 0.0);
}

TEST(FcfPlanesTest, AutoThresholdLiesAsFarAboveTheModeAsTheDarkLevelBelow) {
    // Both expectations fit (2 × first − second) / third: (80 − 10) / 10 = 7 and (200 − 100) / 2 =
    // 50.
    EXPECT_DOUBLE_EQ(autoThresholdFrom(40, 10, 10.0), 7.0);
    EXPECT_DOUBLE_EQ(autoThresholdFrom(100, 100, 2.0), 50.0);
}

TEST(FcfPlanesTest, RawPlanesRoundTripAndShortFilesLeaveZeros) {
    TempDir dir;
    FcfPlanes p = planes3x2({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4, -5, -6});
    // rawPlanesPath maps the .zzfcf name to its .zzrawfcf sibling in the same folder.
    const std::string path = rawPlanesPath(dir.file("a.zzfcf"));
    EXPECT_EQ(path, dir.file("a.zzrawfcf"));
    {
        FileReplacement f(path);
        ASSERT_TRUE(f.create());
        ASSERT_TRUE(writeRawPlanes(f, p));
        ASSERT_TRUE(f.commit());
    }
    const std::string bytes = dir.read("a.zzrawfcf").value_or("");
    // The file holds flux, conc and mask in that order, each 6 doubles of 8 bytes, so 144 bytes
    // with MASK starting at byte 96.
    ASSERT_EQ(bytes.size(), 3u * 6 * 8);
    double first = 0, mask0 = 0;
    // Comparing through memcpy expects the file to store doubles in this machine's native layout.
    std::memcpy(&first, bytes.data(), 8);
    std::memcpy(&mask0, bytes.data() + 96, 8);
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(mask0, -1.0);

    FcfPlanes back;
    ASSERT_TRUE(back.allocate(3, 2));
    ASSERT_TRUE(readRawPlanes(path, back, false));
    EXPECT_EQ(back.flux, p.flux);
    EXPECT_EQ(back.conc, p.conc);
    EXPECT_EQ(back.mask, p.mask);

    // Where MASK is optional it is read when the file holds it, and a file of the first
    // version, which ends after CONC, leaves it zero.
    FcfPlanes optional;
    ASSERT_TRUE(optional.allocate(3, 2));
    ASSERT_TRUE(readRawPlanes(path, optional, true));
    EXPECT_EQ(optional.mask, p.mask);
    // 96 bytes is exactly FLUX and CONC, the length of a file of the first version.
    dir.write("old.zzrawfcf", bytes.substr(0, 96));
    FcfPlanes old;
    ASSERT_TRUE(old.allocate(3, 2));
    // The preset 9 shows that reading a file without MASK clears it to zero rather than leaving
    // old values.
    old.mask[0] = 9;
    LogCapture log;
    ASSERT_TRUE(readRawPlanes(dir.file("old.zzrawfcf"), old, true));
    EXPECT_EQ(old.conc, p.conc);
    EXPECT_EQ(old.mask, std::vector<double>(6, 0.0));
    EXPECT_FALSE(log.contains("shorter")); // that file is whole
    // One cut inside MASK is not.
    dir.write("cut.zzrawfcf", bytes.substr(0, 96 + 20));
    ASSERT_TRUE(readRawPlanes(dir.file("cut.zzrawfcf"), old, true));
    EXPECT_EQ(old.mask, std::vector<double>(6, 0.0));
    EXPECT_TRUE(log.contains("shorter than 3x2 planes"));

    // A file cut inside CONC: FLUX whole, CONC and MASK zero.
    dir.write("short.zzrawfcf", bytes.substr(0, 48 + 20));
    FcfPlanes cut;
    ASSERT_TRUE(cut.allocate(3, 2));
    ASSERT_TRUE(readRawPlanes(dir.file("short.zzrawfcf"), cut, false));
    EXPECT_EQ(cut.flux, p.flux);
    EXPECT_EQ(cut.conc, std::vector<double>(6, 0.0));
    EXPECT_EQ(cut.mask, std::vector<double>(6, 0.0));

    FcfPlanes none;
    ASSERT_TRUE(none.allocate(3, 2));
    none.flux[0] = 9;
    // A missing file fails and leaves the planes untouched, which the preset 9 shows.
    EXPECT_FALSE(readRawPlanes(dir.file("missing.zzrawfcf"), none, false));
    EXPECT_EQ(none.flux[0], 9.0);
}

TEST(FcfPlanesTest, BlockSizeIsAPositiveWholeNumberOrMinusOne) {
    struct Case {
        const char* text;
        std::optional<int32_t> n;
    };
    // Surrounding spaces are accepted, but zero, negatives other than -1, "-0", fractions,
    // trailing text and values beyond int32_t are rejected.
    const Case cases[] = {{"16", 16},
                          {" 4 ", 4},
                          {"-1", -1},
                          {"1", 1},
                          {"0", std::nullopt},
                          {"-2", std::nullopt},
                          {"", std::nullopt},
                          {"abc", std::nullopt},
                          {"16x", std::nullopt},
                          {"2.5", std::nullopt},
                          {"99999999999", std::nullopt},
                          {"-0", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseFlowBlockSize(c.text), c.n) << "\"" << c.text << "\"";
}

TEST(FcfPlanesTest, BlockPlans) {
    struct Case {
        int32_t selFirst, selLast, frames, n;
        int32_t first, last, blockN, blocks;
        bool movie;
    };
    // A selFirst or selLast of -1 means the start or end of the movie, and blockCount is the range
    // divided by n rounded down: 100 / 16 = 6, 40 / 16 = 2, 100 / 8 = 12, so a partial last block
    // is not counted. An n of -1 makes the whole range one block, 100 or 30 − 20 = 10 frames long,
    // with no movie; zero frames still give length 1.
    const Case cases[] = {
        {-1, -1, 100, 16, 0, 100, 16, 6, true},   // blocks 0, 16, ..., 96; the movie has 6 frames
        {10, 50, 100, 16, 10, 50, 16, 2, true},   // the selection
        {-1, -1, 100, -1, 0, 100, 100, 1, false}, // one block, no movie
        {20, 30, 100, -1, 20, 30, 10, 1, false},
        {-1, 500, 100, 8, 0, 100, 8, 12, true}, // a last past the movie's end is its end
        {60, 40, 100, 8, 40, 40, 8, 0, true},   // a backwards range is empty
        {-1, -1, 0, -1, 0, 0, 1, 0, false},     // no frames: still a block length that advances
    };
    for (const Case& c : cases) {
        const FcfBlockPlan p = planFlowBlocks(c.selFirst, c.selLast, c.frames, c.n);
        EXPECT_EQ(p.first, c.first) << c.selFirst << " " << c.selLast << " " << c.n;
        EXPECT_EQ(p.last, c.last) << c.selFirst << " " << c.selLast << " " << c.n;
        EXPECT_EQ(p.n, c.blockN) << c.selFirst << " " << c.selLast << " " << c.n;
        EXPECT_EQ(p.blockCount, c.blocks) << c.selFirst << " " << c.selLast << " " << c.n;
        EXPECT_EQ(p.makeMovie, c.movie) << c.selFirst << " " << c.selLast << " " << c.n;
    }
}

} // namespace
