// Means, temporal statistics, spectra and the frame-rewriting passes of movies, against
// plain references written from their definitions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "platform/framework/ProgressWindow.h"
#include "signal/Fft.h"
#include "support/ImageTestSupport.h"
#include "support/ScriptedUi.h"

namespace {

using Pixels = std::function<int(int k, int x, int y)>;

// A movie of n grey frames, frame k's pixel (x, y) = pixels(k, x, y): in memory when
// path is empty, else a movie file opened from path.
void makeMovie(CZZMovie& movie, const std::string& path, int n, int width, int height, const Pixels& pixels) {
    // An empty path records into memory; any other path makes a movie file.
    ASSERT_TRUE(movie.Record(n, path.c_str(), 0, 0, 0, width, height, nullptr, false));
    CZZimage frame;
    for (int k = 0; k < n; ++k) {
        fillGrey(frame, width, height, [&](int x, int y) { return pixels(k, x, y); });
        frame.setFieldNumber(2 * k);
        movie.appendFrame(&frame, 0, true);
    }
    movie.stopRecording();
    // Also checks that every frame appended was kept.
    ASSERT_EQ(movie.frameCount(), n);
}

// Offset pair i is applied to frame i alone (range i to i + 1); frames beyond the list keep their
// offsets.
void setOffsets(CZZMovie& movie, const std::vector<std::pair<int, int>>& offsets) {
    for (size_t i = 0; i < offsets.size(); ++i)
        movie.setOffsets(offsets[i].first, offsets[i].second, int(i), int(i) + 1);
}

std::vector<std::vector<uint8_t>> framePixels(CZZMovie& movie, int i) {
    // setCurrentFrame returns the image of the frame it selects.
    return rowsOf(*movie.setCurrentFrame(i));
}

// Rows indexed [y][x], the same layout rowsOf returns, with each value cut to a byte.
std::vector<std::vector<uint8_t>> expectedRows(int width, int height, const std::function<int(int, int)>& f) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height),
                                           std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[size_t(y)][size_t(x)] = uint8_t(f(x, y));
    return rows;
}

int randomPixel(uint32_t seed, int k, int x, int y) {
    // A fresh generator per call, seeded from seed, frame and position, so a pixel's value does
    // not depend on the order of calls.
    std::mt19937 rng(seed * 1000003u + uint32_t(k) * 7919u + uint32_t(y) * 131u + uint32_t(x));
    return int(rng() & 255);
}

// Frames placed at their offsets on a canvas, summed in doubles: the plain definition.
struct Reference {
    // A canvas W x H whose top-left corner is at (minX, minY), with a running sum and count per
    // canvas pixel.
    int width, height, minX, minY;
    std::vector<double> sum, count;
    Reference(int w, int h, int mx, int my)
        : width(w), height(h), minX(mx), minY(my), sum(size_t(w * h)), count(size_t(w * h)) {}
    // Calls fn with the canvas index of each frame pixel: with an offset of (5, -2), minX 3, minY
    // -2 and width 6, frame pixel (0, 0) maps to 0 * 6 + 2 = 2.
    template <class Fn> void place(int ox, int oy, int fw, int fh, Fn fn) {
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                fn(size_t((oy - minY + y) * width + ox - minX + x), x, y);
    }
};

class MovieProcessTest : public ::testing::Test {
protected:
    // The log, the scripted UI and the temporary folder are shared by every test in this file.
    LogCapture log;
    ScriptedUi script;
    ScopedUi scoped{script};
    TempDir dir;
};

} // namespace

// ---------------------------------------------------------------------------
// Means

TEST_F(MovieProcessTest, AverageWidensTheCanvasByTheOffsets) {
    CZZMovie movie;
    makeMovie(movie, "", 2, 8, 4, [](int, int x, int y) { return 10 * x + y; });
    // Frame 1 sits four columns to the right, so the canvas is 8 + 4 = 12 wide.
    setOffsets(movie, {{0, 0}, {4, 0}});
    movie.goToFrame(1);
    CZZimage out;
    movie.average(&out, 0, -1);
    ASSERT_EQ(out.width(), 12);
    ASSERT_EQ(out.height(), 4);
    EXPECT_EQ(out.originX(), 0);
    EXPECT_EQ(out.frameoriginy(), 0);
    EXPECT_EQ(rowsOf(out), expectedRows(12, 4, [](int x, int y) {
                  if (x < 4) return 10 * x + y;        // frame 0 alone
                  if (x >= 8) return 10 * (x - 4) + y; // frame 1 alone
                  // Columns 4 to 7 average both frames with integer division: at x = 4, y = 0 that
                  // is (40 + 0) / 2 = 20.
                  return (10 * x + y + 10 * (x - 4) + y) / 2;
              }));
    // Averaging leaves the current frame where it was.
    EXPECT_EQ(movie.currentFrame(), 1);
}

TEST_F(MovieProcessTest, AverageCanvasCornerIsTheSmallestOffset) {
    CZZMovie movie;
    makeMovie(movie, "", 3, 4, 3, [](int k, int, int) { return 30 * (k + 1); });
    // x runs from 3 to 5 and y from -2 to 1, so the canvas is 4 + 2 by 3 + 3.
    setOffsets(movie, {{5, -2}, {3, 1}, {4, 0}});
    CZZimage out;
    movie.average(&out, 0, -1);
    ASSERT_EQ(out.width(), 6);
    ASSERT_EQ(out.height(), 6);
    // The canvas corner is the smallest offset on each axis, (3, -2).
    EXPECT_EQ(out.originX(), 3);
    EXPECT_EQ(out.frameoriginy(), -2);
    Reference ref(6, 6, 3, -2);
    const std::pair<int, int> offs[] = {{5, -2}, {3, 1}, {4, 0}};
    for (int k = 0; k < 3; ++k)
        ref.place(offs[k].first, offs[k].second, 4, 3, [&](size_t q, int, int) {
            ref.sum[q] += 30 * (k + 1);
            ref.count[q] += 1;
        });
    EXPECT_EQ(rowsOf(out), expectedRows(6, 6, [&](int x, int y) {
                  const size_t q = size_t(y * 6 + x);
                  // Pixels no frame covers are 0; the others are the truncated mean of the frames
                  // over them.
                  return ref.count[q] ? int(ref.sum[q]) / int(ref.count[q]) : 0;
              }));
}

// The gradient measure over the centred half of a frame, as the focus controller takes it.
class CentreGradientFocus : public IFocusMeasure {
public:
    double measureFocus(const CZZimage* image) override {
        const int w = image->width(), h = image->frameheight();
        // For an 8 x 8 frame this is the rectangle from (2, 2) to (6, 6).
        return image->gradientfocus(w / 4, h / 4, w / 4 + w / 2, h / 4 + h / 2);
    }
};

TEST_F(MovieProcessTest, AverageInFocusWithoutOffsetsHasNoTile) {
    CZZMovie movie;
    makeMovie(movie, "", 3, 8, 8, [](int k, int x, int y) { return randomPixel(1, k, x, y); });
    CentreGradientFocus control;
    CZZimage out;
    // With every frame at (0, 0) the canvas is a single frame, so the tile walk below (tx < W -
    // fw) finds no tile and the output stays 0.
    movie.averageInFocus(&out, &control, false, 0, -1);
    ASSERT_EQ(out.width(), 8);
    EXPECT_EQ(rowsOf(out), expectedRows(8, 8, [](int, int) { return 0; }));
}

TEST_F(MovieProcessTest, AverageInFocusTakesTheSharpestFramePerTile) {
    // Frames of differing sharpness at random offsets; the reference walks the tiles as
    // defined and asks every frame of the range for each tile.
    const int n = 24, fw = 8, fh = 8;
    // A fixed seed, with offsets from 0 to 12 on each axis.
    std::mt19937 rng(9);
    std::vector<std::pair<int, int>> offs;
    for (int k = 0; k < n; ++k)
        offs.push_back({int(rng() % 13), int(rng() % 13)});
    // The spread 1 + 7 * (k % 5) sets each frame's sharpness; when k % 5 is 0 the frame is flat
    // 100 and its focus is 0.
    auto pixel = [](int k, int x, int y) { return 100 + (randomPixel(2, k, x, y) % (1 + 7 * (k % 5))); };
    CZZMovie movie;
    makeMovie(movie, "", n, fw, fh, pixel);
    setOffsets(movie, offs);
    CentreGradientFocus control;
    CZZimage out;
    movie.averageInFocus(&out, &control, false, 0, -1);

    int minX = offs[0].first, minY = offs[0].second, maxX = minX, maxY = minY;
    for (auto [x, y] : offs) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int W = fw + maxX - minX, H = fh + maxY - minY;
    std::vector<double> focus;
    for (int k = 0; k < n; ++k) {
        CZZimage f;
        fillGrey(f, fw, fh, [&](int x, int y) { return pixel(k, x, y); });
        // The same rectangle CentreGradientFocus uses on an 8 x 8 frame.
        focus.push_back(f.gradientfocus(2, 2, 6, 6));
    }
    Reference ref(W, H, minX, minY);
    int tilesUsed = 0;
    // Tiles step by half a frame, 4 pixels, across the canvas, stopping a frame's width short of
    // the far edge.
    for (int ty = minY; ty < H - fh; ty += fh / 2)
        for (int tx = minX; tx < W - fw; tx += fw / 2) {
            int best = -1;
            for (int k = 0; k < n; ++k) {
                const auto [ox, oy] = offs[size_t(k)];
                // A frame counts for a tile only when its offset lies strictly inside the tile's
                // first half-frame square and its focus is above 0; on equal focus the earlier
                // frame stays.
                if (tx < ox && ox < tx + fw / 2 && ty < oy && oy < ty + fh / 2 && focus[size_t(k)] > 0.0 &&
                    (best < 0 || focus[size_t(k)] > focus[size_t(best)]))
                    best = k;
            }
            // A tile with no qualifying frame adds nothing.
            if (best < 0) continue;
            ++tilesUsed;
            ref.place(offs[size_t(best)].first, offs[size_t(best)].second, fw, fh,
                      [&](size_t q, int x, int y) {
                          ref.sum[q] += pixel(best, x, y);
                          ref.count[q] += 1;
                      });
        }
    // More than one tile used, so the comparison covers more than a single choice.
    ASSERT_GT(tilesUsed, 1);
    ASSERT_EQ(out.width(), W);
    EXPECT_EQ(rowsOf(out), expectedRows(W, H, [&](int x, int y) {
                  const size_t q = size_t(y * W + x);
                  return ref.count[q] ? int(ref.sum[q]) / int(ref.count[q]) : 0;
              }));
}

// ---------------------------------------------------------------------------
// Temporal statistics

// Frames 2 to 6 of nine; the frames outside the range are 255, so taking one of them in
// shows. Each pixel follows one of these series, its deviation over five frames (divided
// by n, cut to an integer) worked out by hand.
TEST_F(MovieProcessTest, RmsIsTheTemporalDeviationAndEndsOnFrameZero) {
    struct Series {
        int frames[5];
        int deviation;
    };
    static const Series series[4] = {
        // mean 2; 100 / 5 - 2^2 = 16 -> 4
        {{0, 0, 0, 0, 10}, 4},
        // mean 102; (3 * 102^2 + 2 * 153^2) / 5 = 78030 / 5 = 15606 -> 124.9 -> 124 (n - 1: 139)
        {{0, 255, 0, 255, 0}, 124},
        // mean 30; 2 * (20^2 + 10^2) / 5 = 200 -> 14.1 -> 14 (n - 1: 15)
        {{10, 20, 30, 40, 50}, 14},
        {{7, 7, 7, 7, 7}, 0},
    };
    CZZMovie movie;
    makeMovie(movie, "", 9, 8, 3,
              [](int k, int x, int y) { return k < 2 || k > 6 ? 255 : series[(x + y) % 4].frames[k - 2]; });
    // Only frame 0 gets an offset, (5, 5).
    setOffsets(movie, {{5, 5}}); // offsets play no part
    movie.goToFrame(4);
    CZZimage out;
    fillGrey(out, 8, 3, [](int, int) { return 0; });
    // The range 2 to 7 takes frames 2 to 6.
    movie.rms(&out, 2, 7);
    EXPECT_EQ(movie.currentFrame(), 0);
    EXPECT_EQ(rowsOf(out), expectedRows(8, 3, [](int x, int y) { return series[(x + y) % 4].deviation; }));
}

TEST_F(MovieProcessTest, RmsOfManyBrightFramesDoesNotOverflow) {
    // 32-bit per-pixel sums of squares wrap after 33026 frames of 255.
    const int n = 70000;
    CZZMovie movie;
    makeMovie(movie, "", n, 4, 1, [](int k, int, int) { return k % 2 ? 0 : 255; });
    CZZimage out;
    fillGrey(out, 4, 1, [](int, int) { return 0; });
    movie.rms(&out, 0, -1);
    // Half 0 and half 255: the deviation is 127.5, truncated to 127.
    EXPECT_EQ(out.row(0)[0], 127);
    EXPECT_EQ(out.row(0)[3], 127);
}

namespace {

// Value and difference deviations by definition: the first frame of the range gives the
// previous values, later frames values and differences; m = frames - 1.
struct DiffReference {
    // prev holds the last value seen; s and s2 the sum and squares of values after the first
    // frame; d and d2 the same for differences; c the number of frames covering the pixel; minSum
    // the summed 3 x 3 neighbourhood minimum of squared differences.
    int W, H, minX, minY;
    std::vector<double> prev, s, s2, d, d2, c, minSum;
};

DiffReference diffReference(int fw, int fh, const std::vector<std::pair<int, int>>& offs, const Pixels& px,
                            int from, int to) {
    // The bounding box of the range's offsets, starting from frame from.
    int minX = offs[size_t(from)].first, minY = offs[size_t(from)].second, maxX = minX, maxY = minY;
    for (int k = from; k < to; ++k) {
        minX = std::min(minX, offs[size_t(k)].first), maxX = std::max(maxX, offs[size_t(k)].first);
        minY = std::min(minY, offs[size_t(k)].second), maxY = std::max(maxY, offs[size_t(k)].second);
    }
    DiffReference r{fw + maxX - minX, fh + maxY - minY, minX, minY, {}, {}, {}, {}, {}, {}, {}};
    const size_t n = size_t(r.W * r.H);
    for (auto* v : {&r.prev, &r.s, &r.s2, &r.d, &r.d2, &r.c, &r.minSum})
        v->assign(n, 0.0);
    for (int k = from; k < to; ++k) {
        std::vector<double> sq(size_t(fw * fh));
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const size_t q =
                    size_t((offs[size_t(k)].second - minY + y) * r.W + offs[size_t(k)].first - minX + x);
                const double v = px(k, x, y);
                // The range's first frame only primes prev and counts in c, so c - 1 values and
                // differences enter the sums.
                if (k == from) {
                    r.prev[q] = v;
                    r.c[q] += 1;
                    continue;
                }
                const double diff = v - r.prev[q];
                r.prev[q] = v;
                r.s[q] += v;
                r.s2[q] += v * v;
                r.d[q] += diff;
                r.d2[q] += diff * diff;
                r.c[q] += 1;
                // Squared differences are kept in frame coordinates, so the neighbourhood below
                // stays within the frame.
                sq[size_t(y * fw + x)] = diff * diff;
            }
        if (k == from) continue;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                // The 3 x 3 neighbourhood is clipped at the frame's edges; its smallest squared
                // difference is added at the pixel's canvas position.
                double m = 1e300;
                for (int yy = std::max(0, y - 1); yy <= std::min(fh - 1, y + 1); ++yy)
                    for (int xx = std::max(0, x - 1); xx <= std::min(fw - 1, x + 1); ++xx)
                        m = std::min(m, sq[size_t(yy * fw + xx)]);
                r.minSum[size_t((offs[size_t(k)].second - minY + y) * r.W + offs[size_t(k)].first - minX +
                                x)] += m;
            }
    }
    return r;
}

double sd(double squares, double sum, double m) {
    // Population variance from running sums, (sum of squares - sum^2 / m) / m; a result that is
    // not positive gives 0. Values 0 and 10 with m = 2 give (100 - 50) / 2 = 25, so the deviation
    // is 5.
    const double v = (squares - sum * sum / m) / m;
    return v > 0 ? std::sqrt(v) : 0.0;
}

} // namespace

TEST_F(MovieProcessTest, SpeedByRmsFollowsTheDefinition) {
    const int n = 7, fw = 8, fh = 4;
    const std::vector<std::pair<int, int>> offs(n, {0, 0});
    // Column 0 is constant: no speed there whatever the threshold.
    const Pixels px = [](int k, int x, int y) { return x == 0 ? 90 : randomPixel(4, k, x, y); };
    CZZMovie movie;
    makeMovie(movie, "", n, fw, fh, px);
    movie.goToFrame(3);
    CZZimage out;
    const double threshold = 40.0, gain = 150.0;
    // No progress window; range 0 to the end.
    movie.speedByRms(&out, threshold, gain, nullptr, 0, -1);
    EXPECT_EQ(movie.currentFrame(), 3);
    const DiffReference r = diffReference(fw, fh, offs, px, 0, n);
    EXPECT_EQ(rowsOf(out), expectedRows(fw, fh, [&](int x, int y) {
                  const size_t q = size_t(y * fw + x);
                  const double m = r.c[q] - 1;
                  const double v = sd(r.s2[q], r.s[q], m), d = sd(r.d2[q], r.d[q], m);
                  // A pixel whose value spread is not above the threshold gives 0; otherwise the
                  // result is difference spread times gain over value spread, capped at 255.
                  if (!(v > threshold)) return 0;
                  return int(std::min(255.0, d * gain / v));
              }));
    for (int y = 0; y < fh; ++y)
        EXPECT_EQ(out.row(y)[0], 0);
    // A negative threshold and gain: still 0 for the flat column, no wrapped bytes.
    movie.speedByRms(&out, -1.0, -5.0, nullptr, 0, -1);
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            EXPECT_EQ(out.row(y)[x], 0);
}

TEST_F(MovieProcessTest, SpeedByRmsOfChangeWithoutSpreadIsTheMost) {
    // Column 0 is flat (0/0: no speed); column 1 steps once and then stays, so its later
    // values have no spread but its differences do.
    CZZMovie movie;
    // Column 1 reads 0, 100, 100: its values after the first are 100 and 100 (spread 0), its
    // differences are 100 and 0 (spread 50).
    makeMovie(movie, "", 3, 4, 1, [](int k, int x, int) { return x == 1 && k > 0 ? 100 : 0; });
    CZZimage out;
    // A threshold of -1 lets the zero-spread pixels through, and the 50 / 0 ratio is capped at
    // 255.
    movie.speedByRms(&out, -1.0, 1.0, nullptr, 0, -1);
    EXPECT_EQ(out.row(0)[0], 0);
    EXPECT_EQ(out.row(0)[1], 255);
}

TEST_F(MovieProcessTest, SpeedByRmsReportsProgressAndStops) {
    const int n = 5, fw = 4, fh = 2;
    const Pixels px = [](int k, int x, int y) { return randomPixel(5, k, x, y); };
    CZZMovie movie;
    makeMovie(movie, "", n, fw, fh, px);
    // The first progress check goes through; the second asks the pass to stop.
    script.stopAfterChecks = 2; // one message goes through, the next one stops
    CProgressWindow progress;
    progress.Open("Speed");
    CZZimage out;
    movie.speedByRms(&out, 0.0, 100.0, &progress, 0, -1);
    ASSERT_EQ(script.progresses.size(), 1u);
    // The range's first frame gets no message; the first message is about image 1.
    EXPECT_EQ(script.progresses[0]->texts, (std::vector<std::string>{"processing image 1 of range 0 to 5"}));
    // Only frames 0 and 1 were taken.
    const DiffReference r = diffReference(fw, fh, std::vector<std::pair<int, int>>(n, {0, 0}), px, 0, 2);
    EXPECT_EQ(rowsOf(out), expectedRows(fw, fh, [&](int x, int y) {
                  const size_t q = size_t(y * fw + x);
                  // Only one value and one difference were summed, so m is 1.
                  const double v = sd(r.s2[q], r.s[q], 1), d = sd(r.d2[q], r.d[q], 1);
                  return v > 0.0 ? int(std::min(255.0, d * 100.0 / v)) : 0;
              }));
    progress.Close();

    script.stopAfterChecks.reset();
    CProgressWindow running;
    running.Open("Speed");
    // Range 1 to 4: messages for images 2 and 3, since frame 1 only primes, then the final stage.
    movie.speedByRms(&out, 0.0, 100.0, &running, 1, 4);
    ASSERT_EQ(script.progresses.size(), 2u);
    EXPECT_EQ(script.progresses[1]->texts,
              (std::vector<std::string>{"processing image 2 of range 1 to 4",
                                        "processing image 3 of range 1 to 4", "final calculation"}));
}

TEST_F(MovieProcessTest, DifferenceMapsFollowTheDefinition) {
    const int n = 6, fw = 8, fh = 5;
    // Frame 5 at (9, 9) lies outside the range 0 to 5 and must not widen the canvas.
    const std::vector<std::pair<int, int>> offs = {{0, 0}, {1, 0}, {0, 2}, {2, 1}, {1, 1}, {9, 9}};
    const Pixels px = [](int k, int x, int y) { return randomPixel(6, k, x, y); };
    CZZMovie movie;
    makeMovie(movie, "", n, fw, fh, px);
    setOffsets(movie, offs);
    movie.goToFrame(2);
    const DiffReference r = diffReference(fw, fh, offs, px, 0, 5);
    // Preset to -1 so that any value the call does not write shows up.
    std::vector<double> dsd(size_t(r.W * r.H), -1), vsd(size_t(r.W * r.H), -1), mins(size_t(r.W * r.H), 0);
    // The planes in order: difference deviation, value deviation and neighbourhood minima.
    movie.differenceMaps(dsd.data(), vsd.data(), mins.data(), 0, 5);
    // The pass leaves the current frame where it was.
    EXPECT_EQ(movie.currentFrame(), 2);
    int single = 0;
    for (size_t q = 0; q < dsd.size(); ++q) {
        if (r.c[q] < 2) {
            // Covered by one frame or none: nothing to divide by, all 0.
            single += r.c[q] == 1;
            EXPECT_EQ(vsd[q], 0.0);
            EXPECT_EQ(dsd[q], 0.0);
            EXPECT_EQ(mins[q], 0.0);
            continue;
        }
        const double m = r.c[q] - 1;
        EXPECT_NEAR(vsd[q], sd(r.s2[q], r.s[q], m), 1e-9) << q;
        EXPECT_NEAR(dsd[q], sd(r.d2[q], r.d[q], m), 1e-9) << q;
        // The third plane is the square root of the mean of the neighbourhood minima over m.
        EXPECT_NEAR(mins[q], std::sqrt(r.minSum[q] / m), 1e-9) << q;
    }
    // At least one pixel is covered by a single frame, so the zero branch above is exercised.
    EXPECT_GT(single, 0);
    // Without the third plane nothing is computed.
    std::fill(dsd.begin(), dsd.end(), -1.0);
    // With a null third plane the first plane keeps its -1.
    movie.differenceMaps(dsd.data(), vsd.data(), nullptr, 0, 5);
    EXPECT_EQ(dsd[0], -1.0);
}

// Planes kept from block to block give what fresh ones give, whatever the blocks before
// them left: another canvas size, another range.
TEST_F(MovieProcessTest, DifferenceMapsWithKeptPlanesMatchFreshOnes) {
    const int n = 12, fw = 8, fh = 5;
    const Pixels px = [](int k, int x, int y) { return randomPixel(9, k, x, y); };
    CZZMovie movie;
    makeMovie(movie, "", n, fw, fh, px);
    setOffsets(
        movie,
        {{0, 0}, {1, 0}, {0, 2}, {2, 1}, {1, 1}, {0, 0}, {0, 0}, {3, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    movie.firstFrame();
    // One work object reused for every range, carrying whatever the previous call left in it.
    CDifferenceWork work;
    for (const auto& [from, to] :
         std::vector<std::pair<int, int>>{{0, 5}, {5, 9}, {9, 12}, {0, 12}, {2, 5}}) {
        SCOPED_TRACE(testing::Message() << from << ".." << to);
        int w = 0, h = 0;
        // Null x and y pointers are passed; only the canvas size is needed here.
        movie.offsetBounds(&w, &h, nullptr, nullptr, from, to);
        const size_t size = size_t(w) * size_t(h);
        std::vector<double> a(size), b(size), c(size, 0.0), a2(size), b2(size), c2(size, 0.0);
        movie.differenceMaps(a.data(), b.data(), c.data(), from, to);
        movie.differenceMaps(a2.data(), b2.data(), c2.data(), from, to, &work);
        // Exact equality: the reused planes must match fresh ones bit for bit.
        EXPECT_EQ(a2, a);
        EXPECT_EQ(b2, b);
        EXPECT_EQ(c2, c);
    }
}

// Bright frames by the tens of thousands: up to 66051 frames the sums of a position are
// kept in 32 bits, beyond that in 64; squares of values near 255 overflow 32 bits after
// 66052 frames. Both sides of that line against the plain definition.
TEST_F(MovieProcessTest, DifferenceMapsOfLongBrightRangesDoNotOverflow) {
    const int fw = 4, fh = 2;
    // Values from 252 to 255, varying with frame and position.
    const Pixels px = [](int k, int x, int y) { return 255 - (k * (x + 1) + y) % 4; };
    // 66051 lies just below the 32/64-bit line; 66053 and 70000 lie above it.
    for (const int n : {66051, 66053, 70000}) {
        SCOPED_TRACE(n);
        CZZMovie movie;
        makeMovie(movie, "", n, fw, fh, px);
        // n zero offsets.
        const std::vector<std::pair<int, int>> still(static_cast<size_t>(n));
        setOffsets(movie, still);
        movie.firstFrame();
        const DiffReference r = diffReference(fw, fh, still, px, 0, n);
        std::vector<double> dsd(size_t(fw * fh)), vsd(size_t(fw * fh)), mins(size_t(fw * fh), 0.0);
        movie.differenceMaps(dsd.data(), vsd.data(), mins.data(), 0, n);
        for (size_t q = 0; q < dsd.size(); ++q) {
            const double m = r.c[q] - 1;
            EXPECT_NEAR(vsd[q], sd(r.s2[q], r.s[q], m), 1e-6) << q;
            EXPECT_NEAR(dsd[q], sd(r.d2[q], r.d[q], m), 1e-6) << q;
            EXPECT_NEAR(mins[q], std::sqrt(r.minSum[q] / m), 1e-9) << q;
        }
        CZZimage speed;
        speed.resize(fw, fh, 1);
        movie.speedByRms(&speed, 0.0, 100.0, nullptr, 0, n);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const size_t q = size_t(y * fw + x);
                const double spread = sd(r.s2[q], r.s[q], r.c[q] - 1);
                const double want = spread > 0 ? 100.0 * sd(r.d2[q], r.d[q], r.c[q] - 1) / spread : 0.0;
                // A tolerance of 1 allows for truncation when the reference lands near a whole
                // number.
                EXPECT_NEAR(speed.row(y)[x], std::min(255.0, std::trunc(want)), 1.0) << q;
            }
    }
}

// ---------------------------------------------------------------------------
// Per-pixel spectra

TEST_F(MovieProcessTest, FluxMapsSumTheBinsInsideTheCutOffs) {
    const int N = 16, fw = 4, fh = 2;
    const Pixels px = [](int k, int x, int y) {
        // A sine whose frequency grows with the column, so each column has a different spectrum.
        return int(128 + 100 * std::sin(0.3 * k * (x + 1)) + y * 5);
    };
    // Frames in memory are read in place, frames of a file through copies.
    for (const std::string& path : {std::string(), dir.file("flux.mve")}) {
        CZZMovie movie;
        // 2N + 3 frames, of which the transform takes the first 2N.
        makeMovie(movie, path, 2 * N + 3, fw, fh, px);
        CZZimage moment, power, ratio;
        for (CZZimage* im : {&moment, &power, &ratio})
            fillGrey(*im, fw, fh, [](int, int) { return 7; });
        const double threshold = 3.0;
        // Cut-offs 0 to 1000 span every bin; threshold 3.
        movie.fluxMaps(N, &moment, &power, &ratio, threshold, 0, 1000);
        // The pass ends on frame 2N - 1 = 31, the last frame it reads.
        EXPECT_EQ(movie.currentFrame(), 2 * N - 1);
        CFft fft;
        ASSERT_TRUE(fft.Init(N));
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                std::vector<double> in(2 * N), bins(N);
                for (int k = 0; k < 2 * N; ++k)
                    in[size_t(k)] = px(k, x, y);
                // 2N samples give N power bins.
                fft.RealPowerSpectrum(in.data(), bins.data());
                double m0 = 0, m1 = 0;
                for (int k = 1; k < N; ++k) { // bin 0 never counts
                    m0 += bins[size_t(k)];
                    m1 += k * bins[size_t(k)];
                }
                // With N = 16, the moment is 2 * sum(k * P_k) / 256 and the power is sum(P_k) /
                // 16.
                m1 = m1 * 2 / N / N;
                m0 /= N;
                EXPECT_EQ(moment.row(y)[x], int(std::min(m1, 255.0))) << path;
                EXPECT_EQ(power.row(y)[x], int(std::min(m0, 255.0))) << path;
                // The ratio is the moment over the power, times 255 and capped; it is 0 when the
                // power does not exceed the threshold.
                EXPECT_EQ(ratio.row(y)[x], m0 <= threshold ? 0 : int(std::min(m1 / m0 * 255, 255.0))) << path;
            }
        // A null output is skipped; the cut-offs narrow the bins; an empty band has no ratio.
        movie.fluxMaps(N, nullptr, &power, &ratio, -1.0, 5, 5);
        EXPECT_EQ(power.row(0)[0], 0);
        EXPECT_EQ(ratio.row(0)[0], 0);
    }
}

TEST_F(MovieProcessTest, FluxMapsNeedEnoughFramesAndATransformSize) {
    CZZMovie movie;
    makeMovie(movie, "", 20, 4, 2, [](int k, int x, int) { return k * 10 + x; });
    CZZimage moment;
    fillGrey(moment, 4, 2, [](int, int) { return 7; });
    const auto before = rowsOf(moment);
    movie.fluxMaps(16, &moment, nullptr, nullptr, 0.0, 0, 16); // 32 frames needed
    movie.fluxMaps(8, &moment, nullptr, nullptr, 0.0, 0, 8);   // no power of 4
    movie.fluxMaps(0, &moment, nullptr, nullptr, 0.0, 0, 8);
    // None of the three calls touched the output.
    EXPECT_EQ(rowsOf(moment), before);
}

// ---------------------------------------------------------------------------
// Passes

namespace {

// The value frame k holds in every pixel (distinct, so the order written shows).
int plain(int k, int, int) {
    // Frame k holds 10, 20, 30 and so on.
    return 10 * (k + 1);
}

std::vector<int> firstPixels(CZZMovie& movie) {
    std::vector<int> v;
    for (int i = 0; i < movie.frameCount(); ++i)
        v.push_back(movie.setCurrentFrame(i)->row(0)[0]);
    return v;
}

} // namespace

TEST_F(MovieProcessTest, SubtractNextWritesAllButTheLastFrame) {
    CZZMovie movie;
    const Pixels px = [](int k, int x, int y) { return randomPixel(7, k, x, y); };
    makeMovie(movie, dir.file("m.mve"), 5, 8, 3, px);
    // The result goes to mA.mve beside m.mve, and the movie switches to it.
    movie.subtractNext("ignored");
    EXPECT_EQ(movie.path(), dir.file("mA.mve"));
    // One frame fewer than the input: frame i is frame i minus frame i + 1, plus 128, clamped to
    // 0..255.
    ASSERT_EQ(movie.frameCount(), 4);
    EXPECT_EQ(movie.currentFrame(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            framePixels(movie, i),
            expectedRows(
                8, 3, [&](int x, int y) { return std::clamp(px(i, x, y) - px(i + 1, x, y) + 128, 0, 255); }))
            << i;
    // The written frame keeps the record of frame 3, field number 6.
    EXPECT_EQ(movie.frameRecord(3)->fieldnumber, 6);
}

TEST_F(MovieProcessTest, SubtractImageWritesEveryFrameEvenASingleOne) {
    CZZimage image;
    fillGrey(image, 8, 3, [](int x, int) { return 3 * x; });
    CZZMovie movie;
    makeMovie(movie, dir.file("one.mve"), 1, 8, 3, [](int, int x, int y) { return 100 + x + y; });
    // Each frame minus the image, plus 20: 100 + x + y - 3x + 20, which stays within a byte.
    movie.subtractImage(nullptr, &image, 20);
    ASSERT_EQ(movie.frameCount(), 1);
    EXPECT_EQ(framePixels(movie, 0),
              expectedRows(8, 3, [](int x, int y) { return 100 + x + y - 3 * x + 20; }));

    CZZMovie three;
    makeMovie(three, dir.file("three.mve"), 3, 8, 3, plain);
    three.subtractImage(nullptr, &image, 0);
    EXPECT_EQ(firstPixels(three), (std::vector<int>{10, 20, 30}));
    // Column 0 of the image is 0, so the first pixels stay 10, 20 and 30; column 7 subtracts 21.
    EXPECT_EQ(framePixels(three, 2)[0][7], 30 - 21);
}

TEST_F(MovieProcessTest, SquareDifferencesWithoutReferenceWritesThePairs) {
    CZZMovie movie;
    const Pixels px = [](int k, int x, int y) { return 50 + k * k + x + y; };
    makeMovie(movie, dir.file("m.mve"), 9, 8, 3, px);
    // Frame 4 sits one column right of frame 5's grid position: the overlap shifts.
    setOffsets(movie, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}});
    // No reference (-1): consecutive pairs (3, 4), (4, 5) and (5, 6) from the range 3 to 7.
    movie.squareDifferences(nullptr, -1, 3, 7);
    ASSERT_EQ(movie.frameCount(), 3); // frames 3, 4 and 5
    // Squares are capped at 255.
    auto sq = [](int d) { return std::min(d * d, 255); };
    EXPECT_EQ(framePixels(movie, 0),
              expectedRows(8, 3, [&](int x, int y) { return sq(px(3, x, y) - px(4, x, y)); }));
    // Frame 5 lies at x + 1: pixel x of frame 4 meets pixel x - 1 of frame 5; column 0 has no partner.
    EXPECT_EQ(framePixels(movie, 1), expectedRows(8, 3, [&](int x, int y) {
                  return x == 0 ? 0 : sq(px(4, x, y) - px(5, x - 1, y));
              }));
    EXPECT_EQ(framePixels(movie, 2), expectedRows(8, 3, [&](int x, int y) {
                  // Frame 5 lies at x + 1 and frame 6 at 0, so pixel x of frame 5 meets pixel x +
                  // 1 of frame 6; column 7 has no partner.
                  return x == 7 ? 0 : sq(px(5, x, y) - px(6, x + 1, y));
              }));
}

TEST_F(MovieProcessTest, SquareDifferencesToAReferenceFrame) {
    const Pixels px = [](int k, int x, int y) { return 60 + 3 * k + x - y; };
    auto sq = [](int d) { return std::min(d * d, 255); };
    struct Case {
        int from, to;
        std::vector<int> written;
    };
    // Against reference frame 2: the range 1 to 4 writes 1, 2 and 3; 2 to the end writes 2, 3 and
    // 4; 0 to 1 writes frame 0 only.
    for (const Case& c : {Case{1, 4, {1, 2, 3}}, Case{2, -1, {2, 3, 4}}, Case{0, 1, {0}}}) {
        TempDir d;
        CZZMovie movie;
        makeMovie(movie, d.file("m.mve"), 5, 8, 2, px);
        movie.squareDifferences(nullptr, 2, c.from, c.to);
        ASSERT_EQ(movie.frameCount(), int(c.written.size())) << c.from;
        for (size_t j = 0; j < c.written.size(); ++j)
            EXPECT_EQ(
                framePixels(movie, int(j)),
                expectedRows(8, 2, [&](int x, int y) { return sq(px(2, x, y) - px(c.written[j], x, y)); }))
                << c.from << " " << j;
    }
}

TEST_F(MovieProcessTest, SquareDifferencesSameSizeIgnoresOffsets) {
    CZZMovie movie;
    const Pixels px = [](int k, int x, int y) { return randomPixel(8, k, x, y); };
    makeMovie(movie, dir.file("m.mve"), 4, 8, 2, px);
    setOffsets(movie, {{0, 0}, {3, 3}});
    // Consecutive pairs, offsets ignored: 3 frames from 4.
    movie.squareDifferencesSameSize(nullptr);
    ASSERT_EQ(movie.frameCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(framePixels(movie, i), expectedRows(8, 2, [&](int x, int y) {
                      const int d = px(i, x, y) - px(i + 1, x, y);
                      return std::min(d * d, 255);
                  }));
}

TEST_F(MovieProcessTest, KeepAndDeleteWriteTheChosenFrames) {
    struct Case {
        const char* name;
        bool keep;
        int from, to;
        std::vector<int> values;
    };
    // A negative start counts as 0, a range that ends before it starts removes nothing, and a
    // range with nothing in it keeps every frame.
    const Case cases[] = {
        {"keep first", true, 0, 1, {10}},
        {"keep middle", true, 1, 3, {20, 30}},
        {"keep to the end", true, 3, -1, {40, 50}},
        {"delete middle", false, 1, 3, {10, 40, 50}},
        {"delete the end", false, 2, -1, {10, 20}},
        {"delete the start", false, -4, 4, {50}},
        {"delete nothing", false, 3, 3, {10, 20, 30, 40, 50}},
        {"delete beyond the end", false, 9, 2, {10, 20, 30, 40, 50}},
        // Nothing would be left: the movie stays as it was rather than become an empty file.
        {"delete everything", false, 0, 5, {10, 20, 30, 40, 50}},
        {"keep nothing", true, 2, 2, {10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        TempDir d;
        CZZMovie movie;
        makeMovie(movie, d.file("m.mve"), 5, 4, 2, plain);
        if (c.keep)
            movie.keepFrames(nullptr, c.from, c.to);
        else
            movie.deleteFrames(nullptr, c.from, c.to);
        EXPECT_EQ(firstPixels(movie), c.values) << c.name;
        // The rewritten movie is still a movie file.
        EXPECT_EQ(movie.mode(), MOVIE_FILE) << c.name;
        // The records travel with their frames.
        for (int i = 0; i < movie.frameCount(); ++i)
            EXPECT_EQ(movie.frameRecord(i)->fieldnumber, 2 * (c.values[size_t(i)] / 10 - 1)) << c.name;
    }
}

TEST_F(MovieProcessTest, PassesWithNothingToWriteLeaveTheMovie) {
    CZZMovie one;
    makeMovie(one, dir.file("one.mve"), 1, 4, 2, plain);
    // One frame offers no pair, so none of these three passes writes anything.
    one.subtractNext(nullptr);
    one.squareDifferences(nullptr, -1, 0, -1);
    one.squareDifferencesSameSize(nullptr);
    EXPECT_EQ(one.path(), dir.file("one.mve"));
    EXPECT_EQ(firstPixels(one), (std::vector<int>{10}));
    // A movie in memory would lose its frames to an empty output.
    CZZMovie memory;
    makeMovie(memory, "", 3, 4, 2, plain);
    // Deleting every frame would leave nothing, so the memory movie stays unchanged.
    memory.deleteFrames(nullptr, 0, -1);
    // The range 1 to 2 holds one frame and no pair.
    memory.squareDifferences(nullptr, -1, 1, 2);
    EXPECT_EQ(memory.mode(), MOVIE_MEMORY);
    EXPECT_EQ(firstPixels(memory), (std::vector<int>{10, 20, 30}));
    // Only the original file is in the folder: no pass left an output behind.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"one.mve"}));
    EXPECT_TRUE(log.contains("movie pass: no frame to write"));
}

TEST_F(MovieProcessTest, FftPerPixelWritesSpectraThenTheRestOfTheInput) {
    const int N = 4;
    // Dividing by 4 keeps the inputs from 0 to 63.
    const Pixels px = [](int k, int x, int y) { return randomPixel(10, k, x, y) / 4; };
    CZZMovie movie;
    makeMovie(movie, dir.file("m.mve"), 10, 8, 3, px);
    // N = 4 starting at frame 2: frames 2 to 9 feed the transform, and the output holds 2N - 1
    // frames.
    movie.fftPerPixel(nullptr, N, 2);
    ASSERT_EQ(movie.frameCount(), 2 * N - 1);
    CFft fft;
    ASSERT_TRUE(fft.Init(N));
    std::vector<std::vector<double>> bins(24, std::vector<double>(N));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            std::vector<double> in(2 * N);
            for (int k = 0; k < 2 * N; ++k)
                in[size_t(k)] = px(2 + k, x, y);
            fft.RealPowerSpectrum(in.data(), bins[size_t(y * 8 + x)].data());
        }
    for (int k = 0; k < N; ++k)
        EXPECT_EQ(
            framePixels(movie, k),
            expectedRows(
                8, 3, [&](int x, int y) { return int(std::min(bins[size_t(y * 8 + x)][size_t(k)], 255.0)); }))
            << k;
    // After the N spectrum frames come input frames 6, 7 and 8, unchanged.
    for (int j = 0; j < N - 1; ++j)
        EXPECT_EQ(framePixels(movie, N + j),
                  expectedRows(8, 3, [&](int x, int y) { return px(6 + j, x, y); }));
}

TEST_F(MovieProcessTest, FftPerPixelNeedsTheFrames) {
    CZZMovie movie;
    const std::string path = dir.file("m.mve");
    makeMovie(movie, path, 7, 4, 2, plain);
    // Four points need 8 frames from frame 0, and there are only 7.
    movie.fftPerPixel(nullptr, 4, 0);  // 8 frames needed
    movie.fftPerPixel(nullptr, 2, 4);  // 4 needed from frame 4: only 3
    movie.fftPerPixel(nullptr, 2, -1); // no frame before 0
    EXPECT_EQ(movie.path(), path);
    EXPECT_EQ(movie.frameCount(), 7);
    // A size the transform refuses writes nothing: its input would pass for spectra.
    for (const int n : {2, 3, 8, 10, 32}) {
        movie.fftPerPixel(nullptr, n, 0);
        EXPECT_EQ(movie.path(), path) << n;
        EXPECT_EQ(movie.frameCount(), 7) << n;
    }
    // No output file was left behind.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"m.mve"}));
    EXPECT_TRUE(log.contains("fftPerPixel: 10 points is no transform size"));
}

TEST_F(MovieProcessTest, ConvertToGreyWritesAGreyMovie) {
    // A Bayer movie file written by hand: marker, header, frames, trailer.
    const int w = 8, h = 4, n = 3;
    CZZimage bayer;
    // A Bayer image is built only to obtain a matching header.
    bayer.colourset(ZZ_BAYER);
    ASSERT_TRUE(bayer.resize(w, h, 1));
    ImageFileHeader header;
    bayer.makeheader(&header);
    ASSERT_EQ(header.colourmode, ZZ_BAYER);
    Bytes file;
    // The movie marker, then nine header fields, each written as 32 bits.
    file.i32(kMovieMarker);
    for (int32_t v : {header.marker, header.headerlength, header.fieldnumber, header.interlace, header.width,
                      header.height, header.originx, header.originy, header.colourmode})
        file.i32(v);
    const Pixels px = [](int k, int x, int y) { return randomPixel(11, k, x, y); };
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                file.u8(uint8_t(px(k, x, y)));
    // The trailer: the frame count, then 0.
    file.i32(n).i32(0);
    const std::string path = dir.write("b.mve", file.b);

    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    ASSERT_EQ(movie.currentImage()->colourMode(), ZZ_BAYER);
    movie.convertToGrey();
    ASSERT_EQ(movie.frameCount(), n);
    EXPECT_EQ(movie.currentImage()->colourMode(), ZZ_GREY);
    // The grey movie is written beside the input as bA.mve.
    const auto out = dir.readBytes("bA.mve");
    ASSERT_TRUE(out.has_value());
    // After the 4-byte marker, the colour mode is the ninth 32-bit field at offset 32; this checks
    // that field's first byte.
    EXPECT_EQ((*out)[4 + 32], ZZ_GREY); // the header's colour mode
    for (int k = 0; k < n; ++k) {
        CZZimage expected;
        expected.colourset(ZZ_BAYER);
        expected.resize(w, h, 1);
        fillRows(expected, expectedRows(w, h, [&](int x, int y) { return px(k, x, y); }));
        // The expected frame is the same Bayer data converted by the image's own bayertogrey.
        expected.bayertogrey();
        EXPECT_EQ(framePixels(movie, k), rowsOf(expected)) << k;
    }
}
