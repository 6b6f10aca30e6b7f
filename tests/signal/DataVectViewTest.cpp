// Views, reshaping, decimation, linear resampling and image sampling.

#include <gtest/gtest.h>

#include <cmath>

#include "SignalTestSupport.h"
#include "signal/Cbyte1Vect.h"
#include "signal/Cbyte2Vect.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"

// getArray(2) gives a view of the same class with null data, first element at elements + 2 and
// count 6 - 2 = 4. Its cursor step and cursor are 1 and 0, whatever the owner's 3 and 4.
TEST(VectViews, AViewLooksIntoTheStorageAndOwnsNothing) {
    Cubyte2Vect v(6, 1);
    for (uint16_t i = 0; i < 6; ++i)
        v.elements[i] = uint16_t(i + 1);
    v.cursor = 4;
    v.cursorStep = 3;
    void* storage = v.data;
    {
        std::unique_ptr<CdataVect> view(v.getArray(2));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetRuntimeClass(), RUNTIME_CLASS(Cubyte2Vect));
        EXPECT_EQ(view->data, nullptr);
        EXPECT_EQ(view->getAddress(0), v.elements + 2);
        EXPECT_EQ(view->count, 4u);
        EXPECT_EQ(view->width, 1);
        EXPECT_EQ(view->cursorStep, 1);
        EXPECT_EQ(view->cursor, 0u);
        view->set(0, 100.0);
        EXPECT_EQ(v.elements[2], 100) << "writes go through to the viewed vector";
        // zero and freeData act only on data, which a view does not have. Both leave it unchanged
        // with count 4.
        view->zero();
        view->freeData();
        EXPECT_EQ(view->count, 4u) << "a view has no storage to free";
    } // deleting the view frees nothing (AddressSanitizer would see a bad free)
    EXPECT_EQ(v.data, storage);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{1, 2, 100, 4, 5, 6}));

    // getArrayAtCursor starts at the owner's cursor 4 and covers the remaining 6 - 4 = 2 items.
    std::unique_ptr<CdataVect> atCursor(v.getArrayAtCursor());
    EXPECT_EQ(atCursor->getAddress(0), v.elements + 4);
    EXPECT_EQ(atCursor->count, 2u);
}

// Start 3 equals the count of 3, so it is rejected. The message goes to stderr and the log, and
// the view falls back to the whole vector.
TEST(VectViews, ABadStartViewsTheWholeVector) {
    CdoubleVect v(3, 1);
    TextCatcher texts;
    std::unique_ptr<CdataVect> view(v.getArray(3));
    EXPECT_EQ(texts.stderrText(), "datavect bad index for getArray\n");
    EXPECT_NE(texts.logText().find("datavect bad index for getArray\n"), std::string::npos);
    EXPECT_EQ(view->getAddress(0), v.elements);
    EXPECT_EQ(view->count, 3u);
}

// Resizing a view allocates new zero-filled storage for it without copying the viewed elements.
// From then on its writes no longer reach the owner.
TEST(VectViews, ResizingAViewGivesItStorageOfItsOwn) {
    Cbyte2Vect v(4, 1);
    v.fill(7);
    std::unique_ptr<CdataVect> view(v.getArray(1));
    ASSERT_TRUE(view->setCount(5));
    EXPECT_NE(view->data, nullptr);
    EXPECT_EQ(valuesOf(*view), std::vector<double>(5, 0.0)) << "the viewed elements are not copied";
    view->fill(1);
    EXPECT_EQ(valuesOf(v), std::vector<double>(4, 7.0)) << "the viewed vector is left alone";
}

// Narrowed to 3 items, the view slides in steps of 3 over 0..2, 3..5 and 6..8, giving means 1, 4
// and 7. advanceView returns the step. After three steps it sits at element 9, so -8 brings it to
// element 1.
TEST(VectViews, OneViewWalksAlongABuffer) {
    Cubyte1Vect v(10, 1);
    for (uint8_t i = 0; i < 10; ++i)
        v.elements[i] = i;
    std::unique_ptr<CdataVect> view(v.getArray(0));
    view->count = 3;
    std::vector<double> means;
    for (int k = 0; k < 3; ++k) {
        means.push_back(view->mean());
        EXPECT_EQ(view->advanceView(3), 3);
    }
    EXPECT_EQ(means, (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(view->count, 3u) << "advancing keeps the count";
    EXPECT_EQ(view->advanceView(-8), -8);
    EXPECT_EQ(view->getValue(0), 1.0);
    view->setViewAddress(v.elements + 5);
    EXPECT_EQ(view->getValue(0), 5.0);

    // Through the typed class, setViewAddress updates the typed elements pointer itself.
    auto* typed = static_cast<Cubyte1Vect*>(view.get());
    typed->setViewAddress(v.elements + 6);
    EXPECT_EQ(typed->elements, v.elements + 6);
}

// advanceView on an owner moves elements to index 2 but leaves data in place. zero with count 2
// then clears data[0] and data[1], not the elements being viewed.
TEST(VectViews, MovingAnOwnersElementsLeavesStorageOperationsOnItsStorage) {
    Cubyte1Vect v(4, 1);
    v.fill(9);
    v.advanceView(2);
    v.count = 2;
    v.zero(); // acts on data: count x width x elemSize bytes from data
    v.setViewAddress(v.data);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{0, 0}));
    v.count = 4;
    EXPECT_EQ(valuesOf(v), (std::vector<double>{0, 0, 9, 9}));
}

// flatten turns 4 items of width 3 into 12 single elements and keeps the same block.
TEST(VectViews, FlattenTurnsItemsIntoElements) {
    Cubyte2Vect v(4, 3);
    void* storage = v.data;
    EXPECT_EQ(v.flatten(), 12u);
    EXPECT_EQ(v.count, 12u);
    EXPECT_EQ(v.width, 1);
    EXPECT_EQ(v.data, storage);
}

// The destination gets src[k × stride] for k up to src.count / stride, and also no further than
// its own count. With stride 3 that is 10 / 3 = 3 values: 0, 302.1 and 604.2, stored as u16 by
// truncation.
TEST(VectDecimation, EveryStrideThElementConvertedByTheDestination) {
    CdoubleVect src(10, 1);
    for (int i = 0; i < 10; ++i)
        src.elements[i] = 100.7 * i;
    Cubyte2Vect dst(100, 1);
    dst.fill(5);
    src.decimateTo(3, &dst);
    EXPECT_EQ(dst.elements[0], 0);
    EXPECT_EQ(dst.elements[1], 302); // 302.1 truncated
    EXPECT_EQ(dst.elements[2], 604);
    EXPECT_EQ(dst.elements[3], 5) << "10 / 3 = 3 elements only; element 9 is not taken";

    Cbyte1Vect small(2, 1);
    // With stride 1 the two destination elements limit the copy: 0 and 100.7, which truncates to
    // 100.
    src.decimateTo(1, &small); // limited by the destination's count
    EXPECT_EQ(valuesOf(small), (std::vector<double>{0, 100}));
    src.decimateTo(0, &small); // a stride of 0 is outside the callers' limits: nothing
    EXPECT_EQ(valuesOf(small), (std::vector<double>{0, 100}));
}

// Source item i is placed at output position i × outCount / (srcCount - 1), and the outputs in
// between are interpolated along each segment. For 0, 10, 20 into 4, the sources sit at 0, 2 and
// 4, so outputs 1 and 3 become 5 and 15. Negative interpolated values store 0, except the first
// output, which copies source 0 as it is.
TEST(VectResampling, ExamplesOfTheLinearStretch) {
    struct Case {
        const char* what;
        std::vector<double> src;
        uint32_t outCount;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"three values into four", {0, 10, 20}, 4, {0, 5, 10, 15}},
        {"negative values store 0", {5, -5}, 4, {5, 2.5, 0, 0}},
        {"shrinking extrapolates each segment", {0, 1, 0, 1, 0}, 2, {0, 2}},
        {"a peak between samples", {0, 8, 4}, 4, {0, 4, 8, 6}},
        {"a single value fills element 0 only", {3}, 4, {3, -1, -1, -1}},
        {"the first value is not clamped", {-2, 2}, 2, {-2, 0}},
        {"one output element", {1, 2, 3}, 1, {1}},
    };
    for (const Case& c : cases) {
        auto src = doubles(c.src);
        CdoubleVect out(c.outCount, 1);
        out.fill(-1);
        out.resampleFrom(src.get());
        EXPECT_EQ(valuesOf(out), c.expected) << c.what;
    }
}

TEST(VectResampling, UpsamplingInterpolatesLinearlyInEveryClass) {
    // 512 samples of a ramp stretched over 1024: source i lies at i x 1024 / 511.
    std::vector<double> ramp(512);
    for (uint32_t i = 0; i < 512; ++i)
        ramp[i] = 0.25 * i;
    auto src = doubles(ramp);
    // Float classes must match the exact ramp within 1e-4. Integer classes must lie within one
    // step below it, because they truncate.
    for (const ElementClass& ec : kElementClasses) {
        auto out = makeVect(ec.code, 1024);
        out->resampleFrom(src.get());
        for (uint32_t j = 0; j < 1024; ++j) {
            const double exact = 0.25 * j * 511.0 / 1024.0;
            const double got = out->getValue(j);
            if (ec.code >= SAMPLE_FLOAT) {
                ASSERT_NEAR(got, exact, 1e-4) << ec.name << " at " << j;
            } else {
                // Integer classes truncate the interpolated value.
                ASSERT_LE(got, exact + 1e-9) << ec.name << " at " << j;
                ASSERT_GT(got, exact - 1.0) << ec.name << " at " << j;
            }
        }
    }
}

// An empty source leaves every output value alone, and an empty output stays empty.
TEST(VectResampling, EmptyVectorsAreLeftAlone) {
    auto src = doubles({});
    CdoubleVect out(3, 1);
    out.fill(4);
    out.resampleFrom(src.get());
    EXPECT_EQ(valuesOf(out), std::vector<double>(3, 4.0));
    CdoubleVect none(0, 1);
    auto some = doubles({1, 2});
    none.resampleFrom(some.get());
    EXPECT_EQ(none.count, 0u);
}

// Each point's value is the mean of the pixels at its offsets. Point 0 reads 1, 2, 2, whose mean 5
// / 3 is 1 in bytes and about 1.667 in doubles. Point 1 reads 200, 100, 0, giving 100. Elements
// past the number of points keep their values.
TEST(VectImageSampling, MeansOfEachPointsPixels) {
    const uint8_t pixels[] = {1, 2, 2, 200, 100, 0, 255, 7};
    // Two points of three offsets each.
    const int32_t offsets[] = {0, 1, 2, 3, 4, 5};
    const PixelOffsets list{2, offsets, 3};

    Cubyte1Vect bytes(3, 1);
    bytes.fill(9);
    bytes.sampleImage(pixels, list);
    EXPECT_EQ(valuesOf(bytes), (std::vector<double>{1, 100, 9})) << "integer division; element 2 untouched";

    CdoubleVect exact(3, 1);
    exact.sampleImage(pixels, list);
    EXPECT_DOUBLE_EQ(exact.elements[0], 5.0 / 3.0);
    EXPECT_EQ(exact.elements[1], 100.0);

    // With one element only point 0 is written. Three 236-bright pixels average to 236, which
    // wraps to -20 in s8.
    Cbyte1Vect signedBytes(1, 1); // fewer elements than points
    signedBytes.sampleImage(pixels, list);
    EXPECT_EQ(signedBytes.elements[0], 1);
    const int32_t bright[] = {3, 6, 6};
    signedBytes.sampleImage(pixels, PixelOffsets{1, bright, 3}); // (200 + 255 + 255) / 3 = 236
    EXPECT_EQ(signedBytes.elements[0], int8_t(236 - 256));

    // One offset per point copies single pixels: offsets 7, 6 and 0 give 7, 255 and 1. Element 3
    // keeps its 0.
    const int32_t thin[] = {7, 6, 0};
    CfloatVect single(4, 1);
    single.sampleImage(pixels, PixelOffsets{3, thin, 1});
    EXPECT_EQ(valuesOf(single), (std::vector<double>{7, 255, 1, 0}));
}

// sampleImagePoints writes every offset's pixel in order instead of averaging: 2 × 3 = 6 values.
// It stops at the vector's count, and elements past the sixth stay 0.
TEST(VectImageSampling, PointsCopyEveryOffset) {
    const uint8_t pixels[] = {10, 20, 30, 40, 50, 60};
    const int32_t offsets[] = {5, 4, 3, 2, 1, 0};
    Cubyte2Vect all(8, 1);
    all.sampleImagePoints(pixels, PixelOffsets{2, offsets, 3});
    EXPECT_EQ(valuesOf(all), (std::vector<double>{60, 50, 40, 30, 20, 10, 0, 0}));
    Cubyte2Vect few(4, 1);
    few.sampleImagePoints(pixels, PixelOffsets{2, offsets, 3});
    EXPECT_EQ(valuesOf(few), (std::vector<double>{60, 50, 40, 30}));
}
