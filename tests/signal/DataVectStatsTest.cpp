// Statistics and in-place arithmetic of the data vectors: ring ranges, the
// start values of minimum and maximum, the store rule, offsets and clamping.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SignalTestSupport.h"
#include "signal/Cbyte1Vect.h"
#include "signal/Cbyte2Vect.h"
#include "signal/Cbyte4Vect.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/Cubyte4Vect.h"

namespace {

// The vector is built with width 1 and sized to the list. Values go in through set, so each one
// passes through the class's own conversion.
template <class V> V vectOf(std::initializer_list<double> values) {
    V v(uint32_t(values.size()), 1);
    uint32_t i = 0;
    for (double x : values)
        v.set(i++, x);
    return v;
}

} // namespace

// getStats visits start up to end around the ring and returns the number of elements it visited.
// Start equal to end means the whole ring, and start greater than end wraps. For 3..1 that visits
// 4, 10 and 1: mean 5, min 1, max 10. An end equal to count behaves as the end of the ring.
TEST(VectStats, GetStatsWalksTheRing) {
    auto v = vectOf<CdoubleVect>({1, 2, 3, 4, 10});
    struct Case {
        int32_t start, end;
        int32_t visited;
        double mean, min, max;
    };
    const Case cases[] = {
        {0, 0, 5, 4.0, 1, 10}, // start = end: the whole ring
        {3, 1, 3, 5.0, 1, 10}, // elements 3, 4, 0
        {1, 3, 2, 2.5, 2, 3},  {4, 4, 5, 4.0, 1, 10},
        {0, 5, 5, 4.0, 1, 10}, // end = count is the end of the ring
    };
    for (const Case& c : cases) {
        double mean = -1, min = -1, max = -1;
        EXPECT_EQ(v.getStats(&mean, &min, &max, c.start, c.end), c.visited) << c.start << ".." << c.end;
        EXPECT_EQ(mean, c.mean) << c.start << ".." << c.end;
        EXPECT_EQ(min, c.min) << c.start << ".." << c.end;
        EXPECT_EQ(max, c.max) << c.start << ".." << c.end;
    }
}

// The minimum starts from the type's highest value and the maximum from its lowest. Each output is
// written only when an element is strictly beyond that start. All-zero bytes never raise the
// maximum above 0, so the caller's -7 stays. All-255 bytes never lower the minimum.
TEST(VectStats, MinAndMaxAreWrittenOnlyWhenMoved) {
    double mean = -7, min = -7, max = -7;
    Cubyte1Vect zeros(4, 1);
    EXPECT_EQ(zeros.getStats(&mean, &min, &max, 0, 0), 4);
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, -7.0) << "no element above the type's lowest value";

    mean = min = max = -7;
    Cubyte1Vect full(4, 1);
    full.fill(255);
    full.getStats(&mean, &min, &max, 0, 0);
    EXPECT_EQ(min, -7.0) << "no element below the type's highest value";
    EXPECT_EQ(max, 255.0);

    mean = min = max = -7;
    Cbyte2Vect lowest(2, 1);
    lowest.fill(-32768);
    lowest.getStats(&mean, &min, &max, 0, 0);
    EXPECT_EQ(max, -7.0);
    EXPECT_EQ(min, -32768.0);

    // For doubles, -1 is beyond both start values, so min and max both become -1.
    mean = min = max = 0;
    auto minusOnes = vectOf<CdoubleVect>({-1, -1});
    minusOnes.getStats(&mean, &min, &max, 0, 0);
    EXPECT_EQ(max, -1.0);
    EXPECT_EQ(min, -1.0);
}

// With count 0, getStats returns 0 and sets mean to 0 without dividing. min is left alone,
// getMeanSD gives sd 0, and mean() is 0 even when there is no storage at all.
TEST(VectStats, EmptyVectorsDivideByNothing) {
    Cubyte1Vect empty(0, 1);
    double mean = 5, min = 5, max = 5, sd = 5;
    EXPECT_EQ(empty.getStats(&mean, &min, &max, 0, 0), 0);
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(min, 5.0);
    EXPECT_EQ(empty.getMeanSD(&mean, &min, &max, &sd, 0, 0), 0);
    EXPECT_EQ(sd, 0.0);
    EXPECT_EQ(empty.mean(), 0.0);
    empty.rescale(0, 1); // nothing to do, and no division
    CdoubleVect none;
    EXPECT_EQ(none.mean(), 0.0);
}

// The SD is taken over the population. For 1, 2, 3, 4 the mean is 2.5, the squared deviations add
// to 2.25 + 0.25 + 0.25 + 2.25 = 5, and 5 / 4 = 1.25.
TEST(VectStats, MeanAndPopulationSD) {
    auto v = vectOf<Cubyte2Vect>({1, 2, 3, 4});
    double mean = 0, min = 0, max = 0, sd = 0;
    EXPECT_EQ(v.getMeanSD(&mean, &min, &max, &sd, 0, 0), 4);
    EXPECT_EQ(mean, 2.5);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(1.25)) << "divisor n, not n - 1";
    EXPECT_EQ(min, 1.0);
    EXPECT_EQ(max, 4.0);
    // The range 3..1 wraps to the values 4 and 1: mean 2.5 and SD 1.5.
    EXPECT_EQ(v.getMeanSD(&mean, &min, &max, &sd, 3, 1), 2) << "elements 3 and 0";
    EXPECT_EQ(mean, 2.5);
    EXPECT_EQ(sd, 1.5);

    // Long runs go through the blocked loops: compare with a plain sum.
    Cubyte1Vect big(1000, 1);
    double sum = 0, squares = 0;
    for (uint32_t i = 0; i < 1000; ++i)
        big.elements[i] = uint8_t((i * 37) % 256);
    for (uint32_t i = 0; i < 1000; ++i)
        sum += big.elements[i];
    for (uint32_t i = 0; i < 1000; ++i)
        squares += (big.elements[i] - sum / 1000) * (big.elements[i] - sum / 1000);
    big.getMeanSD(&mean, &min, &max, &sd, 0, 0);
    EXPECT_EQ(mean, sum / 1000);
    EXPECT_NEAR(sd, std::sqrt(squares / 1000), 1e-12);
    EXPECT_EQ(big.mean(), sum / 1000);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 255.0);
}

// The mixed values include -128 and 127 and the positive values include 0 and 100, so min and max
// are known for each class. Each stored value fits every class it is given to.
TEST(VectStats, MeanAndSDAgreeAcrossTheClasses) {
    // Small integers take an exact integer path, the others sum deviations in double.
    const std::vector<double> positive = {1, 5, 7, 3, 2, 100, 0, 9, 11};
    const std::vector<double> mixed = {-100, 5, -7, 3, -128, 127, 0};
    for (const ElementClass& ec : kElementClasses) {
        // Odd codes and codes from SAMPLE_FLOAT up are treated as signed and get the mixed values.
        const bool isSigned = ec.code % 2 == 1 || ec.code >= SAMPLE_FLOAT;
        const std::vector<double>& values = isSigned ? mixed : positive;
        auto v = makeVect(ec.code, uint32_t(values.size()));
        double sum = 0, squares = 0;
        for (uint32_t i = 0; i < values.size(); ++i) {
            v->set(i, values[i]);
            sum += values[i];
        }
        const double expectedMean = sum / double(values.size());
        for (double x : values)
            squares += (x - expectedMean) * (x - expectedMean);
        double mean = 0, min = 0, max = 0, sd = 0;
        EXPECT_EQ(v->getMeanSD(&mean, &min, &max, &sd, 0, 0), int32_t(values.size())) << ec.name;
        EXPECT_NEAR(mean, expectedMean, 1e-12) << ec.name;
        EXPECT_NEAR(sd, std::sqrt(squares / double(values.size())), 1e-12) << ec.name;
        EXPECT_EQ(min, isSigned ? -128.0 : 0.0) << ec.name;
        EXPECT_EQ(max, isSigned ? 127.0 : 100.0) << ec.name;
    }
}

// With width 3 the elements are 0, 10, 20, 30, 40, 50. mean() sums only the first count (2)
// elements, giving (0 + 10) / 2 = 5. max() scans all six.
TEST(VectStats, MeanCountsItemsNotElements) {
    Cubyte1Vect v(2, 3);
    for (uint8_t i = 0; i < 6; ++i)
        v.elements[i] = uint8_t(i * 10);
    EXPECT_EQ(v.mean(), 5.0) << "elements 0 and 1 over count 2";
    EXPECT_EQ(v.max(), 50.0) << "max looks at every element";
}

// Each result is converted back to the element type by truncation toward zero and wrapping modulo
// the type's range. Only a result too large for a 64-bit signed integer stores 0.
TEST(VectArithmetic, StoreRuleWrapsAndTruncates) {
    struct Case {
        const char* what;
        int32_t code;
        double before;
        void (*op)(CdataVect&);
        double after;
    };
    // The expected values follow from that rule: 400 mod 256 = 144, -200 + 256 = 56, 1.5 gives 1,
    // -1.5 gives -1, and -3 gives 253. In u16, 1000 × 70 - 5.5 = 69994.5 gives 69994 - 65536 =
    // 4458. For squares, 90000 - 65536 = 24464, 65537² - 2³² = 131073, and 46341² - 2³² =
    // -2147479015.
    const Case cases[] = {
        {"scale u8 200 x 2 wraps", SAMPLE_U8, 200, [](CdataVect& v) { v.scale(2.0); }, 144},
        {"scale s8 -100 x 2 wraps", SAMPLE_S8, -100, [](CdataVect& v) { v.scale(2.0); }, 56},
        {"scale u8 3 x 0.5 truncates", SAMPLE_U8, 3, [](CdataVect& v) { v.scale(0.5); }, 1},
        {"scale s8 -3 x 0.5 toward zero", SAMPLE_S8, -3, [](CdataVect& v) { v.scale(0.5); }, -1},
        {"subtract below zero wraps", SAMPLE_U8, 2, [](CdataVect& v) { v.subtract(5); }, 253},
        {"linear in u16", SAMPLE_U16, 1000, [](CdataVect& v) { v.linear(70.0, -5.5); }, 4458},
        {"linear in float", SAMPLE_FLOAT, 2, [](CdataVect& v) { v.linear(0.5, 0.25); }, 1.25},
        {"square keeps low bits (u8)", SAMPLE_U8, 20, [](CdataVect& v) { v.square(); }, 144},
        {"square keeps low bits (s16)", SAMPLE_S16, 300, [](CdataVect& v) { v.square(); }, 24464},
        {"square keeps low bits (u16)", SAMPLE_U16, 65535, [](CdataVect& v) { v.square(); }, 1},
        {"square keeps low bits (u32)", SAMPLE_U32, 65537, [](CdataVect& v) { v.square(); }, 131073},
        {"square keeps low bits (s32)", SAMPLE_S32, -46341, [](CdataVect& v) { v.square(); }, -2147479015},
        {"square in double", SAMPLE_DOUBLE, -1.5, [](CdataVect& v) { v.square(); }, 2.25},
        {"clipNegative in signed", SAMPLE_S16, -4, [](CdataVect& v) { v.clipNegative(); }, 0},
        {"clipNegative leaves unsigned", SAMPLE_U8, 200, [](CdataVect& v) { v.clipNegative(); }, 200},
        {"clipNegative turns NaN to 0", SAMPLE_DOUBLE, std::numeric_limits<double>::quiet_NaN(),
         [](CdataVect& v) { v.clipNegative(); }, 0},
        {"scale to 2^63 stores 0", SAMPLE_S32, 2, [](CdataVect& v) { v.scale(0x1p62); }, 0},
    };
    for (const Case& c : cases) {
        // Each case uses a one-element vector of its class. The starting value is converted by set
        // first, so -100 really is held as -100 in s8.
        auto v = makeVect(c.code, 1);
        v->set(0, c.before);
        c.op(*v);
        EXPECT_EQ(v->getValue(0), c.after) << c.what;
    }
}

// The operations cover all 2 × 3 elements: 3 × 2 = 6, then 6 - 1 = 5, then 5 × 2 + 1 = 11.
TEST(VectArithmetic, ScaleReachesEveryElementOfEveryItem) {
    Cbyte2Vect v(2, 3);
    v.fill(3);
    v.scale(2);
    EXPECT_EQ(valuesOf(v), std::vector<double>(6, 6.0));
    v.subtract(1);
    v.linear(2, 1);
    EXPECT_EQ(valuesOf(v), std::vector<double>(6, 11.0));
}

// In the unsigned classes, difference stores a - b + 128 and sum stores a + b - 128, both wrapped.
// For u8, 10 + 12 - 128 wraps to 150, and 200 + 100 - 128 = 172. For u32, 0 - 200 + 128 wraps to
// 2³² - 72. Signed classes and doubles store the plain results.
TEST(VectArithmetic, DifferenceAndSumOffsetTheUnsignedClasses) {
    struct Case {
        int32_t code;
        double a, b, difference, sum;
    };
    const Case cases[] = {
        {SAMPLE_U8, 10, 12, 126, 150}, {SAMPLE_U8, 200, 100, 228, 172},
        {SAMPLE_S8, 10, 12, -2, 22},   {SAMPLE_U16, 10, 12, 126, 65430}, // 22 - 128 wraps at 16 bits
        {SAMPLE_S16, 10, 12, -2, 22},  {SAMPLE_U32, 0, 200, 4294967224.0, 72},
        {SAMPLE_S32, 10, 12, -2, 22},  {SAMPLE_DOUBLE, 0.5, 0.25, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        auto a = makeVect(c.code, 1), b = makeVect(c.code, 1), out = makeVect(c.code, 1);
        a->set(0, c.a);
        b->set(0, c.b);
        out->difference(a.get(), b.get());
        EXPECT_EQ(out->getValue(0), c.difference) << "code " << c.code;
        out->sum(a.get(), b.get());
        EXPECT_EQ(out->getValue(0), c.sum) << "code " << c.code;
    }
    // The operands are read in this vector's type, by their own conversion.
    Cubyte1Vect out(1, 1);
    // The double operands are first converted to u8. 300.7 truncates to 300 and wraps to 44, and
    // -1.5 truncates to -1 and wraps to 255.
    auto a = doubles({300.7}), b = doubles({-1.5});
    out.difference(a.get(), b.get()); // 44 - 255 + 128
    EXPECT_EQ(out.elements[0], uint8_t(44 - 255 + 128));
}

TEST(VectArithmetic, SmoothingAndDifferencesUseTheRingPredecessor) {
    auto v = vectOf<Cubyte1Vect>({10, 20, 30, 40});
    v.smoothElement(0, 4.0); // 40 + (10 - 40) / 4 = 32.5
    EXPECT_EQ(v.elements[0], 32);
    v.smoothElement(1, 2.0); // 32 + (20 - 32) / 2 = 26
    EXPECT_EQ(v.elements[1], 26);

    auto d = vectOf<Cubyte1Vect>({10, 20, 5, 40});
    d.differenceAt(0); // 10 - 40 wraps
    EXPECT_EQ(d.elements[0], uint8_t(10 - 40));
    d.differenceAt(2); // 5 - 20 wraps
    EXPECT_EQ(d.elements[2], uint8_t(5 - 20));
    // In doubles nothing wraps: 4 - 1 = 3.
    auto f = vectOf<CdoubleVect>({1, 4});
    f.differenceAt(1);
    EXPECT_EQ(f.elements[1], 3.0);
}

// minIndex and maxIndex search [from, to) after clamping to the vector and return the first index
// holding the extreme value. In 0..5 the first 3 is at index 1 and the first 9 at index 2. Over
// the whole vector, 0 is at index 8 and 255 at index 7. An empty range returns 0.
TEST(VectArithmetic, MinAndMaxIndexRanges) {
    auto v = vectOf<Cubyte1Vect>({5, 3, 9, 3, 9, 1, 7, 255, 0, 8});
    struct Case {
        int32_t from, to, min, max;
    };
    const Case cases[] = {
        {-5, 100, 8, 7},                // clamped to the vector
        {0, 5, 1, 2},                   // the first of equal values wins
        {4, 4, 0, 0},                   // empty range
        {2, 5, 3, 2},    {0, -1, 8, 7}, // a negative end counts as beyond the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v.minIndex(c.from, c.to), c.min) << c.from << ".." << c.to;
        EXPECT_EQ(v.maxIndex(c.from, c.to), c.max) << c.from << ".." << c.to;
    }
    // No element is strictly beyond the type's starting extreme, so index 0 comes back even though
    // it lies outside 1..3.
    auto lows = vectOf<Cubyte1Vect>({0, 0, 0});
    EXPECT_EQ(lows.maxIndex(1, 3), 0) << "nothing above the lowest value";
    auto highs = vectOf<Cubyte1Vect>({255, 255, 255});
    EXPECT_EQ(highs.minIndex(1, 3), 0);
}

// Element 0 becomes x1 - x0. Each middle element becomes (x[i+1] - x[i] + previous result) / 2,
// and the last becomes x[n-1] - x[n-2]. For 0, 1, 4, 9, 16 that gives 1, (3 + 1) / 2 = 2, (5 + 2)
// / 2 = 3.5, (7 + 3.5) / 2 = 5.25 and 7.
TEST(VectArithmetic, DerivativeAveragesWithThePreviousResult) {
    auto d = vectOf<CdoubleVect>({0, 1, 4, 9, 16});
    d.derivative();
    EXPECT_EQ(valuesOf(d), (std::vector<double>{1, 2, 3.5, 5.25, 7}));

    auto s = vectOf<Cbyte2Vect>({0, 1, 4, 9, 16});
    s.derivative(); // halving toward zero: (4-1+1)/2, (9-4+2)/2 = 3, (16-9+3)/2
    EXPECT_EQ(valuesOf(s), (std::vector<double>{1, 2, 3, 5, 7}));

    auto n = vectOf<Cbyte2Vect>({10, 0, 0});
    n.derivative(); // -10, (0 - 0 - 10) / 2 = -5, 0 - 0
    EXPECT_EQ(valuesOf(n), (std::vector<double>{-10, -5, 0}));

    auto u = vectOf<Cubyte1Vect>({5, 3, 3});
    u.derivative(); // 3-5 wraps to 254; (3-3+254)/2 = 127; 3-3
    EXPECT_EQ(valuesOf(u), (std::vector<double>{254, 127, 0}));

    auto u32 = vectOf<Cubyte4Vect>({5, 3, 3});
    u32.derivative(); // unsigned 32-bit: (0 + 4294967294) >> 1
    EXPECT_EQ(valuesOf(u32), (std::vector<double>{4294967294.0, 2147483647.0, 0}));

    auto two = vectOf<CfloatVect>({2, 7});
    two.derivative();
    EXPECT_EQ(valuesOf(two), (std::vector<double>{5, 5}));
    auto one = vectOf<CfloatVect>({2});
    one.derivative(); // nothing to difference
    EXPECT_EQ(valuesOf(one), (std::vector<double>{2}));
}

// Each element becomes x × factor / reference, clamped to the type's range. 10 × 100 / 2 = 500
// clamps to 255, 10 × 100 / 40 = 25, and a zero reference stores 0.
TEST(VectArithmetic, NormalizeByClampsAndGuards) {
    auto v = vectOf<Cubyte1Vect>({10, 10, 10});
    auto ref = doubles({2, 0, 40});
    v.normalizeBy(ref.get(), 100.0);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{255, 0, 25})) << "500 clamps, reference 0 gives 0";

    auto s = vectOf<Cbyte1Vect>({10});
    auto neg = doubles({-1});
    // 10 × 100 / -1 = -1000 clamps to the s8 lowest value, -128.
    s.normalizeBy(neg.get(), 100.0);
    EXPECT_EQ(s.elements[0], -128);

    auto w = vectOf<Cubyte1Vect>({10, 10});
    w.normalizeBy(ref.get(), 100.0);
    EXPECT_EQ(valuesOf(w), (std::vector<double>{10, 10}))
        << "a reference of different length changes nothing";
}

// Output k is the mean of source items k × n up to k × n + n - 1. For s16 the mean of 1, 2, 3 is
// 2. The source needs at least count × n items, 4 × 3 = 12 here. With 11 items the output keeps
// its zero fill.
TEST(VectArithmetic, BinFromNeedsEnoughSource) {
    auto src = doubles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Cbyte2Vect v(4, 1);
    v.binFrom(src.get(), 3);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{2, 5, 8, 11}));
    src->setCount(11);
    Cbyte2Vect w(4, 1);
    w.binFrom(src.get(), 3);
    EXPECT_EQ(valuesOf(w), (std::vector<double>{0, 0, 0, 0})) << "11 source items are too few";
    CdoubleVect halves(2, 1);
    // With n = 2, (1 + 2) / 2 = 1.5 and (3 + 4) / 2 = 3.5 keep their fractions in doubles.
    halves.binFrom(src.get(), 2);
    EXPECT_EQ(valuesOf(halves), (std::vector<double>{1.5, 3.5}));
}

// The minimum maps to the low bound and the maximum to the high bound, with everything in between
// placed linearly: 2, 4, 6 become -1, 0, 1. When all values are equal there is no range, and every
// element takes the low bound.
TEST(VectArithmetic, RescaleMapsMinimumAndMaximum) {
    auto v = vectOf<CdoubleVect>({2, 4, 6});
    v.rescale(-1, 1);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{-1, 0, 1}));

    auto u = vectOf<Cubyte1Vect>({10, 20, 30});
    u.rescale(0, 200);
    EXPECT_EQ(valuesOf(u), (std::vector<double>{0, 100, 200}));

    auto flat = vectOf<CdoubleVect>({3, 3, 3});
    flat.rescale(-1, 1); // no range: the whole vector is the minimum
    EXPECT_EQ(valuesOf(flat), (std::vector<double>{-1, -1, -1}));
    auto flatBytes = vectOf<Cubyte1Vect>({0, 0});
    flatBytes.rescale(5, 9);
    EXPECT_EQ(valuesOf(flatBytes), (std::vector<double>{5, 5}));
}

// The maximum starts from the type's lowest value, so a vector of -128 still reports -128.
TEST(VectArithmetic, MaxStartsFromTheLowestValue) {
    auto v = vectOf<Cbyte1Vect>({-128, -128});
    EXPECT_EQ(v.max(), -128.0);
    auto d = vectOf<CdoubleVect>({-3, -2, -5});
    EXPECT_EQ(d.max(), -2.0);
}

// The view starts at element 2, so its count is 5 - 2 = 3. Scaling reaches only elements 2 to 4,
// and the view's mean is (30 + 40 + 50) / 3 = 40.
TEST(VectArithmetic, OperationsWorkThroughAView) {
    auto v = vectOf<Cubyte2Vect>({1, 2, 3, 4, 5});
    std::unique_ptr<CdataVect> view(v.getArray(2));
    view->scale(10);
    EXPECT_EQ(view->mean(), 40.0);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{1, 2, 30, 40, 50}));
}
