// The data vector base: storage rules, creation by type code and the vector
// record with its exact bytes and its bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SignalTestSupport.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"

// Each entry of kElementClasses is built from its type code through makeVect with 5 items. The
// checks fix the starting layout: width 1, cursor step 1, cursor 0, zero-filled storage and schema
// 1. The class name must also resolve back to the same runtime class, which is how a stored record
// finds its class again on load.
TEST(DataVectStorage, CreationByTypeCodeGivesEachElementClass) {
    for (const ElementClass& ec : kElementClasses) {
        SCOPED_TRACE(ec.name);
        auto v = makeVect(ec.code, 5);
        ASSERT_TRUE(v);
        EXPECT_STREQ(v->GetRuntimeClass()->m_lpszClassName, ec.name);
        EXPECT_TRUE(v->IsKindOf(RUNTIME_CLASS(CdataVect)));
        EXPECT_EQ(v->GetRuntimeClass()->m_wSchema, 1u);
        EXPECT_EQ(v->elemSize, ec.elemSize);
        EXPECT_EQ(v->count, 5u);
        EXPECT_EQ(v->width, 1);
        EXPECT_EQ(v->cursorStep, 1);
        EXPECT_EQ(v->cursor, 0u);
        EXPECT_EQ(valuesOf(*v), std::vector<double>(5, 0.0)) << "storage is zero-filled";
        // Found by the name files hold.
        EXPECT_EQ(CRuntimeClass::find(ec.name), v->GetRuntimeClass());
    }
    // None of these codes may produce a vector. A null result is the only sign of an unknown code.
    for (int32_t bad : {0, 9, 10, 12, 16, -1})
        EXPECT_EQ(CdataVect::createByType(bad, 5), nullptr) << bad;
    // Because the base yields no object by name, loading a record that names CdataVect ends as
    // badClass in the damaged-records table below.
    EXPECT_EQ(RUNTIME_CLASS(CdataVect)->CreateObject(), nullptr) << "the base is not creatable by name";
}

// A vector built with count 0 still gets non-null data and elements, so clone gives a real empty
// vector. A default-constructed one has null pointers but already knows its element size of 2.
TEST(DataVectStorage, EmptyVectorCountsAsAllocated) {
    Cubyte2Vect v(0, 1);
    EXPECT_EQ(v.count, 0u);
    EXPECT_NE(v.elements, nullptr);
    EXPECT_NE(v.data, nullptr);
    std::unique_ptr<CdataVect> c(v.clone());
    ASSERT_TRUE(c) << "clone of an empty but allocated vector is a vector, not null";
    EXPECT_EQ(c->count, 0u);

    Cubyte2Vect none;
    EXPECT_EQ(none.elements, nullptr);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.elemSize, 2);
}

// The cursor survives a resize only while it is no larger than the new count. Cursor 6 is kept at
// count 6 and reset to 0 at count 5.
TEST(DataVectStorage, ReallocKeepsCursorOnlyWhileItFits) {
    Cubyte1Vect v(10, 1);
    for (uint32_t i = 0; i < 10; ++i)
        v.elements[i] = uint8_t(i + 1);

    v.cursor = 6;
    ASSERT_NE(v.reallocData(6, 1), nullptr);
    EXPECT_EQ(v.cursor, 6u) << "shrinking to exactly the cursor keeps it";
    ASSERT_NE(v.reallocData(5, 1), nullptr);
    EXPECT_EQ(v.cursor, 0u) << "shrinking below the cursor resets it";
    EXPECT_EQ(v.count, 5u);

    // elements is pointed at data again after each resize, so later reads do not depend on where
    // reallocData leaves the old pointer.
    v.elements = static_cast<uint8_t*>(v.data);
    v.elements[4] = 99;
    ASSERT_NE(v.reallocData(8, 1), nullptr);
    v.elements = static_cast<uint8_t*>(v.data);
    // Growing from 5 to 8 keeps the first five values, including the 99 written after the shrink,
    // and zeroes only indices 5 to 7.
    EXPECT_EQ(valuesOf(v), (std::vector<double>{1, 2, 3, 4, 99, 0, 0, 0})) << "only the new items are zeroed";
}

TEST(DataVectStorage, FreeDataWithoutStorageChangesNothing) {
    Cubyte1Vect v;
    v.count = 4;
    v.cursor = 2;
    v.freeData();
    EXPECT_EQ(v.count, 4u);
    EXPECT_EQ(v.cursor, 2u);
    v.count = 0; // nothing to free at the end either

    // With owned storage, freeData releases data and resets both count and cursor to 0.
    Cubyte1Vect owned(4, 1);
    owned.cursor = 3;
    owned.freeData();
    EXPECT_EQ(owned.data, nullptr);
    EXPECT_EQ(owned.count, 0u);
    EXPECT_EQ(owned.cursor, 0u);
}

// TextCatcher collects what is written to stderr and to the log while it is alive. The failure
// message must appear in both.
TEST(DataVectStorage, AllocationFailureIsReportedAndLeavesAnEmptyVector) {
    TextCatcher texts;
    // Far beyond any address space.
    CdoubleVect huge(0xFFFFFFFFu, 0xFFFF);
    // The request is 0xFFFFFFFF items of 0xFFFF elements of 8 bytes. Its failure leaves null
    // pointers and count 0 rather than a half-built vector.
    EXPECT_EQ(huge.data, nullptr);
    EXPECT_EQ(huge.elements, nullptr);
    EXPECT_EQ(huge.count, 0u);

    // A failed resize keeps the old contents.
    CdoubleVect wide(2, 0xFFFF);
    ASSERT_NE(wide.data, nullptr);
    wide.elements[1] = 7.5;
    void* before = wide.data;
    // setCount reports the failed growth with false and keeps the old block, the count of 2 and
    // the stored 7.5.
    EXPECT_FALSE(wide.setCount(0xFFFFFFFFu));
    EXPECT_EQ(wide.data, before);
    EXPECT_EQ(wide.count, 2u);
    EXPECT_EQ(wide.elements[1], 7.5);

    const std::string err = texts.stderrText();
    EXPECT_NE(err.find("Cdatavect global alloc failure\n"), std::string::npos) << err;
    EXPECT_NE(texts.logText().find("Cdatavect global alloc failure\n"), std::string::npos);
}

// A view from getArray has no data of its own, so zero on it does nothing. Zero on the owner
// clears all 3 × 2 = 6 elements.
TEST(DataVectStorage, ZeroActsOnOwnedStorageOnly) {
    Cubyte2Vect v(3, 2); // six elements
    v.fill(5);
    std::unique_ptr<CdataVect> view(v.getArray(1));
    view->zero();
    EXPECT_EQ(valuesOf(v), std::vector<double>(6, 5.0)) << "a view owns nothing to zero";
    v.zero();
    EXPECT_EQ(valuesOf(v), std::vector<double>(6, 0.0));
}

// ---------------------------------------------------------------------------
// The vector record.

TEST(DataVectRecord, GoldenBytesOfAStoredVector) {
    // The record is the class header, then count as u32, cursor step as u16 and cursor as u32,
    // then each element in its own width. Here that is three u16 values with cursor step 2 and
    // cursor 1.
    Cubyte2Vect v(3, 1);
    v.elements[0] = 1;
    v.elements[1] = 0x1234;
    v.elements[2] = 0xFFFF;
    v.cursorStep = 2;
    v.cursor = 1;
    const auto bytes = storeWith([&](CArchive& ar) { ar << &v; });
    Bytes expected;
    expected.newClass(1, "Cubyte2Vect").u32(3).u16(2).u32(1).u16(1).u16(0x1234).u16(0xFFFF);
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));

    // A double vector writes each element as 8 bytes, after the same 10-byte head with cursor 0.
    CdoubleVect d(2, 1);
    d.elements[0] = 1.0;
    d.elements[1] = -2.5;
    Bytes expectedDouble;
    expectedDouble.newClass(1, "CdoubleVect").u32(2).u16(1).u32(0).f64(1.0).f64(-2.5);
    EXPECT_EQ(hexOf(storeWith([&](CArchive& ar) { ar << &d; })), hexOf(expectedDouble.b));
}

// Width is not written, so only count elements go out: 10 and 11 of the six. The cursor of 7 is
// written even though it is past the count.
TEST(DataVectRecord, LoadDropsWidthAndCursorAndStoresOnlyCountElements) {
    Cubyte1Vect v(2, 3); // 2 items of 3 elements
    for (uint8_t i = 0; i < 6; ++i)
        v.elements[i] = uint8_t(10 + i);
    v.cursor = 7;
    const auto bytes = storeWith([&](CArchive& ar) { ar << &v; });
    Bytes expected;
    expected.newClass(1, "Cubyte1Vect").u32(2).u16(1).u32(7).u8(10).u8(11);
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));

    loadWith(bytes, [](CArchive& ar) {
        Cubyte1Vect* back = nullptr;
        ar >> back;
        ASSERT_TRUE(back);
        std::unique_ptr<Cubyte1Vect> owned(back);
        EXPECT_EQ(back->count, 2u);
        EXPECT_EQ(back->width, 1);
        // Loading writes count 2 and width 1 back through allocation, which sets the cursor to 0.
        // The stored 7 is therefore not seen afterwards.
        EXPECT_EQ(back->cursor, 0u) << "allocation resets the stored cursor";
        EXPECT_EQ(back->cursorStep, 1);
        EXPECT_EQ(valuesOf(*back), (std::vector<double>{10, 11}));
    });
}

// Each class round-trips four values and a cursor step of 3. The values are compared with what the
// original reads back, so wrapping in unsigned classes does not matter.
TEST(DataVectRecord, EveryElementClassRoundTrips) {
    for (const ElementClass& ec : kElementClasses) {
        SCOPED_TRACE(ec.name);
        auto v = makeVect(ec.code, 4);
        for (uint32_t i = 0; i < 4; ++i)
            v->set(i, -3.0 + 2.0 * i);
        v->cursorStep = 3;
        const auto bytes = storeWith([&](CArchive& ar) { ar << v.get(); });
        // The class header takes 6 bytes plus the name, and the head takes 4 + 2 + 4. For
        // Cubyte2Vect that is 6 + 11 + 10 + 4 × 2 = 35 bytes.
        EXPECT_EQ(bytes.size(), 6 + std::strlen(ec.name) + 10 + 4u * ec.elemSize);
        loadWith(bytes, [&](CArchive& ar) {
            CdataVect* back = nullptr;
            ar >> back;
            ASSERT_TRUE(back);
            std::unique_ptr<CdataVect> owned(back);
            EXPECT_EQ(back->GetRuntimeClass(), v->GetRuntimeClass());
            EXPECT_EQ(back->cursorStep, 3);
            EXPECT_EQ(valuesOf(*back), valuesOf(*v));
        });
    }
}

// Every damaged record is loaded with CdataVect as the required class. Short data must end in
// endOfFile, even with a count as large as 0xFFFFFFFF. An unknown or abstract class, or schema 2,
// must end in badClass.
TEST(DataVectRecord, DamagedRecordsAreArchiveErrors) {
    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    const Case cases[] = {
        {"count beyond the stream", Bytes().newClass(1, "CdoubleVect").u32(0x10000000).u16(1).u32(0).f64(1.0),
         CArchiveException::endOfFile},
        {"largest count, no elements", Bytes().newClass(1, "Cubyte1Vect").u32(0xFFFFFFFF).u16(1).u32(0),
         CArchiveException::endOfFile},
        {"one element short", Bytes().newClass(1, "Cubyte2Vect").u32(3).u16(1).u32(0).u16(1).u16(2).u8(3),
         CArchiveException::endOfFile},
        {"head cut", Bytes().newClass(1, "CfloatVect").u32(3).u16(1), CArchiveException::endOfFile},
        {"unknown element class", Bytes().newClass(1, "Cbyte8Vect").u32(0).u16(1).u32(0),
         CArchiveException::badClass},
        {"the abstract base", Bytes().newClass(1, "CdataVect").u32(0).u16(1).u32(0),
         CArchiveException::badClass},
        {"schema from the future", Bytes().newClass(2, "CdoubleVect").u32(0).u16(1).u32(0),
         CArchiveException::badClass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadFailure(c.bytes.b, RUNTIME_CLASS(CdataVect)), c.cause) << c.what;

    // Typed extraction of a double vector accepts nothing else.
    Cubyte1Vect bytesVect(1, 1);
    const auto stored = storeWith([&](CArchive& ar) { ar << &bytesVect; });
    // A Cubyte1Vect record read where CdoubleVect is required is badClass. The typed extraction
    // throws and leaves the target pointer null.
    EXPECT_EQ(loadFailure(stored, RUNTIME_CLASS(CdoubleVect)), CArchiveException::badClass);
    CMemStream stream(stored);
    CArchive ar(stream, CArchive::load);
    CdoubleVect* d = nullptr;
    EXPECT_THROW(ar >> d, CArchiveException);
    EXPECT_EQ(d, nullptr);
}
