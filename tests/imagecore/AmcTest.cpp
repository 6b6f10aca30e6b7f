// Movement-correction matchers against direct forms of their definitions, and the
// settings of the correction state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>

#include "AmcTestSupport.h"
#include "imagecore/Amc.h"
#include "imagecore/RandomPointTable.h"
#include "platform/profile/ProfileIni.h"
#include "support/ScopedProfile.h"
#include "support/SettingsTestSupport.h"

namespace {

// ---- direct forms

double directSsd(const CZZimage& base, const CZZimage& image, CRect r, int x, int y, int* count) {
    *count = 0;
    // An empty region, or one that leaves the image once shifted by (x, y) or leaves the base,
    // scores 0 over 0 pixels, so the fast form must also report a count of 0 then.
    if (r.IsRectEmpty() || r.left - x < 0 || r.right - x > image.width() || r.top - y < 0 ||
        r.bottom - y > image.height() || r.left < 0 || r.top < 0 || r.right > base.width() ||
        r.bottom > base.height())
        return 0.0;
    double sum = 0.0;
    for (int row = r.top; row < r.bottom; ++row)
        for (int col = r.left; col < r.right; ++col) {
            // Base pixel (col, row) is set against image pixel (col − x, row − y).
            const double d = double(base.row(row)[col]) - image.row(row - y)[col - x];
            sum += d * d;
        }
    *count = r.Width() * r.Height();
    return sum;
}

// The map is half a's width rounded down to even by half a's height rounded down to even; for a 22
// × 19 image that is 10 × 8, and the fixed block of b starts at (5, 4).
void directCorrelationMap(std::vector<uint8_t>& out, int* mw, int* mh, const CZZimage& a, const CZZimage& b) {
    *mw = (a.width() / 2) & ~1;
    *mh = a.height() / 4 * 2;
    const int bx = (a.width() / 2) / 2, by = a.height() / 4;
    out.assign(size_t(*mw) * *mh, 0);
    for (int y = 0; y < *mh; ++y)
        for (int x = 0; x < *mw; ++x) {
            double s = 0;
            for (int j = 0; j < *mh; ++j)
                for (int i = 0; i < *mw; ++i) {
                    const double d = double(a.row(y + j)[x + i]) - b.row(by + j)[bx + i];
                    s += d * d;
                }
            // Each entry is four times the rms difference of that window, capped at 255.
            out[size_t(y) * *mw + x] = uint8_t(std::min(int(4 * std::sqrt(s / (*mw * *mh))), 255));
        }
}

// The block match as defined, trying only displacements that keep the block inside.
CPoint directBlockmatch(const CZZimage& image, const CZZimage& base, double window, double range, int res,
                        int step, int method) {
    const int w = image.width(), h = image.height();
    // The block is the window fraction of the image, centred; the search reaches from −r up to r −
    // 1 in steps of res, since the loops stop before r.
    const int bw = int(w * window), bh = int(h * window), rx = int(w * range), ry = int(h * range);
    const int cx = (w - bw) / 2, cy = (h - bh) / 2;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    CPoint origin(base.originX(), base.originY());
    for (int dy = -ry; dy < ry; dy += res)
        for (int dx = -rx; dx < rx; dx += res) {
            // Displacements that would take the block out of the image are skipped; if none is
            // left, the base's own origin comes back.
            if (cx + dx < 0 || cx + dx + bw > w || cy + dy < 0 || cy + dy + bh > h) continue;
            uint64_t sum = 0;
            auto add = [&](int x, int y) {
                const int d = int(base.row(cy + y)[cx + x]) - image.row(cy + dy + y)[cx + dx + x];
                sum += uint64_t(d * d);
            };
            // Method 2 sums every pixel of each step-th row and of each step-th column, so pixels
            // where the two cross are counted twice.
            if (method == 2) {
                for (int y = 0; y < bh; y += step)
                    for (int x = 0; x < bw; ++x)
                        add(x, y);
                for (int x = 0; x < bw; x += step)
                    for (int y = 0; y < bh; ++y)
                        add(x, y);
            } else if (step == 1 || method == 1) {
                for (int y = 0; y < bh; y += step)
                    for (int x = 0; x < bw; x += step)
                        add(x, y);
            } else {
                // Any other method with a step over 1, method 3 included, reads the image's random
                // point table as offsets from the block's first row, so the samples may run on
                // into later rows.
                const CRandomPointTable* t = image.randomTable();
                for (size_t i = 0; i < t->points.size(); ++i) {
                    const int64_t o = t->offset(i);
                    const int d = int(base.row(cy)[cx + o]) - image.row(cy + dy)[cx + dx + o];
                    sum += uint64_t(d * d);
                }
            }
            // Only a strictly smaller sum replaces the best, so of equal sums the first in scan
            // order, dy before dx, wins.
            if (sum < best) {
                best = sum;
                // The origin is the base's origin minus the displacement found.
                origin = CPoint(base.originX() - dx, base.originY() - dy);
            }
        }
    return origin;
}

// One decimal, as in the correction's log lines ("4.0", "5.7").
std::ostringstream amcLog() {
    std::ostringstream log;
    log << std::fixed << std::setprecision(1);
    return log;
}

// A base and its three halvings, as a run keeps them.
void setBase(CAmcState& state, const CZZimage& frame) {
    state.base = std::make_unique<CZZimage>();
    state.base->copy(&frame);
    state.baseHalf = std::make_unique<CZZimage>();
    state.baseQuarter = std::make_unique<CZZimage>();
    state.baseEighth = std::make_unique<CZZimage>();
    // Each level is binned from the one before, so the three are 1/2, 1/4 and 1/8 of the base.
    state.baseHalf->binfrom(state.base.get());
    state.baseQuarter->binfrom(state.baseHalf.get());
    state.baseEighth->binfrom(state.baseQuarter.get());
}

constexpr int kAmcW = 160, kAmcH = 120;
const CRect kAmcCentre(40, 30, 120, 90); // the default region at ref 50 %

} // namespace

// ---------------------------------------------------------------------------
// Scores

TEST(AmcScores, SsdMatchesTheDirectSumOnRandomImagesAndRegions) {
    std::mt19937 rng(3);
    CZZimage base, image;
    amcNoise(base, 37, 29, 1);
    amcNoise(image, 41, 23, 2);
    // The regions may be inverted, partly outside or fully outside either image and the shifts
    // reach 12 pixels, so the empty and out-of-bounds cases are hit as well as the plain ones.
    for (int trial = 0; trial < 400; ++trial) {
        auto v = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
        const CRect r(v(-3, 30), v(-3, 25), v(-3, 45), v(-3, 35));
        const int x = v(-12, 12), y = v(-12, 12);
        int fast = -1, direct = -1;
        const double a = base.ssdROI(&image, r, x, y, &fast);
        const double b = directSsd(base, image, r, x, y, &direct);
        // Both sums are checked for exact equality, not within a tolerance, along with the pixel
        // counts.
        ASSERT_EQ(a, b) << trial;
        ASSERT_EQ(fast, direct) << trial;
    }
}

TEST(AmcScores, SsdOfLongRowsStaysExact) {
    // Rows long enough for the vector sums to be flushed, all at the largest difference.
    CZZimage base, image;
    fillGrey(base, 70000, 2, [](int, int) { return 255; });
    fillGrey(image, 70000, 2, [](int, int) { return 0; });
    int n = 0;
    // 2 × 70000 × 65025 is 9103500000, past 2^32, so any 32-bit sum would wrap and fail this.
    EXPECT_EQ(base.ssdROI(&image, CRect(0, 0, 70000, 2), 0, 0, &n), 2.0 * 70000 * 65025);
    EXPECT_EQ(n, 140000);
}

TEST(AmcScores, RegionScoreIsTheMeanOverRegionsInsideAndLogsEach) {
    CZZimage base, image;
    fillGrey(base, 8, 8, [](int, int) { return 10; });
    fillGrey(image, 8, 8, [](int x, int) { return x < 4 ? 12 : 13; });
    const CRect regions[] = {{0, 0, 2, 2}, {6, 0, 8, 1}, {20, 20, 22, 22}};
    auto log = amcLog();
    int32_t flags = 0;
    // At (-2, 0) region 0 reads image columns 2..3 (diff 2), region 1 columns 8.. is outside.
    const double s = base.regionscore(&image, 3, regions, -2, 0, &flags, &log);
    EXPECT_DOUBLE_EQ(s, 4.0);
    EXPECT_EQ(log.str(), "-2,0,[0],4.0,4.0\n");
    EXPECT_EQ(flags, 0);
    log.str("");
    // Region 0 differs by 2 (4 a pixel over 4 pixels) and region 1 by 3 (9 a pixel over 2 pixels),
    // so the score is 34 over 6 pixels, about 5.7: the mean per pixel, not per region.
    EXPECT_DOUBLE_EQ(base.regionscore(&image, 3, regions, 0, 0, &flags, &log), (4 * 4 + 2 * 9) / 6.0);
    EXPECT_EQ(log.str(), "0,0,[0],4.0,[1],9.0,5.7\n");
}

TEST(AmcScores, NoRegionInsideScoresTheLargestDifferenceWithFlag8) {
    CZZimage base, image;
    fillGrey(base, 8, 8, [](int, int) { return 0; });
    fillGrey(image, 8, 8, [](int, int) { return 0; });
    const CRect regions[] = {{0, 0, 4, 4}};
    auto log = amcLog();
    int32_t flags = 0;
    // At x = 1 the region reads image column −1, so no region fits; the score is 255 squared and
    // flag 8 is set.
    EXPECT_EQ(base.regionscore(&image, 1, regions, 1, 0, &flags, &log), 65025.0);
    EXPECT_EQ(flags, 8);
    EXPECT_EQ(log.str(), "1,0,no rects\n");
    flags = 0;
    // No regions at all, with no log, takes the same path.
    EXPECT_EQ(base.regionscore(&image, 0, nullptr, 0, 0, &flags, nullptr), 65025.0);
    EXPECT_EQ(flags, 8);
}

TEST(AmcScores, CorrelationMapMatchesTheDirectFormAndMayOverwriteItsInput) {
    CZZimage a, b;
    amcNoise(a, 22, 19, 4);
    amcNoise(b, 23, 20, 5);
    std::vector<uint8_t> expected;
    int mw = 0, mh = 0;
    directCorrelationMap(expected, &mw, &mh, a, b);
    ASSERT_EQ(mw, 10); // 11 made even
    ASSERT_EQ(mh, 8);  // 19 / 4 * 2
    CZZimage map;
    map.correlationmap(&a, &b);
    ASSERT_EQ(map.width(), mw);
    ASSERT_EQ(map.height(), mh);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            ASSERT_EQ(map.row(y)[x], expected[size_t(y) * mw + x]) << x << "," << y;
    // Writing the map into a, its own first input, must give the same values as a separate map.
    a.correlationmap(&a, &b);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            ASSERT_EQ(a.row(y)[x], expected[size_t(y) * mw + x]);
}

TEST(AmcScores, CorrelationMapRefusesASecondImageTooSmall) {
    CZZimage a, b, map;
    amcNoise(a, 40, 40, 1);
    amcNoise(b, 20, 40, 2);
    // b is 20 wide, but the block for a 40 × 40 image starts at column 10 and is 20 wide, so it
    // would reach column 29; no map is made.
    map.correlationmap(&a, &b);
    EXPECT_FALSE(map.hasPixels());
    map.correlationmap(&a, nullptr);
    CZZimage empty;
    map.correlationmap(&empty, &empty);
    EXPECT_FALSE(map.hasPixels());
}

// ---------------------------------------------------------------------------
// Descent and pyramid

TEST(AmcDescent, AnIdenticalFrameEndsAfterTheFirstRingAtZero) {
    // The texture is cut at no shift, so the frame is set against itself and every probe around
    // (0, 0) scores no better than 0.
    const AmcTexture texture(kAmcW, kAmcH, 0, 11);
    CZZimage frame;
    texture.cut(frame, kAmcW, kAmcH, 0, 0);
    int32_t x = 0, y = 0, flags = 0;
    auto log = amcLog();
    EXPECT_EQ(frame.descentsearch(&frame, 1, &kAmcCentre, &x, &y, &flags, &log), 0.0);
    EXPECT_EQ(CPoint(x, y), CPoint(0, 0));
    EXPECT_EQ(flags, 0);
    // The start and the eight probes, each its own line, then best, steps, x, y.
    const std::string text = log.str();
    // Nine newlines for nine lines; the closing line of best, steps, x and y has no newline of its
    // own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    EXPECT_EQ(text.substr(0, 14), "0,0,[0],0.0,0.");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "0.0,1,0,0");
    EXPECT_NE(text.find("\n1,1,[0],"), std::string::npos); // the first probe is (+1, +1)
}

TEST(AmcDescent, ARunawayDescentScoresTheLargestDifferenceWithFlag4) {
    // Every step left improves the score and nothing else does, so the descent walks
    // until it reaches width + height of the base (40 + 20) steps.
    CZZimage base, image;
    fillGrey(base, 40, 20, [](int, int) { return 0; });
    // Each move left reads image columns further right, where row 16 falls by one every two
    // columns, so no move scores worse; 300 columns keep the region inside through every move.
    fillGrey(image, 300, 20, [](int x, int y) { return (y == 16 ? 0 : 100) + std::max(0, 150 - x / 2); });
    const CRect region(16, 16, 24, 17);
    int32_t x = 0, y = 0, flags = 0;
    EXPECT_EQ(base.descentsearch(&image, 1, &region, &x, &y, &flags, nullptr), 65025.0);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x, -59); // steps counted from 1 after the first ring: 59 moves left
}

TEST(AmcDescent, AProbeWithNoRegionInsideStopsAtTheLastAcceptedOffset) {
    const AmcTexture texture(kAmcW, kAmcH, 0, 11);
    CZZimage frame;
    texture.cut(frame, kAmcW, kAmcH, 0, 0);
    const CRect edge(0, 0, 40, 40); // any probe to the right takes it out of the image
    int32_t x = 0, y = 0, flags = 0;
    // The score is still 0 and the offset stays (0, 0), but flag 8 shows a probe found no region
    // inside.
    EXPECT_EQ(frame.descentsearch(&frame, 1, &edge, &x, &y, &flags, nullptr), 0.0);
    EXPECT_EQ(CPoint(x, y), CPoint(0, 0));
    EXPECT_EQ(flags, 8);
}

TEST(AmcDescent, ShiftsOfWholeCoarsePixelsScoreZeroAtEveryLevel) {
    // Binning keeps a shift of 8 pixels whole at every level: started where the coarser
    // level ended, each descent stays there with score 0.
    const AmcTexture texture(kAmcW, kAmcH, 64, 11);
    CZZimage base, image;
    texture.cut(base, kAmcW, kAmcH, 0, 0);
    for (const CPoint shift : {CPoint(16, -8), CPoint(-24, 16), CPoint(8, 8)}) {
        texture.cut(image, kAmcW, kAmcH, shift.x, shift.y);
        CZZimage b[4], i[4];
        b[0].copy(&base);
        i[0].copy(&image);
        for (int level = 1; level < 4; ++level) {
            b[level].binfrom(&b[level - 1]);
            i[level].binfrom(&i[level - 1]);
        }
        // From the coarsest level down, each region is divided by 2^level and the descent starts
        // at shift / 2^level; every shift is a multiple of 8, so each division is exact.
        for (int level = 3; level >= 0; --level) {
            const int d = 1 << level;
            const CRect r(kAmcCentre.left / d, kAmcCentre.top / d, kAmcCentre.right / d,
                          kAmcCentre.bottom / d);
            int32_t x = shift.x / d, y = shift.y / d, flags = 0;
            EXPECT_EQ(b[level].descentsearch(&i[level], 1, &r, &x, &y, &flags, nullptr), 0.0) << level;
            EXPECT_EQ(CPoint(x, y), CPoint(shift.x / d, shift.y / d)) << level;
        }
    }
}

// The descent takes the first probe that does not score worse and never looks to the
// side it turned from, so it may stop one pixel beside the minimum; the pyramid promises
// the offset within a pixel and a score under the limit.
TEST(AmcPyramid, RecoversEveryShiftFromTheLastOffsetWithinAPixel) {
    const AmcTexture texture(kAmcW, kAmcH, 64, 21);
    CZZimage base, image;
    texture.cut(base, kAmcW, kAmcH, 0, 0);
    CAmcState state;
    setBase(state, base);
    // The image origin must come out as this base origin plus the offset found.
    state.base->setOrigin(7, -3);
    state.regions = {kAmcCentre};
    state.rmsLimit = 225.0;
    CPoint last(0, 0);
    int exact = 0;
    const CPoint shifts[] = {{3, -5}, {-11, 7},   {-14, 12}, {13, 9}, {1, 1},
                             {0, 0},  {-20, -19}, {6, 2},    {-4, -9}};
    for (const CPoint shift : shifts) {
        texture.cut(image, kAmcW, kAmcH, shift.x, shift.y);
        state.offsetX = last.x;
        state.offsetY = last.y;
        state.resultFlags = 0;
        // A match records nextFrame as the last good frame, which is checked below as 5.
        state.nextFrame = 5;
        auto log = amcLog();
        ASSERT_TRUE(image.matchpyramid(&state, &log)) << shift.x << "," << shift.y << "\n" << log.str();
        const CPoint found(state.offsetX, state.offsetY);
        EXPECT_LE(std::abs(found.x - shift.x), 1) << shift.x << "," << shift.y;
        EXPECT_LE(std::abs(found.y - shift.y), 1) << shift.x << "," << shift.y;
        exact += found == shift;
        EXPECT_EQ(CPoint(image.originX(), image.originY()), CPoint(7 + found.x, -3 + found.y));
        EXPECT_EQ(state.lastGoodFrame, 5);
        EXPECT_EQ(state.resultFlags & (AMC_FAILED | AMC_RUNAWAY), 0);
        // The log begins with the offset the search started from, the one found for the previous
        // shift.
        EXPECT_EQ(log.str().substr(0, log.str().find("bin3")),
                  "," + std::to_string(last.x) + "," + std::to_string(last.y));
        last = found;
    }
    EXPECT_GE(exact, 6);
}

TEST(AmcPyramid, ANoiseFrameFailsAndKeepsTheLastOffset) {
    const AmcTexture texture(kAmcW, kAmcH, 0, 21);
    CZZimage base, noise;
    texture.cut(base, kAmcW, kAmcH, 0, 0);
    amcNoise(noise, kAmcW, kAmcH, 9);
    CAmcState state;
    setBase(state, base);
    state.regions = {kAmcCentre};
    state.rmsLimit = 225.0;
    state.offsetX = 4;
    state.offsetY = -2;
    state.lastGoodFrame = 2;
    state.nextFrame = 3;
    auto log = amcLog();
    // The origin falls back to the last offset, flag 1 is set, lastGoodFrame stays 2, and the log
    // ends with the failure and its flags.
    EXPECT_FALSE(noise.matchpyramid(&state, &log));
    EXPECT_EQ(CPoint(noise.originX(), noise.originY()), CPoint(4, -2));
    EXPECT_EQ(state.resultFlags, 1);
    EXPECT_EQ(state.lastGoodFrame, 2);
    EXPECT_NE(log.str().find("FULL,"), std::string::npos); // the coarse descent failed first
    EXPECT_EQ(log.str().substr(log.str().size() - 10), "!success,1");
}

TEST(AmcPyramid, WithoutABaseNothingMatches) {
    CZZimage frame;
    amcNoise(frame, 32, 32, 1);
    CAmcState state;
    // Neither a state without a base nor a null state gives a match.
    EXPECT_FALSE(frame.matchpyramid(&state, nullptr));
    EXPECT_FALSE(frame.matchpyramid(nullptr, nullptr));
}

TEST(AmcSearch, TheScoreMapCoversTheOffsetsOfAnyRegionAndFindsTheShift) {
    const AmcTexture texture(kAmcW, kAmcH, 64, 31);
    CZZimage base, image;
    texture.cut(base, kAmcW, kAmcH, 0, 0);
    texture.cut(image, kAmcW, kAmcH, 24, -16);
    CAmcState state;
    setBase(state, base);
    state.regions = {kAmcCentre, CRect(16, 24, 48, 64)};
    CZZimage map;
    // 99 is no possible result, so the check shows matchtobase wrote both values.
    int32_t x = 99, y = 99;
    map.matchtobase(&state, &image, &x, &y);
    // The shift (24, −16) is (3, −2) at 1/8.
    EXPECT_EQ(CPoint(x, y), CPoint(3, -2));
    // Regions / 8: (5,3,15,11) and (2,3,6,8); the image at 1/8 is 20 x 15.
    EXPECT_EQ(CPoint(map.originX(), map.originY()), CPoint(6 - 20, 8 - 15));
    // With origin (−14, −7) the map is 19 wide and 10 high, and the entry at offset (3, −2) is 0:
    // the exact match.
    EXPECT_EQ(map.width(), 5 - (6 - 20));
    EXPECT_EQ(map.height(), 3 - (8 - 15));
    EXPECT_EQ(map.row(-2 - map.originY())[3 - map.originX()], 0);
}

// ---------------------------------------------------------------------------
// Block match

TEST(AmcBlockmatch, FindsAKnownShiftWithEveryMethod) {
    const AmcTexture texture(kAmcW, kAmcH, 32, 41);
    CZZimage base, image;
    texture.cut(base, kAmcW, kAmcH, 0, 0);
    texture.cut(image, kAmcW, kAmcH, 5, -3);
    // The image is cut 5 right and 3 up, so the origin wanted is the base origin (10, 20) plus (5,
    // −3): (15, 17).
    base.setOrigin(10, 20);
    for (int method : {0, 1, 2})
        for (int step : {1, 4}) {
            image.setOrigin(0, 0);
            image.blockmatch(&base, 0.5, 0.1, 1, step, method);
            // Random offsets run on past a row's end, where the two blocks wrap at different
            // samples: close, not always exact.
            const int tolerance = method == 0 && step > 1 ? 1 : 0;
            EXPECT_LE(std::abs(image.originX() - 15), tolerance) << method << " " << step;
            EXPECT_LE(std::abs(image.originY() - 17), tolerance) << method << " " << step;
        }
}

TEST(AmcBlockmatch, MatchesTheDirectFormOnRandomImages) {
    struct Case {
        int w, h;
        double window, range;
        int res, step, method;
    };
    // Odd sizes pad the rows; windows and ranges that reach past the image are cut to it.
    const Case cases[] = {
        {61, 47, 0.5, 0.1, 1, 1, 1},
        {61, 47, 0.5, 0.2, 1, 3, 1},
        {61, 47, 0.5, 0.2, 2, 3, 2},
        {64, 48, 0.4, 0.25, 3, 5, 0},
        {64, 48, 0.9, 0.3, 1, 2, 0},
        {53, 41, 0.95, 0.4, 1, 4, 1},
        {53, 41, 0.7, 0.4, 2, 1, 2},
        {37, 83, 0.6, 0.3, 1, 7, 3},
        {130, 20, 0.5, 0.45, 1, 2, 1},
        // Rows of more displacements than the widest vector step, with a remainder.
        {211, 40, 0.4, 0.45, 1, 3, 2},
        {256, 30, 0.3, 0.4, 1, 5, 0},
        {300, 24, 0.5, 0.49, 1, 9, 1},
    };
    for (const Case& c : cases) {
        CZZimage base, image, smooth;
        amcNoise(base, c.w, c.h, 7);
        const AmcTexture texture(c.w, c.h, 16, 8);
        texture.cut(smooth, c.w, c.h, 2, 1);
        // Noise first, a frame of seed 8 against a base of seed 7, then the smooth frame against a
        // copy of itself.
        for (CZZimage* frame : {static_cast<CZZimage*>(nullptr), &smooth}) {
            if (frame == nullptr) {
                amcNoise(image, c.w, c.h, 8);
                frame = &image;
            }
            CZZimage& b = frame == &smooth ? smooth : base;
            CZZimage other;
            other.copy(frame);
            other.blockmatch(&b, c.window, c.range, c.res, c.step, c.method);
            const CPoint expected = directBlockmatch(other, b, c.window, c.range, c.res, c.step, c.method);
            EXPECT_EQ(CPoint(other.originX(), other.originY()), expected)
                << c.w << "x" << c.h << " " << c.window << " " << c.range << " " << c.res << " " << c.step
                << " " << c.method;
        }
    }
}

TEST(AmcBlockmatch, ImpossibleBlocksLeaveTheBaseOriginAndReadNothingOutside) {
    CZZimage base, image, empty;
    amcNoise(base, 12, 10, 1);
    amcNoise(image, 12, 10, 2);
    base.setOrigin(3, 4);
    struct Case {
        const CZZimage* base;
        CZZimage* image;
        double window, range;
        int res, step;
    };
    CZZimage small;
    amcNoise(small, 4, 4, 3);
    for (const Case& c : {Case{&base, &image, 1.0, 0.0, 1, 1},  // no displacement tried
                          Case{&base, &image, 0.0, 0.1, 1, 1},  // no block
                          Case{&base, &image, 2.0, 5.0, 0, 0},  // past the image, no step
                          Case{&small, &image, 0.5, 0.1, 1, 1}, // block outside the base
                          Case{&base, &empty, 0.5, 0.1, 1, 1}, Case{&empty, &image, 0.5, 0.1, 1, 1},
                          Case{&base, &image, std::nan(""), 0.1, 1, 1}}) {
        // The origin starts at (−1, −1), so finding the base's origin shows blockmatch wrote it.
        c.image->setOrigin(-1, -1);
        c.image->blockmatch(c.base, c.window, c.range, c.res, c.step, 0);
        EXPECT_EQ(CPoint(c.image->originX(), c.image->originY()),
                  CPoint(c.base->originX(), c.base->originY()));
    }
}

TEST(AmcBlockmatch, DenseSamplingOfLargeDifferencesStillImproves) {
    // 512 x 512 samples at difference 255 sum past 2^28 and past 2^32: the best must
    // still be found.
    CZZimage base, image;
    fillGrey(base, 1024, 1024, [](int x, int) { return x % 2 ? 255 : 0; });
    fillGrey(image, 1024, 1024, [](int x, int) { return (x + 1) % 2 ? 255 : 0; });
    // The range 0.002 × 1024 gives 2, so displacements −2 to 1 are tried; the image is the base
    // moved one column, so −1 and +1 both score 0, and −1, found first, gives origin 0 − (−1) = 1.
    image.blockmatch(&base, 0.5, 0.002, 1, 1, 1);
    EXPECT_EQ(image.originX(), 1);
}

// ---------------------------------------------------------------------------
// Settings

class AmcSettings : public ::testing::Test {
protected:
    // Settings are written to and read from this profile, whose text() gives what was saved.
    ScopedProfile m_profile;
};

TEST_F(AmcSettings, DefaultsComeFromAnEmptyFile) {
    CAmcState state;
    changeEveryValue(CAmcState::settingsTable(), state); // so that loading must set every value
    state.loadSettings();
    EXPECT_EQ(state.window, 50.0);
    EXPECT_EQ(state.range, 10.0);
    EXPECT_EQ(state.limit, 50.0);
    EXPECT_EQ(state.amclimit2, 50.0);
    EXPECT_EQ(state.resolution, 1);
    EXPECT_EQ(state.step, 8);
    EXPECT_EQ(state.method, 1);
    EXPECT_EQ(state.lowpass, 5);
    EXPECT_EQ(state.regionMode, 0);
    EXPECT_EQ(state.threshold, 15.0);
    EXPECT_EQ(state.factor, 0.5);
    EXPECT_EQ(state.basemethod, 0);
    EXPECT_EQ(state.ref, 50.0);
    EXPECT_EQ(state.restart, 1);
    EXPECT_EQ(state.autothreshold, 1);
    EXPECT_EQ(state.showProgress, 1);
    EXPECT_EQ(state.startFrame, -1);
    EXPECT_EQ(state.ready, 0);
    // Every row of the table must be back at its default, not only the fields listed above.
    for (const auto& e : CAmcState::settingsTable())
        EXPECT_TRUE(holdsDefault(e, state)) << e.key;
}

// The round trip of every row is the settings registry's test.
TEST_F(AmcSettings, SaveWritesEveryKeyButFactorAndTheLimitReadsBackWhole) {
    CAmcState state;
    state.window = 33.5;
    state.limit = 37.6;
    // regionMode is saved under the key newRgnOld.
    state.regionMode = 2;
    state.factor = 0.9;
    state.basemethod = 1;
    state.autothreshold = 0;
    state.saveSettings();
    const std::string text = m_profile.text();
    // Each key is looked for with a newline before it and "=" after it, so "limit" does not match
    // inside "amclimit2".
    for (const char* key :
         {"window", "range", "limit", "amclimit2", "resolution", "step", "method", "lowpass", "newRgnOld",
          "threshold", "basemethod", "ref", "restart", "autothreshold", "showProgress"})
        EXPECT_NE(text.find("\n" + std::string(key) + "="), std::string::npos) << key; // whole keys
    EXPECT_EQ(text.find("factor"), std::string::npos);
    EXPECT_NE(text.find("limit=37.600000"), std::string::npos);
    // In this order: new keys go to the file in the order they are written.
    EXPECT_EQ(text, "[movement]\nwindow=33.500000\nrange=10.000000\nlimit=37.600000\namclimit2=50.000000\n"
                    "resolution=1\nstep=8\nmethod=1\nlowpass=5\nnewRgnOld=2\nthreshold=15.000000\n"
                    "basemethod=1\nref=50.000000\nrestart=1\nautothreshold=0\nshowProgress=1\n");
    CAmcState loaded;
    loaded.loadSettings();
    EXPECT_EQ(loaded.window, 33.5);
    // limit was saved as 37.600000 but reads back as 37.0, a whole number, while factor, never
    // saved, comes back as its default 0.5.
    EXPECT_EQ(loaded.limit, 37.0);
    EXPECT_EQ(loaded.factor, 0.5);
}

TEST(AmcState, ReleaseFreesEverythingAndOffsetsMoveBothCorners) {
    CAmcState state;
    state.base = std::make_unique<CZZimage>(8, 8, -1, 0, ZZ_GREY);
    state.spare = std::make_unique<CZZimage>();
    state.baseEighth = std::make_unique<CZZimage>();
    state.regions = {CRect(1, 2, 3, 4), CRect(-1, 0, 5, 5)};
    state.regionFrames = {3, 4};
    // Both corners move by (10, −2): (1, 2, 3, 4) becomes (11, 0, 13, 2).
    state.offsetRegions(10, -2);
    EXPECT_EQ(state.regions[0], CRect(11, 0, 13, 2));
    EXPECT_EQ(state.regions[1], CRect(9, -2, 15, 3));
    state.ready = 1;
    state.release();
    // release drops the images, the regions and their frames, and sets ready back to 0.
    EXPECT_FALSE(state.base || state.spare || state.baseEighth);
    EXPECT_EQ(state.regionCount(), 0);
    EXPECT_TRUE(state.regionFrames.empty());
    EXPECT_EQ(state.ready, 0);
}
