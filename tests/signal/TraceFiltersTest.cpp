/*
 * Checks the FIR and sample-repair routines on small traces whose outputs can be worked out by
 * hand. ReadFirCoefficients turns a file of numbers into taps, FirFileOffsets places them around
 * sample zero, and TraceFir1D and TraceFir2D apply taps along a ring or along rows. The dialog
 * tests join these through TraceFirFilter: it asks the scripted user for a file, remembers the
 * chosen name in the test's own settings file, and reports a file that gives nothing. The
 * remaining tests cover the fixed 21-tap low pass, zero filling, the difference ratio and the
 * gate, with the expected samples traced in each case.
 */
#include "signal/TraceFilters.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "platform/profile/ProfileIni.h"
#include "signal/C2DTrace.h"
#include "signal/FirFilterData.h"
#include "signal/TraceSpectra.h"
#include "signal/ZZTrace.h"
#include "support/ScriptedUi.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace {

// The scripted user and a settings file of the test's own.
class FirDialog : public ::testing::Test {
protected:
    // Pointing the profile at a file in the test's own folder keeps the remembered FIR file name
    // from carrying over between tests.
    void SetUp() override { theProfile.SetPath(dir.file("settings.ini")); }
    TempDir dir;
    ScriptedUi user;
    // Declared after user, so the scripted user is installed for the whole test and removed before
    // the user is destroyed.
    ScopedUi installed{user};
};

} // namespace

TEST(ReadFirCoefficients, EveryNumberCountsAndMissingFilesAreTold) {
    TempDir dir;
    struct Case {
        const char* text;
        std::vector<double> expect;
    };
    // An empty or blank file gives 0 taps rather than an error. Reading stops at the first word
    // that is no number, so the 5 after x is never taken.
    const std::vector<Case> cases = {
        {"0.25\n0.5\n0.25\n", {0.25, 0.5, 0.25}},
        {"0.25\n0.5\n0.25", {0.25, 0.5, 0.25}}, // no final line break: the last one still counts
        {"1 2\t3", {1, 2, 3}},
        {"", {}},
        {"  \n", {}},
        {"4\nx\n5\n", {4}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("fir.txt", std::string(c.text));
        std::vector<double> out(10, -9);
        const int n = ReadFirCoefficients(path, out.data(), 10);
        ASSERT_EQ(n, int(c.expect.size())) << c.text;
        EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + n), c.expect) << c.text;
    }
    double one;
    // A missing file gives -1, which callers can tell apart from the 0 of a file that holds no
    // numbers.
    EXPECT_EQ(ReadFirCoefficients(dir.file("absent.txt"), &one, 1), -1);
    // A pipe or a folder under the chosen name is refused at once, never waited on.
    EXPECT_EQ(ReadFirCoefficients(dir.path(), &one, 1), -1);
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_TRUE(makeFifo(fifo));
    int fromFifo = 0;
    // Opening a FIFO for reading blocks until a writer appears, so the call would hang if it
    // opened the pipe without first checking what kind of file it is.
    EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] { fromFifo = ReadFirCoefficients(fifo, &one, 1); }));
    EXPECT_EQ(fromFifo, -1);

    std::string many;
    for (int i = 0; i < 250; ++i)
        many += std::to_string(i) + "\n";
    std::vector<double> out(kMaxFirTaps + 5, -1);
    // Of 250 numbers only kMaxFirTaps are taken, and the slot just past them keeps its -1, so
    // nothing is written beyond the limit given.
    EXPECT_EQ(ReadFirCoefficients(dir.write("many.txt", many), out.data(), kMaxFirTaps), kMaxFirTaps);
    EXPECT_EQ(out[kMaxFirTaps], -1);
}

TEST(FirFileOffsets, CentredForOddCountsOneMoreBeforeForEven) {
    int three[3], two[2];
    FirFileOffsets(three, 3);
    FirFileOffsets(two, 2);
    // Three taps sit at -1, 0 and 1; two taps have no centre, so the extra one goes before sample
    // zero.
    EXPECT_EQ(std::vector<int>(three, three + 3), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(std::vector<int>(two, two + 2), (std::vector<int>{-1, 0}));
}

TEST(TraceFir1D, LeadInCopiesThenWindowsIncludingSamplesAfterTheRange) {
    const int offsets[] = {-1, 0, 1};
    const double coefs[] = {0.25, 0.5, 0.25};
    auto src = traceOf({8, 0, 4, 8, 0, 4, 100});
    auto dst = traceOf(std::vector<double>(7, -1));
    // The lowest offset, -1, gives a lead of one copied sample. Output 4 reaches sample 6, past
    // the five-sample range: 0.25×0 + 0.5×4 + 0.25×100 = 27. Outputs 5 and 6 keep their -1.
    TraceFir1D(src.get(), dst.get(), 1, 0, 5, offsets, coefs, 3);
    // first output copies sample 1; output j is 0.25 s[j-1] + 0.5 s[j] + 0.25 s[j+1] from sample 1
    EXPECT_EQ(samples(*dst), (std::vector<double>{0, 4, 5, 3, 27, -1, -1}));
}

TEST(TraceFir1D, InPlaceEqualsIntoAnotherTraceAndWrapsAroundTheRing) {
    const int offsets[] = {-2, 0, 1, 3};
    const double coefs[] = {0.5, 1, -2, 0.25};
    const std::vector<double> v = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    auto a = traceOf(v), other = traceOf(v);
    TraceFir1D(a.get(), other.get(), 6, 6, 8, offsets, coefs, 4);
    // Equality with the run into another trace shows that in-place outputs never feed later
    // outputs.
    TraceFir1D(a.get(), a.get(), 6, 6, 8, offsets, coefs, 4);
    EXPECT_EQ(samples(*a), samples(*other));
    // output at sample 9 (j = 3): 0.5 s[7] + s[9] - 2 s[0] + 0.25 s[2]
    EXPECT_DOUBLE_EQ(other->data->getValue(9u), 0.5 * 6 + 3 - 2 * 3 + 0.25 * 4);
    // Offset -2 gives a lead of two, so samples 6 and 7 are copied unchanged; the eight outputs
    // run 6 to 9 and then 0 to 3 round the ten-sample ring.
    EXPECT_EQ(other->data->getValue(6u), 2);
    EXPECT_EQ(other->data->getValue(7u), 6);
}

TEST(TraceFir2D, FiltersAlongRowsWithZerosBeyondAndKeepsElementZero) {
    const int offsets[] = {-1, 0, 1};
    const double coefs[] = {1, 10, 100};
    C2DTrace t(SAMPLE_2D_DOUBLE, 2, 4);
    const std::vector<double> r0 = {9, 1, 2, 3}, r1 = {7, 5, 0, 1};
    WriteVectRow(*t.data, 0, r0.data(), 4);
    WriteVectRow(*t.data, 1, r1.data(), 4);
    // Row 0's element 0 stays 9. Element 1 = 1×0 + 10×1 + 100×2 = 210, where the 0 comes from
    // before the row's start; element 3 = 1×2 + 10×3 + 100×0 = 32.
    TraceFir2D(&t, &t, 1, 1, 2, offsets, coefs, 3); // rows 1, then 0
    EXPECT_EQ(ReadVectRow(*t.data, 0), (std::vector<double>{9, 210, 321, 32}));
    EXPECT_EQ(ReadVectRow(*t.data, 1), (std::vector<double>{7, 50, 105, 10}));
}

TEST(TraceFir2D, AFilterAsLongAsTheRowDoesNothing) {
    std::vector<int> offsets(21);
    FirFileOffsets(offsets.data(), 21);
    const std::vector<double> coefs(21, 1.0);
    C2DTrace t(SAMPLE_2D_DOUBLE, 1, 21);
    std::vector<double> row(21);
    std::iota(row.begin(), row.end(), 1.0);
    WriteVectRow(*t.data, 0, row.data(), 21);
    // Twenty-one taps span as much as the 21-element row, and the row comes back unchanged,
    // although all-one taps would change any output they reached.
    TraceFir2D(&t, &t, 0, 0, 1, offsets.data(), coefs.data(), 21);
    EXPECT_EQ(ReadVectRow(*t.data, 0), row);
}

TEST(TraceLowPass21, FirstTenPassAndAConstantIsScaledOncePerPass) {
    std::vector<double> v(120, 100.0);
    for (int i = 0; i < 10; ++i)
        v[size_t(i)] = i * 7.0;
    auto t = traceOf(v);
    // Sample 60 ends as 100 × s³, while a single TraceFir1D pass scales the constant once, so
    // TraceLowPass21 applies the taps three times. The first ten samples come through unchanged.
    TraceLowPass21(t.get(), t.get(), 0, 0, 100);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(t->data->getValue(i), i * 7.0) << i;
    // sample 60 saw only filtered 100s in each pass; sample 110 lies beyond the range
    const double s = 0.99998;
    EXPECT_NEAR(t->data->getValue(60u), 100 * s * s * s, 1e-9);
    EXPECT_EQ(t->data->getValue(110u), 100.0);

    auto flat = traceOf(std::vector<double>(50, 50.0));
    TraceFir1D(flat.get(), flat.get(), 0, 0, 40, kLowPass21Offsets, kLowPass21Coefs, 21);
    EXPECT_NEAR(flat->data->getValue(30u), 50 * s, 1e-9);
}

TEST(TraceZeros, FillForwardBackwardAndInterpolate) {
    struct Case {
        const char* what;
        void (*fill)(ZZTrace*);
        std::vector<double> in;
        uint32_t head;
        std::vector<double> out;
    };
    // Forward from head 4 walks 7, 0, 0, 0, 5, 0 and gives 7, 7, 7, 7, 5, 5. Interpolating across
    // the ring's end with head 3 joins the 3 at slot 3 to the 6 at slot 1 through 4 and 5, while
    // the zero after the last nonzero sample stays. Zeros with no nonzero sample before them, or
    // after them going backward, stay zero.
    const std::vector<Case> cases = {
        {"forward", TraceFillZerosForward, {0, 0, 5, 0, 7, 0}, 0, {0, 0, 5, 5, 7, 7}},
        {"backward", TraceFillZerosBackward, {0, 0, 5, 0, 7, 0}, 0, {5, 5, 5, 7, 7, 0}},
        {"forward from head 4", TraceFillZerosForward, {0, 0, 5, 0, 7, 0}, 4, {7, 7, 5, 5, 7, 7}},
        {"all zero forward", TraceFillZerosForward, {0, 0, 0}, 1, {0, 0, 0}},
        {"all zero backward", TraceFillZerosBackward, {0, 0, 0}, 2, {0, 0, 0}},
        {"interpolate", TraceInterpolateZeros, {2, 0, 0, 8}, 0, {2, 4, 6, 8}},
        {"ends stay zero", TraceInterpolateZeros, {0, 2, 0, 4, 0}, 0, {0, 2, 3, 4, 0}},
        {"across the ring's end", TraceInterpolateZeros, {0, 6, 0, 3, 0}, 3, {5, 6, 0, 3, 4}},
        {"all zero interpolate", TraceInterpolateZeros, {0, 0}, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        auto t = traceOf(c.in, c.head);
        c.fill(t.get());
        EXPECT_EQ(samples(*t), c.out) << c.what;
    }
}

TEST(TraceDiffRatio, RatioTimesThousandOverTheShortestTrace) {
    auto a = traceOf({3, 5, 9, 9}), b = traceOf({1, 1, 1}), c = traceOf({2, 0, 4, 4, 4});
    auto out = traceOf({-1, -1, -1, -1, -1});
    TraceDiffRatio(a.get(), b.get(), c.get(), out.get());
    // Only the shortest trace's three samples are written: (3 - 1) / 2 × 1000 = 1000, a zero
    // divisor gives 0, and (9 - 1) / 4 × 1000 = 2000. The output's last two samples keep their -1.
    EXPECT_EQ(samples(*out), (std::vector<double>{1000, 0, 2000, -1, -1}));
}

TEST(TraceGateBelow, ZeroesWhereTheGateIsStrictlyBelowAndWrapsEachIndex) {
    auto target = traceOf({1, 2, 3}), gate = traceOf({5, 1, 2, 9});
    // Target indices 2, 0, 1, 2 pair with gate indices 1, 2, 3, 0. Only the gate's 1 is below 2.0,
    // so only target sample 2 is zeroed; the gate's 2, equal to the limit, leaves sample 0 alone.
    TraceGateBelow(target.get(), gate.get(), 2.0, 2, 1, 4);
    // target 2,0,1,2 against gate 1,2,9,5
    EXPECT_EQ(samples(*target), (std::vector<double>{1, 2, 0}));
}

TEST_F(FirDialog, TheChosenFileIsRememberedAndFiltersTheTrace) {
    const std::string path = dir.write("taps.txt", std::string("0.25\n0.5\n0.25"));
    // With no setting stored yet, the dialog offers fir.txt; the scripted answer replaces it with
    // the test's file.
    user.answerDialog<CFirFilterDlgData>([&](CFirFilterDlgData& d) {
        EXPECT_EQ(d.fileName, "fir.txt");
        d.fileName = path;
    });
    auto t = traceOf({8, 0, 4, 8});
    TraceFirFilter(t.get(), t.get(), 0, 0, 3);
    // Sample 0 is the lead copy, sample 1 = 0.25×8 + 0.5×0 + 0.25×4 = 3 and sample 2 = 0.25×0 +
    // 0.5×4 + 0.25×8 = 4; sample 3 lies outside the three outputs.
    EXPECT_EQ(samples(*t), (std::vector<double>{8, 3, 4, 8}));
    EXPECT_EQ(theProfile.GetString("FIR filter", "filename", ""), path);
    EXPECT_TRUE(user.messages.empty());
    // Every wait cursor shown while filtering was taken down again.
    EXPECT_EQ(user.waitCursorDepth, 0);
}

TEST_F(FirDialog, AFileThatGivesNothingIsReportedAndFiltersNothing) {
    dir.write("empty.txt", std::string("\n"));
    // A missing file (-1) and a file holding only a line break (0 taps) are each reported once, in
    // a message naming the FIR filter file, and the trace is left as it was.
    for (const std::string name : {"absent.txt", "empty.txt"}) {
        user.answerDialog<CFirFilterDlgData>([&](CFirFilterDlgData& d) { d.fileName = dir.file(name); });
        auto t = traceOf({8, 0, 4, 8});
        TraceFirFilter(t.get(), t.get(), 0, 0, 4);
        EXPECT_EQ(samples(*t), (std::vector<double>{8, 0, 4, 8}));
        ASSERT_EQ(user.messages.size(), 1u) << name;
        EXPECT_TRUE(user.shown("FIR filter file")) << name;
        user.messages.clear();
    }
}

TEST_F(FirDialog, CancelLeavesTraceAndSettingAlone) {
    user.cancelDialog<CFirFilterDlgData>();
    auto t = traceOf({8, 0, 4, 8});
    TraceFirFilter(t.get(), t.get(), 0, 0, 4);
    EXPECT_EQ(samples(*t), (std::vector<double>{8, 0, 4, 8}));
    // The default comes back, so no file name was stored.
    EXPECT_EQ(theProfile.GetString("FIR filter", "filename", "unset"), "unset");
}
