// Typed element access: the one conversion rule across the eight element
// classes, strided copies, fills, resizing, clones and assignment.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kFltMax = std::numeric_limits<float>::max();

// Lets NaN match NaN, which == never does.
bool sameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

// One value written through set() into a vector of each class, read back as
// double. Columns: s8, u8, s16, u16, s32, u32, float, double.
TEST(ConversionRule, WritesIntoEveryElementClass) {
    struct Case {
        const char* what;
        std::function<void(CdataVect&)> write;
        double expected[8];
    };
    // Per these cases, a double is truncated toward zero into 64 bits, and NaN, infinities and
    // values from 2^63 up give 0. The integer element keeps the low bits of that: 1e10 leaves
    // 1410065408 in 32 bits, 58368 in 16 bits (read signed as -7168) and 0 in the low byte.
    const Case cases[] = {
        {"300.7 truncates, then keeps the low bits",
         [](CdataVect& v) { v.set(0, 300.7); },
         {44, 44, 300, 300, 300, 300, double(300.7f), 300.7}},
        {"-1.5 truncates toward zero",
         [](CdataVect& v) { v.set(0, -1.5); },
         {-1, 255, -1, 65535, -1, 4294967295.0, -1.5, -1.5}},
        {"-0.9 truncates to 0",
         [](CdataVect& v) { v.set(0, -0.9); },
         {0, 0, 0, 0, 0, 0, double(-0.9f), -0.9}},
        {"200.0 wraps in a signed byte",
         [](CdataVect& v) { v.set(0, 200.0); },
         {-56, 200, 200, 200, 200, 200, 200, 200}},
        {"NaN gives 0 in every integer",
         [](CdataVect& v) { v.set(0, kNaN); },
         {0, 0, 0, 0, 0, 0, kNaN, kNaN}},
        {"2^63 is out of range: 0",
         [](CdataVect& v) { v.set(0, 0x1p63); },
         {0, 0, 0, 0, 0, 0, 0x1p63, 0x1p63}},
        {"-2^63 keeps its low bits, all 0",
         [](CdataVect& v) { v.set(0, -0x1p63); },
         {0, 0, 0, 0, 0, 0, -0x1p63, -0x1p63}},
        {"largest double below 2^63: low bits of 0x7FFFFFFFFFFFFC00",
         [](CdataVect& v) { v.set(0, 9223372036854774784.0); },
         {0, 0, -1024, 64512, -1024, 4294966272.0, 0x1p63, 9223372036854774784.0}},
        {"infinity", [](CdataVect& v) { v.set(0, -kInf); }, {0, 0, 0, 0, 0, 0, -kInf, -kInf}},
        {"2^32 + 5 keeps 5",
         [](CdataVect& v) { v.set(0, 4294967301.0); },
         {5, 5, 5, 5, 5, 5, 4294967296.0, 4294967301.0}},
        {"-(2^32 + 1) keeps all ones",
         [](CdataVect& v) { v.set(0, -4294967297.0); },
         {-1, 255, -1, 65535, -1, 4294967295.0, -4294967296.0, -4294967297.0}},
        {"beyond the float range rounds to infinity",
         [](CdataVect& v) { v.set(0, 1e300); },
         {0, 0, 0, 0, 0, 0, kInf, 1e300}},
        {"just above FLT_MAX rounds down to it",
         [](CdataVect& v) { v.set(0, 0x1.fffffefp127); },
         {0, 0, 0, 0, 0, 0, kFltMax, 0x1.fffffefp127}},
        {"float 1e10 truncates like a double",
         [](CdataVect& v) { v.set(0, 1e10f); },
         {0, 0, -7168, 58368, 1410065408, 1410065408, 1e10, 1e10}},
        {"int32 -1 sign-extends",
         [](CdataVect& v) { v.set(0, int32_t(-1)); },
         {-1, 255, -1, 65535, -1, 4294967295.0, -1, -1}},
        {"uint32 max is unsigned, rounded in float",
         [](CdataVect& v) { v.set(0, uint32_t(4294967295u)); },
         {-1, 255, -1, 65535, -1, 4294967295.0, 4294967296.0, 4294967295.0}},
        {"uint32 2^24 + 1 rounds to nearest in float",
         [](CdataVect& v) { v.set(0, uint32_t(16777217)); },
         {1, 1, 1, 1, 16777217, 16777217, 16777216, 16777217}},
        {"int16 -32768",
         [](CdataVect& v) { v.set(0, int16_t(-32768)); },
         {0, 0, -32768, 32768, -32768, 4294934528.0, -32768, -32768}},
        {"uint16 65535 zero-extends",
         [](CdataVect& v) { v.set(0, uint16_t(65535)); },
         {-1, 255, -1, 65535, 65535, 65535, 65535, 65535}},
        {"uint8 200 into signed",
         [](CdataVect& v) { v.set(0, uint8_t(200)); },
         {-56, 200, 200, 200, 200, 200, 200, 200}},
        {"int8 -56 sign-extends",
         [](CdataVect& v) { v.set(0, int8_t(-56)); },
         {-56, 200, -56, 65480, -56, 4294967240.0, -56, -56}},
    };
    // Each case writes into a fresh one-element vector of every class and reads it back as double.
    for (const Case& c : cases) {
        for (int k = 0; k < 8; ++k) {
            auto v = makeVect(kElementClasses[k].code, 1);
            c.write(*v);
            const double got = v->getValue(0);
            EXPECT_TRUE(sameValue(got, c.expected[k])) << c.what << " in " << kElementClasses[k].name
                                                       << ": got " << got << ", expected " << c.expected[k];
        }
    }
}

TEST(ConversionRule, ReadsIntoEveryRequestedType) {
    CdoubleVect d(1, 1);
    d.elements[0] = 511.9;
    int8_t c;
    uint8_t uc;
    int16_t s;
    uint16_t us;
    int32_t l;
    uint32_t ul;
    float f;
    double x;
    // Every overload converts the one stored 511.9 by the same rule: 511, then the low bits of the
    // target width.
    d.get(0, c);
    d.get(0, uc);
    d.get(0, s);
    d.get(0, us);
    d.get(0, l);
    d.get(0, ul);
    d.get(0, f);
    d.get(0, x);
    EXPECT_EQ(c, -1) << "511 truncated, low byte 255";
    EXPECT_EQ(uc, 255);
    EXPECT_EQ(s, 511);
    EXPECT_EQ(us, 511);
    EXPECT_EQ(l, 511);
    EXPECT_EQ(ul, 511u);
    EXPECT_EQ(f, 511.9f);
    EXPECT_EQ(x, 511.9);

    double viaPointer = 0;
    d.get(0, &viaPointer);
    EXPECT_EQ(viaPointer, 511.9);
    const CdataVect& base = d;
    // The pointer overload on a const base reference converts the same way.
    base.get(0, &c);
    EXPECT_EQ(c, -1);
    int16_t three[1];
    // getcopy returns how many items it copied, here one.
    EXPECT_EQ(base.getcopy(three, 0, 1), 1u);
    EXPECT_EQ(three[0], 511);

    Cubyte4Vect u(1, 1);
    // All bits set in an unsigned 32-bit element.
    u.elements[0] = 4294967295u;
    u.get(0, x);
    EXPECT_EQ(x, 4294967295.0) << "an unsigned 32-bit element reads as unsigned";
    u.get(0, l);
    // Into int32 the same bits read as -1.
    EXPECT_EQ(l, -1);
    u.get(0, c);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(u.getValue(0), 4294967295.0);

    CfloatVect fl(1, 1);
    fl.elements[0] = std::numeric_limits<float>::quiet_NaN();
    // NaN read into an integer gives 0, as it does on write.
    fl.get(0, l);
    EXPECT_EQ(l, 0);
    fl.get(0, x);
    EXPECT_TRUE(std::isnan(x));
}

TEST(ConversionRule, BlockCopiesFollowTheSameRule) {
    // Long copies convert in blocks, with a fast path for blocks of small values:
    // every element must come out as a single write of it would.
    std::vector<double> values;
    for (int i = 0; i < 16; ++i)
        values.push_back(-300.7 + 37.3 * i); // a block of small values
    for (int i = 0; i < 16; ++i)
        values.push_back(i == 5 ? kNaN : i == 9 ? 1e10 : -1.5 * i); // one value breaks the block
    for (int i = 0; i < 16; ++i)
        values.push_back(3e9 + 65537.25 * i); // beyond 32 bits
    for (double v : {-0x1p63, 2147483647.9, -2147483648.5, 0x1p31, -0.9})
        values.push_back(v); // the tail after the last block
    // 53 values: three groups of 16 and a tail of five.
    const auto src = doubles(values);
    // A float copy gives a second source, so blocks converted from float are checked too.
    CfloatVect floats(*src);
    for (const CdataVect* from :
         {static_cast<const CdataVect*>(src.get()), static_cast<const CdataVect*>(&floats)}) {
        for (const ElementClass& ec : kElementClasses) {
            // Assigning into an empty vector of each class converts the whole source.
            auto dst = makeVect(ec.code, 0);
            *dst = *from;
            ASSERT_EQ(dst->count, values.size());
            for (uint32_t i = 0; i < values.size(); ++i) {
                auto one = makeVect(ec.code, 1);
                // From floats the single write takes the float element itself, so both paths start
                // from the same rounded value.
                if (from == &floats)
                    one->set(0, floats.elements[i]);
                else
                    one->set(0, values[i]);
                EXPECT_TRUE(sameValue(dst->getValue(i), one->getValue(0)))
                    << ec.name << " from " << from->GetRuntimeClass()->m_lpszClassName << " element " << i;
            }
        }
    }
}

TEST(ConversionRule, SameWidthCopiesAreBitwise) {
    Cbyte2Vect s(3, 1);
    s.elements[0] = -1;
    s.elements[1] = -32768;
    s.elements[2] = 1234;
    uint16_t out[3];
    // Same width, different signedness: the bits move unchanged, so -1 reads as 65535 and -32768
    // as 32768.
    EXPECT_EQ(s.getcopy(out, 0, 3, 1), 3u);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[1], 32768);
    EXPECT_EQ(out[2], 1234);

    // Constructing from the signed vector keeps bits too, while the double copy reads the signed
    // values.
    Cubyte2Vect u(s);
    EXPECT_EQ(valuesOf(u), (std::vector<double>{65535, 32768, 1234}));
    CdoubleVect d(s);
    EXPECT_EQ(valuesOf(d), (std::vector<double>{-1, -32768, 1234}));
}

TEST(ElementAccess, CursorOperationsStepAndConvert) {
    Cbyte2Vect v(6, 1);
    v.cursorStep = 2;
    // putNext returns the cursor step and advances the cursor by it. Writes land at 0, 2 and 4,
    // elements 1, 3 and 5 stay 0, and 1.9 truncates to 1.
    EXPECT_EQ(v.putNext(1.9), 2);
    EXPECT_EQ(v.putNext(int32_t(70000)), 2); // 70000 - 65536
    // 65535 keeps its bits in the signed element and reads back as -1.
    EXPECT_EQ(v.putNext(uint16_t(65535)), 2);
    EXPECT_EQ(v.cursor, 6u);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{1, 0, 4464, 0, -1, 0}));
    v.cursor = 2;
    uint32_t ul;
    float f;
    // getNext reads at the cursor, 2 and then 4, converting into each requested type.
    v.getNext(ul);
    v.getNext(f);
    EXPECT_EQ(ul, 4464u);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(v.cursor, 6u);
}

TEST(ElementAccess, AddressAndValueIgnoreWidth) {
    Cubyte1Vect v(3, 2);
    for (uint8_t i = 0; i < 6; ++i)
        v.elements[i] = i;
    // getAddress takes an element index, not an item index, even in this width-2 vector.
    EXPECT_EQ(v.getAddress(3), v.elements + 3);
    // Element 1 plus component 2 is element 3.
    EXPECT_EQ(v.getValue(1, 2), 3.0) << "element index + component";
    std::unique_ptr<CdataVect> flat(v.cloneFlat());
    EXPECT_EQ(valuesOf(*flat), valuesOf(v));
}

TEST(ElementAccess, FitCountAndStridedCopies) {
    Cbyte4Vect v(10, 1);
    for (int32_t i = 0; i < 10; ++i)
        v.elements[i] = i;
    struct Case {
        uint32_t start, n, stride;
        std::vector<double> expected;
    };
    // Items are start, start + stride and so on while below count, at most n of them. From 4 by 2
    // that is 4, 6 and 8, with 10 dropped; from 9 by 4, 13 is dropped.
    const Case cases[] = {
        {1, 5, 2, {1, 3, 5, 7, 9}},
        {1, 6, 2, {1, 3, 5, 7, 9}}, // cut to what fits
        {0, 4, 1, {0, 1, 2, 3}},
        {7, 9, 1, {7, 8, 9}},
        {2, 3, 0, {2, 2, 2}}, // stride 0 repeats the start
        {9, 2, 4, {9}},
        {3, 0, 1, {}},
        {4, 4, 2, {4, 6, 8}}, // the last asked-for item would be exactly at count
        {0, 11, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        // Two spare slots beyond n; only the first got values are compared.
        std::vector<double> out(c.n + 2, -100.0);
        const uint32_t got = v.getcopy(out.data(), c.start, c.n, c.stride);
        ASSERT_EQ(got, c.expected.size()) << c.start << "," << c.n << "," << c.stride;
        out.resize(got);
        EXPECT_EQ(out, c.expected) << c.start << "," << c.n << "," << c.stride;
    }

    // TextCatcher captures stderr, so the message printed for each start at count can be checked.
    TextCatcher texts;
    double out[2] = {};
    EXPECT_EQ(v.getcopy(out, 10, 2, 1), 0u);
    EXPECT_EQ(v.fitCount(10, 1, 1), 0u);
    EXPECT_EQ(texts.stderrText(), "tried to start getcopy past end\ntried to start getcopy past end\n");
}

TEST(ElementAccess, StridedCopiesMoveWholeItems) {
    Cubyte2Vect v(4, 3); // items of three elements
    for (uint16_t i = 0; i < 12; ++i)
        v.elements[i] = i;
    double out[9] = {};
    // Items 1 and 3 are elements 3 to 5 and 9 to 11; item 5 would lie past the four items.
    EXPECT_EQ(v.getcopy(out, 1, 3, 2), 2u); // items 1 and 3
    EXPECT_EQ((std::vector<double>(out, out + 6)), (std::vector<double>{3, 4, 5, 9, 10, 11}));

    // Storage for three items of width 3: the two copied items, then zeros.
    Cubyte2Vect part(v, 1, 3, 2); // storage for 3 items, 2 filled
    EXPECT_EQ(part.width, 3);
    EXPECT_EQ(valuesOf(part), (std::vector<double>{3, 4, 5, 9, 10, 11, 0, 0, 0}));
}

TEST(ElementAccess, FillRangeIsCircular) {
    struct Case {
        int32_t from, to;
        std::vector<double> expected;
    };
    // An end outside 0 to count moves by one count: -2 becomes 8 and 12 becomes 2. -25 is still
    // outside at -15, so nothing is written. The upper end is excluded. From 8 to 2 the range
    // wraps and writes 8, 9, 0 and 1, equal ends write nothing, and 1.7 is stored as 1.
    const Case cases[] = {
        {8, 2, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
        {-2, 2, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
        {2, 5, {0, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
        {4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // 10 becomes 0: equal ends
        {9, 12, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {-25, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // still outside after one step: nothing
    };
    for (const Case& c : cases) {
        Cubyte1Vect v(10, 1);
        v.fillRange(c.from, c.to, 1.7);
        EXPECT_EQ(valuesOf(v), c.expected) << c.from << ".." << c.to;
    }
    Cubyte1Vect items(3, 2);
    // Whole items of width 2: items 2 and 0 get 300, stored as 44.
    items.fillRange(2, 1, 300.0); // items 2 and 0, whole items
    EXPECT_EQ(valuesOf(items), (std::vector<double>{44, 44, 0, 0, 44, 44}));
}

TEST(ElementAccess, FillConvertsOnceForAllElements) {
    for (const ElementClass& ec : kElementClasses) {
        auto v = makeVect(ec.code, 3);
        v->fill(-0.9);
        for (double x : valuesOf(*v))
            EXPECT_EQ(x, ec.code >= 7 ? double(ec.code == 7 ? -0.9f : -0.9) : 0.0) << ec.name;
    }
}

TEST(ElementAccess, SetCountResizesAndKeepsWhatFits) {
    Cbyte2Vect v(4, 1);
    v.elements[3] = 9;
    v.cursor = 5;
    // A cursor past the end is left alone when the count stays the same or grows.
    EXPECT_TRUE(v.setCount(4));
    EXPECT_EQ(v.cursor, 5u) << "same count: nothing changes";
    EXPECT_TRUE(v.setCount(6));
    // Growing keeps element 3 and zeroes the two new elements.
    EXPECT_EQ(valuesOf(v), (std::vector<double>{0, 0, 0, 9, 0, 0}));
    EXPECT_EQ(v.cursor, 5u);
    // Shrinking to 3 with the cursor at 5 resets it to 0.
    EXPECT_TRUE(v.setCount(3));
    EXPECT_EQ(v.cursor, 0u);
    EXPECT_EQ(v.count, 3u);
    EXPECT_TRUE(v.setWidth(2)) << "setWidth of a one-dimensional vector sets the count";
    EXPECT_EQ(v.count, 2u);
    EXPECT_EQ(v.width, 1);
}

TEST(ElementAccess, ReverseSwapsAroundTheMiddle) {
    CfloatVect v(5, 1);
    for (int i = 0; i < 5; ++i)
        v.elements[i] = float(i);
    v.reverse();
    // The middle of an odd count stays in place.
    EXPECT_EQ(valuesOf(v), (std::vector<double>{4, 3, 2, 1, 0}));
}

TEST(ElementAccess, CopyFromStopsAtTheEndOfThisVector) {
    Cubyte2Vect dst(10, 1);
    auto src = doubles({1, 2, 3, 4, 5, -1});
    // Writes from dst element 8, reading src from item 3. Only two places remain, so 4 and 5 land
    // and the rest of the request is cut.
    dst.copyFrom(8, src.get(), 5, 3);
    EXPECT_EQ(valuesOf(dst), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 4, 5})) << "at most 2 items";
    // -1 stored in an unsigned 16-bit element reads as 65535.
    dst.copyFrom(0, src.get(), 100, 4); // src has only two items from 4
    EXPECT_EQ(valuesOf(dst), (std::vector<double>{5, 65535, 0, 0, 0, 0, 0, 0, 4, 5}));

    // Copying from itself changes nothing.
    dst.copyFrom(0, &dst, 3, 5); // from itself: nothing
    EXPECT_EQ(dst.elements[0], 5);
    Cubyte2Vect none;
    none.copyFrom(0, src.get(), 1, 0); // no elements: nothing
    EXPECT_EQ(none.elements, nullptr);
}

TEST(ElementAccess, AssignmentIsADeepConvertingCopy) {
    auto src = doubles({1.5, -2.5, 300.2});
    src->cursorStep = 3;
    src->cursor = 2;
    Cubyte1Vect dst(7, 2);
    // Assignment takes width, count, cursor step and cursor from the source, and converts: -2.5
    // truncates to -2 and is stored as 254, and 300.2 is stored as 44.
    dst = *src;
    EXPECT_EQ(dst.width, 1);
    EXPECT_EQ(dst.count, 3u);
    EXPECT_EQ(dst.cursorStep, 3);
    EXPECT_EQ(dst.cursor, 2u);
    EXPECT_EQ(valuesOf(dst), (std::vector<double>{1, 254, 44}));
    src->set(0, 7.0);
    EXPECT_EQ(dst.elements[0], 1) << "no storage shared";

    Cubyte1Vect copy(dst); // the class's own copy constructor is deep too
    copy.elements[0] = 99;
    EXPECT_EQ(dst.elements[0], 1);
    copy = dst;
    EXPECT_EQ(copy.elements[0], 1);

    // A view of this very vector as the source.
    std::unique_ptr<CdataVect> view(dst.getArray(1));
    // The source is a view into dst from item 1, yet the result holds the old items 1 and 2.
    dst = *view;
    EXPECT_EQ(valuesOf(dst), (std::vector<double>{254, 44}));
    EXPECT_NE(dst.data, nullptr);
}

TEST(ElementAccess, AssignmentWithoutMemoryLeavesAnEmptyVector) {
    Cubyte1Vect big(2, 1);
    std::unique_ptr<CdataVect> view(big.getArray(0));
    // Pretend to be enormous: nothing is read before the allocation fails.
    view->count = 0xFFFFFFFFu;
    view->width = 0xFFFF;
    CdoubleVect dst(3, 1);
    dst.cursorStep = 4;
    TextCatcher texts;
    // The allocation fails. dst is left with count 0 and no elements but takes the source's width,
    // and it keeps its own cursor step.
    dst = *view;
    EXPECT_EQ(dst.count, 0u);
    EXPECT_EQ(dst.elements, nullptr);
    EXPECT_EQ(dst.width, 0xFFFF);
    EXPECT_EQ(dst.cursorStep, 4) << "the old cursor step stays";
    // Both clone forms return null after the same failure and report it on stderr.
    std::unique_ptr<CdataVect> failed(view->clone());
    EXPECT_EQ(failed, nullptr);
    std::unique_ptr<CdataVect> failedRange(view->clone(0, 0xFFFFFFFFu, 1));
    EXPECT_EQ(failedRange, nullptr);
    const std::string err = texts.stderrText();
    EXPECT_NE(err.find("arrayvect = operator memory failure!\n"), std::string::npos) << err;
    EXPECT_NE(err.find("clone() failed. Deleting cloneofthis\n"), std::string::npos) << err;
    EXPECT_NE(err.find("clone(...) failed. Deleting cloneofthis\n"), std::string::npos) << err;
    view->count = 0;
}

TEST(ElementAccess, ClonesKeepClassWidthAndCursor) {
    Cbyte2Vect v(5, 1);
    for (int16_t i = 0; i < 5; ++i)
        v.elements[i] = int16_t(i * 10);
    v.cursorStep = 2;
    v.cursor = 3;
    std::unique_ptr<CdataVect> all(v.clone());
    ASSERT_TRUE(all);
    // The clone has the same runtime class as the original.
    EXPECT_EQ(all->GetRuntimeClass(), RUNTIME_CLASS(Cbyte2Vect));
    EXPECT_EQ(valuesOf(*all), valuesOf(v));
    EXPECT_EQ(all->cursor, 3u);
    EXPECT_EQ(all->cursorStep, 2);

    // Items 1 and 3, then two zero items fill the four requested; the cursor is copied.
    std::unique_ptr<CdataVect> part(v.clone(1, 4, 2)); // items 1 and 3, then two zero
    ASSERT_TRUE(part);
    EXPECT_EQ(valuesOf(*part), (std::vector<double>{10, 30, 0, 0}));
    EXPECT_EQ(part->cursor, 3u);

    // createEmpty keeps the class and cursor step but holds no data and a zero cursor.
    std::unique_ptr<CdataVect> empty(v.createEmpty());
    EXPECT_EQ(empty->GetRuntimeClass(), RUNTIME_CLASS(Cbyte2Vect));
    EXPECT_EQ(empty->count, 0u);
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->cursorStep, 2);
    EXPECT_EQ(empty->cursor, 0u);
}
