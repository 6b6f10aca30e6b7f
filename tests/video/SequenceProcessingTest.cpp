// The sequence commands' logic over in-memory and on-disc movies: each frame operation on
// known pixels and its note, the frame pass over a range (in place in memory, into the next
// free lettered file beside a file or an AVI, never over its source, and nothing when the
// output cannot be made), the names of the reductions, the delete question, the focus
// traces of a range, and the speed map of per-pixel sinusoids against their worked values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "support/SyntheticMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/SequenceProcessing.h"

namespace {

using Kind = FrameStep::Kind;

// frame i, pixel (x, y) = (i * 40 + x + 3 y) % 256.
void fillSequenceMovie(CZZMovie& movie, int count, int w, int h) {
    recordMovie(movie, count, w, h, [](int i, int x, int y) { return (i * 40 + x + 3 * y) % 256; });
}

int sequencePixel(CZZMovie& movie, int frame, int x = 0, int y = 0) {
    return movie.setCurrentFrame(frame)->row(y)[x];
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

struct StepCase {
    FrameStep step;
    uint8_t in;
    uint8_t out;
    const char* note;
};

} // namespace

// Each point operation on a flat frame, the sequencePixel outside the ROI untouched, and its note.
TEST(FrameStepTest, PointOperationsChangeOnlyTheRoiAndNameThemselves) {
    FrameStep gain{Kind::gainOffset};
    gain.gain = 2.0;
    gain.offset = 10.0;
    FrameStep bright = gain;
    bright.offset = 200.0;
    FrameStep threshold{Kind::threshold};
    threshold.threshold.level = 100;
    const StepCase cases[] = {
        {gain, 50, 110, "(x 2.00 +  10.0)"},
        {bright, 50, 255, "(x 2.00 + 200.0)"},
        {FrameStep{Kind::negative}, 50, 205, "Invert"},
        {threshold, 100, 0, "simple threshold"},
        {threshold, 101, 255, "simple threshold"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.note);
        CZZimage frame(16, 8, -1, 0, ZZ_GREY);
        for (int y = 0; y < 8; ++y)
            std::fill(frame.row(y), frame.row(y) + 16, c.in);
        c.step.apply(frame, CRect(4, 2, 12, 6));
        EXPECT_EQ(frame.row(3)[5], c.out);
        EXPECT_EQ(frame.row(0)[0], c.in) << "outside the ROI";
        EXPECT_EQ(frame.row(6)[12], c.in) << "right and bottom are outside";
        EXPECT_EQ(c.step.note(), c.note);
    }
}

TEST(FrameStepTest, WindowFiltersAndWholeFrameFiltersNameThemselves) {
    FrameStep high{Kind::highPass};
    high.size = 7;
    FrameStep low{Kind::lowPass};
    low.size = 199;
    const std::pair<FrameStep, const char*> notes[] = {
        {high, "High pass (7x7)"},
        {low, "Low pass (199x199)"},
        {FrameStep{Kind::equalise}, "Equalise"},
        {FrameStep{Kind::removeDust}, "Remove Dust"},
        {FrameStep{Kind::modifiedLaplacian}, "ML"},
        {FrameStep{Kind::l3}, "L3"},
        {FrameStep{Kind::u3}, "U3"},
        {FrameStep{Kind::mlulu}, "MLULU"},
        {FrameStep{Kind::min3x3}, "MIN3x3"},
    };
    for (const auto& [step, note] : notes)
        EXPECT_EQ(step.note(), note);

    // A low pass of a step edge smooths it; a flat frame stays flat under both.
    CZZimage edge(32, 8, -1, 0, ZZ_GREY);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            edge.row(y)[x] = x < 16 ? 0 : 200;
    FrameStep smooth{Kind::lowPass};
    smooth.size = 5;
    smooth.apply(edge, CRect());
    EXPECT_EQ(edge.row(4)[4], 0);
    EXPECT_EQ(edge.row(4)[28], 200);
    EXPECT_GT(edge.row(4)[16], 0);
    EXPECT_LT(edge.row(4)[16], 200);
    // Min 3x3 takes the smallest neighbour: the dark side grows by one sequencePixel.
    CZZimage edge2(32, 8, -1, 0, ZZ_GREY);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            edge2.row(y)[x] = x < 16 ? 0 : 200;
    FrameStep{Kind::min3x3}.apply(edge2, CRect());
    EXPECT_EQ(edge2.row(4)[16], 0);
    EXPECT_EQ(edge2.row(4)[18], 200);
}

class FramePassTest : public ZBasicDocFixture {};

// In memory the frames of the range change where they are; the others do not.
TEST_F(FramePassTest, InMemoryTheRangeChangesInPlace) {
    struct Case {
        FrameRange range;
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {{-1, -1}, {true, true, true, true, true}},
        {{1, 3}, {false, true, true, false, false}},
        {{3, -1}, {false, false, false, true, true}},
        {{0, 1}, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.first) + ".." + std::to_string(c.range.last));
        CZZMovie movie;
        fillSequenceMovie(movie, 5, 8, 4);
        std::vector<int> before;
        for (int i = 0; i < 5; ++i)
            before.push_back(sequencePixel(movie, i, 2, 1));
        int frames = 0;
        EXPECT_TRUE(runFramePass(movie, c.range, true, [&](CZZimage& f) {
            ++frames;
            FrameStep{Kind::negative}.apply(f, CRect());
        }));
        EXPECT_EQ(movie.mode(), MOVIE_MEMORY);
        EXPECT_EQ(movie.frameCount(), 5);
        EXPECT_EQ(movie.currentFrame(), 0);
        int expectedFrames = 0;
        for (int i = 0; i < 5; ++i) {
            expectedFrames += c.changed[size_t(i)];
            EXPECT_EQ(sequencePixel(movie, i, 2, 1),
                      c.changed[size_t(i)] ? 255 - before[size_t(i)] : before[size_t(i)])
                << "frame " << i;
        }
        EXPECT_EQ(frames, expectedFrames);
    }
}

// A movie opened from its file is never rewritten: the pass writes the stem plus the first
// free letter, which a later pass then rewrites in place.
TEST_F(FramePassTest, AFileSourceGoesToTheNextFreeLetterThenInPlace) {
    CZZMovie source;
    fillSequenceMovie(source, 4, 8, 4);
    const std::string original = dir.file("clip.mve");
    ASSERT_TRUE(source.save(original.c_str(), 0, -1));
    dir.write("clipA.mve", "taken");

    CZZMovie movie;
    ASSERT_TRUE(movie.open(original.c_str()));
    ASSERT_TRUE(
        runFramePass(movie, {}, true, [](CZZimage& f) { FrameStep{Kind::negative}.apply(f, CRect()); }));
    EXPECT_EQ(movie.path(), dir.file("clipB.mve"));
    EXPECT_EQ(sequencePixel(movie, 2), 255 - 80);
    {
        CZZMovie untouched;
        ASSERT_TRUE(untouched.open(original.c_str()));
        EXPECT_EQ(sequencePixel(untouched, 2), 80);
    }
    ASSERT_TRUE(
        runFramePass(movie, {1, 2}, true, [](CZZimage& f) { FrameStep{Kind::negative}.apply(f, CRect()); }));
    EXPECT_EQ(movie.path(), dir.file("clipB.mve"));
    EXPECT_FALSE(exists(dir.file("clipC.mve")));
    EXPECT_EQ(sequencePixel(movie, 1), 40);
    EXPECT_EQ(sequencePixel(movie, 2), 255 - 80);
}

TEST_F(FramePassTest, AnAviIsNeverChangedInPlace) {
    CZZMovie source;
    fillSequenceMovie(source, 4, 16, 8);
    const std::string avi = dir.file("take.avi");
    std::string report;
    ASSERT_TRUE(source.saveAVI(avi.c_str(), &report, 25, 1, 0, -1, false)) << report;
    const auto size = std::filesystem::file_size(avi);
    CZZMovie movie;
    ASSERT_TRUE(movie.open(avi.c_str()));
    ASSERT_TRUE(
        runFramePass(movie, {}, true, [](CZZimage& f) { FrameStep{Kind::negative}.apply(f, CRect()); }));
    EXPECT_EQ(movie.path(), dir.file("takeA.mve"));
    EXPECT_EQ(movie.mode(), MOVIE_FILE);
    EXPECT_EQ(std::filesystem::file_size(avi), size);
}

// An output that cannot be made changes nothing and says so: the movie's folder is gone
// from under its open file.
TEST_F(FramePassTest, AnOutputThatCannotBeMadeChangesNothing) {
    CZZMovie source;
    fillSequenceMovie(source, 3, 8, 4);
    const std::string folder = dir.file("gone");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/clip.mve";
    ASSERT_TRUE(source.save(path.c_str(), 0, -1));
    CZZMovie movie;
    ASSERT_TRUE(movie.open(path.c_str()));
    std::filesystem::rename(folder, dir.file("moved"));
    int frames = 0;
    EXPECT_FALSE(runFramePass(movie, {}, true, [&](CZZimage&) { ++frames; }));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(movie.path(), path);
    EXPECT_EQ(sequencePixel(movie, 1), 40);
    EXPECT_FALSE(std::filesystem::exists(dir.file("moved/clipA.mve")));
    ASSERT_FALSE(script.messages.empty());
    EXPECT_EQ(script.messages.back().text, "Could not open processing output file.");
}

TEST(StatisticsNamesTest, NamesCarryTheRange) {
    EXPECT_EQ(StatisticsNames::average(0, {-1, -1}, 250), "Av0-250");
    EXPECT_EQ(StatisticsNames::average(5, {10, 20}, 250), "inFocusAv10-20");
    EXPECT_EQ(StatisticsNames::average(0, {7, -1}, 90), "Av7-90");
    EXPECT_EQ(StatisticsNames::rms({-1, -1}), "rms-1to-1");
    EXPECT_EQ(StatisticsNames::rms({3, 9}), "rms3to9");
    EXPECT_EQ(StatisticsNames::speedByRms({-1, 40}), "SpeedBy-rms-1to40");
    EXPECT_EQ(StatisticsNames::duplicate("clip.dvt", 7), "clip-0007");
    EXPECT_EQ(StatisticsNames::duplicate("clip", 12345), "clip-12345");
    EXPECT_EQ(deleteQuestion(false, {10, 20}), "delete all images from image 10 upto image 20?");
    EXPECT_EQ(deleteQuestion(true, {10, 20}), "delete all images except image 10 upto image 20?");
    const std::pair<const char*, int32_t> divs[] = {{"5", 5}, {"0", 0}, {"abc", 0}, {"3 tiles", 3}, {"", 0}};
    for (const auto& [text, n] : divs)
        EXPECT_EQ(focusDivisions(text), n) << text;
}

// The traces hold the range's frames from sample 0 on, every method in its trace, and the
// frames' offsets; the rest of the samples stay 0.
TEST(FocusCheckTest, TheRangeFillsTheFirstSamples) {
    CZZMovie movie;
    fillSequenceMovie(movie, 8, 8, 4);
    movie.setOffsets(3, -2, 0, -1);
    std::vector<std::pair<int, int32_t>> asked;
    const FocusTraces t = focusCheck(movie, {2, 5}, [&](const CZZimage& frame, int32_t method) {
        asked.emplace_back(frame.row(0)[0], method);
        return double(frame.row(0)[0] * 10 + method);
    });
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[0], std::make_pair(80, 1));
    EXPECT_EQ(asked[1], std::make_pair(80, 2));
    EXPECT_EQ(asked[2], std::make_pair(80, 4));
    for (const std::vector<double>* v : {&t.focus[0], &t.focus[1], &t.focus[2], &t.x, &t.y})
        ASSERT_EQ(v->size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const bool inRange = i < 3;
        const double value = inRange ? double((2 + i) * 40 * 10) : 0.0;
        EXPECT_EQ(t.focus[0][i], inRange ? value + 1 : 0.0) << i;
        EXPECT_EQ(t.focus[1][i], inRange ? value + 2 : 0.0) << i;
        EXPECT_EQ(t.focus[2][i], inRange ? value + 4 : 0.0) << i;
        EXPECT_EQ(t.x[i], inRange ? 3.0 : 0.0) << i;
        EXPECT_EQ(t.y[i], inRange ? -2.0 : 0.0) << i;
    }
    EXPECT_EQ(movie.currentFrame(), 0);
}

// Every sequencePixel a sinusoid of its own bin k: the speed is 255 x 2k / n wherever the power
// passes the threshold, and 0 on the flat pixels.
TEST(FluxMapsAccuracyTest, SinusoidsGiveTheirWorkedSpeeds) {
    for (int n : {16, 64}) {
        SCOPED_TRACE(n);
        const int w = 24, h = 6, frames = 2 * n;
        CZZMovie movie;
        ASSERT_TRUE(movie.Record(frames, "", 0, 0, 0, w, h, nullptr, false));
        CZZimage frame(w, h, -1, 0, ZZ_GREY);
        auto binOf = [&](int x) { return x < 4 ? 0 : 1 + (x % (n / 2 - 1)); };
        for (int t = 0; t < frames; ++t) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int k = binOf(x);
                    const double v =
                        128.0 + (k == 0 ? 0.0 : 60.0 * std::sin(std::numbers::pi * k * t / n + y));
                    frame.row(y)[x] = uint8_t(std::lround(v));
                }
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
        CZZimage speed(w, h, -1, 0, ZZ_GREY);
        movie.fluxMaps(n, nullptr, nullptr, &speed, 0.1, 1, n);
        double worst = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = binOf(x);
                const double expected = k == 0 ? 0.0 : std::min(255.0, 255.0 * 2.0 * k / n);
                const double error = std::abs(speed.row(y)[x] - expected);
                worst = std::max(worst, error);
                EXPECT_LE(error, 2.0) << "x " << x << " y " << y << " bin " << k;
            }
        std::printf("fluxMaps n=%d: largest speed error %.2f grey levels\n", n, worst);
    }
}
