/*
 * Tests the spectrum cleanup routines, both on plain arrays and through the row walks over
 * C2DTrace and ZZTrace data. They cover cutting values below the mean, cutting the pedestal below
 * a band with three ramps, removing single-bin spikes, row histograms and row binning. The
 * row-walk cases fill rows with setRow and check which rows changed, showing how a start row and a
 * count wrap round the trace. Expected values are worked out by hand from small inputs.
 */
#include "signal/SpectrumCleanup.h"

#include <vector>

#include <gtest/gtest.h>

#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/TraceSpectra.h"
#include "signal/ZZTrace.h"

namespace {

// Writes the row's elements and records how many were written as that row's value.
void setRow(C2DTrace& t, uint32_t row, const std::vector<double>& v) {
    WriteVectRow(*t.data, row, v.data(), uint32_t(v.size()));
    t.rowValues->set(row, double(v.size()));
}

} // namespace

TEST(CutToAverage, ValuesBelowTheMeanBecomeZeroAndTheMeanItselfStays) {
    struct Case {
        std::vector<double> in, out;
    };
    // {1, 2, 3, 6} has mean 3, so 1 and 2 go while 3 stays; {-4, 2} has mean -1, so only -4 goes.
    const std::vector<Case> cases = {
        {{1, 2, 3, 6}, {0, 0, 3, 6}},
        {{5, 5, 5}, {5, 5, 5}},
        {{-4, 2}, {0, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.in;
        CutToAverage(v.data(), v.data(), int(v.size()));
        EXPECT_EQ(v, c.out);
    }
    double untouched = 9;
    // A count of zero must leave the memory untouched.
    CutToAverage(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 9);
}

TEST(TraceCutToAverage, RowsKeepElementZeroAndWrapAtTheirOwnCounts) {
    C2DTrace src(SAMPLE_2D_DOUBLE, 2, 5), dst(SAMPLE_2D_DOUBLE, 3, 5);
    setRow(src, 0, {100, 1, 2, 3, 6});
    setRow(src, 1, {0, 4, 4, 1, 3});
    // Row 0 keeps its 100 and cuts the rest against their own mean (1+2+3+6)/4 = 3; row 1 cuts 4,
    // 4, 1, 3 against 3. Destination row 1 is never visited.
    TraceCutToAverage(&src, &dst, 1, 2, 2); // source 1 -> dst 2, source 0 -> dst 0
    EXPECT_EQ(ReadVectRow(*dst.data, 2), (std::vector<double>{0, 4, 4, 0, 3}));
    EXPECT_EQ(ReadVectRow(*dst.data, 0), (std::vector<double>{100, 0, 0, 3, 6}));
    EXPECT_EQ(ReadVectRow(*dst.data, 1), std::vector<double>(5, 0.0));
}

TEST(TraceCutToAverage, SamplesOfAPlainTraceStopAtTheEndOfTheData) {
    ZZTrace t(SAMPLE_DOUBLE, 6);
    const std::vector<double> in = {9, 9, 1, 2, 3, 6};
    for (uint32_t i = 0; i < 6; ++i)
        t.data->set(i, in[i]);
    // A count of 100 from sample 2 stops at sample 5. The cut uses the mean of 1, 2, 3, 6, and the
    // two leading nines stay.
    TraceCutToAverage(&t, &t, 2, 2, 100);
    const std::vector<double> expect = {9, 9, 0, 0, 3, 6};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(t.data->getValue(i), expect[i]) << i;
}

TEST(CutSpectrumPedestal, BandTopFoundFromAboveAndRampsApplied) {
    std::vector<double> s(16, 5.0);
    s[9] = s[10] = s[11] = 20.0;
    s[13] = 50.0; // alone: not a run
    const PedestalParams p{3, 10, 60, 90};
    // Only bins 9-11 exceed 10 in a run of at least three, so the band's top is 11 and the result
    // is one past it.
    EXPECT_EQ(CutSpectrumPedestal(s.data(), 16, 10.0, p), 12);
    // The run 9-11 ends at 11: quarters at bins 2, 5 and 8. Pedestals of 10, 60 and 90 %
    // give gains of 0.4 i / 11, 2.4 i / 11 - 0.5 and 3.6 i / 11 - 0.3 below each quarter;
    // times the level 5, in elevenths:
    //   bins 0-1 -> 0, 2;  bins 2-4 -> -3.5, 8.5, 20.5;  bins 5-7 -> 73.5, 91.5, 109.5
    // The band's bins 8-11 stay as they were, and nothing is left above it.
    const double expect[] = {0,   2 / 11.0, -3.5 / 11, 8.5 / 11, 20.5 / 11, 73.5 / 11, 91.5 / 11, 109.5 / 11,
                             5.0, 20.0,     20.0,      20.0,     0.0,       0.0,       0.0,       0.0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(s[size_t(i)], expect[i], 1e-12) << i;
}

TEST(CutSpectrumPedestal, GainsOfTheQuarters) {
    std::vector<double> s(120, 1.0);
    for (int i = 101; i < 120; ++i)
        s[i] = 0.0;
    const PedestalParams p{1, 10, 60, 90};
    ASSERT_EQ(CutSpectrumPedestal(s.data(), 120, 0.5, p), 101);
    // With the top at 100 the quarters fall at 25, 50 and 75. Bin 24 gets 0.4·24/100 = 0.096, bin
    // 49 gets 2.4·49/100 − 0.5 = 0.676 and bin 74 gets 3.6·74/100 − 0.3 = 2.364; from bin 75 up,
    // the value 1 stays.
    const std::vector<std::pair<int, double>> gains = {{0, 0.0},  {24, 0.096}, {25, 0.1}, {49, 0.676},
                                                       {50, 1.5}, {74, 2.364}, {75, 1.0}, {100, 1.0}};
    for (auto [bin, gain] : gains)
        EXPECT_NEAR(s[bin], gain, 1e-12) << bin;
}

TEST(CutSpectrumPedestal, NoRunLongEnoughClearsTheSpectrum) {
    std::vector<double> s = {50, 20, 1, 20, 1, 20, 20, 1};
    // Only pairs exceed 10 (50, 20 and 20, 20), which is short of three, so there is no band: the
    // result is 0 and every bin is cleared.
    EXPECT_EQ(CutSpectrumPedestal(s.data(), 8, 10.0, PedestalParams{3, 10, 60, 90}), 0);
    EXPECT_EQ(s, std::vector<double>(8, 0.0));
}

TEST(CutSpectrumPedestal, ParametersTakenFromTheGivenSettings) {
    const PedestalParams p =
        pedestalParams(DopplerSettings{.nOverThresh = 7, .ped1 = 11, .ped2 = 22, .ped3 = 33});
    EXPECT_EQ(p.nOverThresh, 7);
    EXPECT_EQ(p.ped1, 11);
    EXPECT_EQ(p.ped2, 22);
    EXPECT_EQ(p.ped3, 33);
}

TEST(CutSpectrumPedestal, TheRowWalkCutsEachRowWithTheGivenParameters) {
    C2DTrace t(SAMPLE_2D_DOUBLE, 2, 8);
    setRow(t, 0, {1, 1, 1, 1, 1, 1, 1, 1});
    setRow(t, 1, {4, 4, 4, 4, 20, 20, 4, 4});
    // Start row 1 with two rows visits row 1, then row 0. Row 0 never exceeds 10, so it is
    // cleared, while row 1's run 4-5 meets nOverThresh 2.
    TraceCutPedestal(&t, 1, 2, 10.0, PedestalParams{2, 0, 0, 0});
    EXPECT_EQ(ReadVectRow(*t.data, 0), std::vector<double>(8, 0.0));
    // top 5: q1 1, h 2, q3 3; zero slopes leave only offsets of 0
    EXPECT_EQ(ReadVectRow(*t.data, 1), (std::vector<double>{0, 0, 0, 4, 20, 20, 0, 0}));
}

TEST(CutSpectrumSpikes, OnlyInnerSpikesAboveBothNeighboursGo) {
    struct Case {
        std::vector<double> in, out;
    };
    // A cut bin takes the mean of its neighbours: (1+1)/2 = 1, or (10+1)/2 = 5.5. The first and
    // last bins are never cut, and a bin is cut only when it is strictly greater than factor times
    // each neighbour.
    const std::vector<Case> cases = {
        {{1, 1, 10, 1, 1}, {1, 1, 1, 1, 1}},
        {{1, 10, 1, 1, 1}, {1, 10, 1, 1, 1}},
        {{1, 1, 1, 1, 10}, {1, 1, 1, 1, 10}},
        {{1, 1, 3, 1, 1}, {1, 1, 3, 1, 1}},      // exactly factor times: kept
        {{1, 1, 10, 40, 1}, {1, 1, 10, 5.5, 1}}, // the entry value of bin 2 counts for bin 3
        {{1, 9, 1}, {1, 9, 1}},
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.in;
        CutSpectrumSpikes(v.data(), int(v.size()), 3.0);
        EXPECT_EQ(v, c.out);
    }
}

TEST(CutSpectrumSpikes, TheRowWalkWrapsAndStopsAfterTheRequestedRows) {
    C2DTrace t(SAMPLE_2D_DOUBLE, 3, 5);
    for (uint32_t r = 0; r < 3; ++r)
        setRow(t, r, {1, 1, 10, 1, 1});
    TraceCutPsdArtifacts(&t, 2, 2, 3.0); // rows 2 and 0
    EXPECT_EQ(ReadVectRow(*t.data, 2), std::vector<double>(5, 1.0));
    EXPECT_EQ(ReadVectRow(*t.data, 0), std::vector<double>(5, 1.0));
    EXPECT_EQ(ReadVectRow(*t.data, 1), (std::vector<double>{1, 1, 10, 1, 1}));
    // A count of zero leaves row 1 as it was.
    TraceCutPsdArtifacts(&t, 1, 0, 3.0);
    EXPECT_EQ(ReadVectRow(*t.data, 1), (std::vector<double>{1, 1, 10, 1, 1}));
}

TEST(DpsHistogram, TheLargestElementLandsInTheLastBin) {
    // Element 0 is copied through. The other elements are counted into bins scaled by the largest
    // of them, here 4.
    std::vector<double> in = {7, 1, 2, 4, 4}, out(5, 0.0);
    DpsHistogram(in.data(), out.data(), 5);
    // bins 5*1/4 = 1, 5*2/4 = 2, 5 -> last (4) twice
    EXPECT_EQ(out, (std::vector<double>{7, 1, 1, 0, 2}));
}

TEST(DpsHistogram, ARowWithoutAPositiveMaximumCountsNothing) {
    for (const auto& in : {std::vector<double>{3, 0, 0, 0}, std::vector<double>{3, -1, -2, 0}}) {
        // The output is not cleared first: its 5s stay, and only element 0 is copied.
        std::vector<double> out = {0, 5, 5, 5};
        DpsHistogram(in.data(), out.data(), 4);
        EXPECT_EQ(out, (std::vector<double>{3, 5, 5, 5}));
    }
}

TEST(DpsHistogram, TheTraceWalkAccumulatesOverRows) {
    C2DTrace t(SAMPLE_2D_DOUBLE, 2, 4);
    setRow(t, 0, {9, 4, 4, 4});
    setRow(t, 1, {8, 0, 0, 2});
    // The walk works in place from row 0 over two rows; in row 0 the three 4s all land in the last
    // bin.
    TraceDpsHistogram(&t, 0, 2);
    EXPECT_EQ(ReadVectRow(*t.data, 0), (std::vector<double>{9, 0, 0, 3}));
    // row 1: 0, 0 into bin 0 on top of its element 0, 2 into the last bin
    EXPECT_EQ(ReadVectRow(*t.data, 1), (std::vector<double>{10, 0, 0, 4}));
}

TEST(TraceBinRows, MeansOfFactorElementsFromJTimesFactor) {
    C2DTrace src(SAMPLE_2D_DOUBLE, 2, 6), dst(SAMPLE_2D_DOUBLE, 2, 3);
    setRow(src, 0, {7, 1, 2, 3, 4, 5});
    setRow(src, 1, {1, 1, 1, 1, 1, 1});
    TraceBinRows(&src, &dst, 1, 2);
    // Element 0 is copied, and element j ≥ 1 is the mean of source elements 2j and 2j+1: (2+3)/2 =
    // 2.5 and (4+5)/2 = 4.5. Row 1 is left at zero.
    EXPECT_EQ(ReadVectRow(*dst.data, 0), (std::vector<double>{7, 2.5, 4.5}));
    EXPECT_EQ(ReadVectRow(*dst.data, 1), std::vector<double>(3, 0.0));
    // a destination too wide for the factor is refused
    C2DTrace wide(SAMPLE_2D_DOUBLE, 2, 4);
    TraceBinRows(&src, &wide, 2, 2);
    // A width of 4 would need source element 3·2+1 = 7, past the six that exist, so nothing is
    // written.
    EXPECT_EQ(ReadVectRow(*wide.data, 0), std::vector<double>(4, 0.0));
}
