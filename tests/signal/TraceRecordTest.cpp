// The trace record: exact bytes of version 8, hand-made older records with the
// defaults they load with, and damaged records.

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/CTrace.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/ZZTrace.h"
#include "support/LogCapture.h"
#include "support/ScriptedUi.h"

namespace {

// Message boxes from loading go to the scripted user and log lines go to the capture, so the tests
// can check both that no box was shown and what was logged.
class TraceRecord : public ::testing::Test {
protected:
    ScriptedUi user;
    ScopedUi installed{user};
    LogCapture log;

    // A u16 vector record of two samples, 1 and 2, as the first class of an archive after the trace's.
    static Bytes& twoSamples(Bytes& b) {
        // The word after the class is the sample count, two here, as the huge-count case shows by
        // varying it; the samples 1 and 2 follow as 16-bit words.
        return b.newClass(1, "Cubyte2Vect").u32(2).u16(1).u32(0).u16(1).u16(2);
    }
};

} // namespace

TEST_F(TraceRecord, GoldenBytesOfVersion8) {
    ZZTrace t(SAMPLE_U16, 2);
    t.data->set(0, 1.0);
    t.data->set(1, 2.0);
    t.colour = 0x0000FF;
    t.head = 1;
    t.yScale = 0.5;
    t.sampleInterval = 0.01;
    t.displayYScale = 2;
    t.displayXScale = 3;
    t.startMs = 1500;
    t.displayYOffset = -4;
    t.name = "flow";
    t.xUnits = "s";
    t.yUnits = "mm/s";
    t.wrap = 1;
    t.yOffset = 0.25;
    t.yGroup = 2;
    t.hidden = true;
    t.showPoints = true;
    t.pointSize = 7;
    t.smoothedLevel = 99; // not stored
    const auto bytes = storeWith([&](CArchive& ar) { ar << &t; });

    Bytes expected;
    // The record holds the version word, colour, head, scale and interval, then the data vector as
    // a nested object, then the display scales, start, display offset, three strings, wrap,
    // offset, group, the two flags as 32-bit words and the point size. smoothedLevel has no place
    // in it.
    expected.newClass(1, "ZZTrace").u32(0x5A000008).u32(0xFF).u32(1).f64(0.5).f64(0.01);
    twoSamples(expected);
    expected.f64(2).f64(3).i32(1500).i32(-4).str("flow").str("s").str("mm/s");
    expected.i32(1).f64(0.25).i32(2).u32(1).u32(1).i32(7);
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));

    // Loading the golden bytes must give back every stored field, which keeps store and load in
    // step field by field.
    auto back = loadTrace(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->data);
    EXPECT_EQ(valuesOf(*back->data), (std::vector<double>{1, 2}));
    EXPECT_EQ(back->colour, 0xFFu);
    EXPECT_EQ(back->head, 1u);
    EXPECT_EQ(back->yScale, 0.5);
    EXPECT_EQ(back->sampleInterval, 0.01);
    EXPECT_EQ(back->displayYScale, 2);
    EXPECT_EQ(back->displayXScale, 3);
    EXPECT_EQ(back->startMs, 1500);
    EXPECT_EQ(back->displayYOffset, -4);
    EXPECT_EQ(back->name, "flow");
    EXPECT_EQ(back->xUnits, "s");
    EXPECT_EQ(back->yUnits, "mm/s");
    EXPECT_EQ(back->wrap, 1);
    EXPECT_EQ(back->yOffset, 0.25);
    EXPECT_EQ(back->yGroup, 2);
    EXPECT_TRUE(back->hidden);
    EXPECT_TRUE(back->showPoints);
    EXPECT_EQ(back->pointSize, 7);
    // The 99 was never written, so the loaded trace holds 0.
    EXPECT_EQ(back->smoothedLevel, 0.0);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(TraceRecord, OlderRecordsLoadWithTheirDefaults) {
    struct Case {
        const char* what;
        Bytes bytes;
        double yScale, sampleInterval, displayXScale;
        int32_t startMs, wrap;
        double yOffset;
        int32_t yGroup;
        bool hidden;
    };
    // Versions older than 7 end after the three strings and load with wrap 1, offset 0, group 0
    // and not hidden, while version 7 reads those four from the record. None of these versions
    // stores points, so every case loads with showPoints false and point size 5.
    Bytes v0, v1, v3, v7;
    // Version 0: no version word; the first word is the colour; scales as floats;
    // the start as a position in display units.
    v0.newClass(1, "ZZTrace").u32(0x0000FF).u32(1).f32(0.5f).f32(0.25f);
    // Older versions store the scales as floats, chosen so they read back exactly as 0.5, 0.25, 2
    // and 0.5; the start is a double position that the loader turns into startMs.
    twoSamples(v0).f32(2.0f).f32(0.5f).f64(2.0009).i32(-4).str("old").str("s").str("V");
    // Version 1: the version word, otherwise the same.
    v1.newClass(1, "ZZTrace").u32(0x5A000001).u32(0x0000FF).u32(1).f32(0.5f).f32(0.25f);
    twoSamples(v1).f32(2.0f).f32(0.5f).f64(-0.0013).i32(-4).str("old").str("s").str("V");
    // Version 3: doubles and whole milliseconds, nothing after the texts.
    v3.newClass(1, "ZZTrace").u32(0x5A000003).u32(0x0000FF).u32(1).f64(0.5).f64(0.25);
    twoSamples(v3).f64(2).f64(0.5).i32(1234).i32(-4).str("old").str("s").str("V");
    // Version 7: wrap, offset, group and hidden, but no points.
    v7.newClass(1, "ZZTrace").u32(0x5A000007).u32(0x0000FF).u32(1).f64(0.5).f64(0.25);
    twoSamples(v7).f64(2).f64(0.5).i32(1234).i32(-4).str("old").str("s").str("V");
    v7.i32(0).f64(-3.5).i32(4).u32(2);
    // The expected starts 4001 and -2 fix the conversion of the old positions 2.0009 and -0.0013,
    // sign included; versions 3 and 7 store 1234 milliseconds directly.
    const Case cases[] = {
        {"version 0", v0, 0.5, 0.25, 0.5, 4001, 1, 0.0, 0, false},
        {"version 1", v1, 0.5, 0.25, 0.5, -2, 1, 0.0, 0, false},
        {"version 3", v3, 0.5, 0.25, 0.5, 1234, 1, 0.0, 0, false},
        {"version 7", v7, 0.5, 0.25, 0.5, 1234, 0, -3.5, 4, true},
    };
    for (const Case& c : cases) {
        auto t = loadTrace(c.bytes.b);
        ASSERT_TRUE(t) << c.what;
        ASSERT_TRUE(t->data) << c.what;
        EXPECT_EQ(valuesOf(*t->data), (std::vector<double>{1, 2})) << c.what;
        EXPECT_EQ(t->colour, 0xFFu) << c.what;
        EXPECT_EQ(t->head, 1u) << c.what;
        EXPECT_EQ(t->yScale, c.yScale) << c.what;
        EXPECT_EQ(t->sampleInterval, c.sampleInterval) << c.what;
        EXPECT_EQ(t->displayYScale, 2.0) << c.what;
        EXPECT_EQ(t->displayXScale, c.displayXScale) << c.what;
        EXPECT_EQ(t->startMs, c.startMs) << c.what;
        EXPECT_EQ(t->displayYOffset, -4) << c.what;
        EXPECT_EQ(t->name, "old") << c.what;
        EXPECT_EQ(t->xUnits, "s") << c.what;
        EXPECT_EQ(t->yUnits, "V") << c.what;
        EXPECT_EQ(t->wrap, c.wrap) << c.what;
        EXPECT_EQ(t->yOffset, c.yOffset) << c.what;
        EXPECT_EQ(t->yGroup, c.yGroup) << c.what;
        EXPECT_EQ(t->hidden, c.hidden) << c.what;
        EXPECT_FALSE(t->showPoints) << c.what;
        EXPECT_EQ(t->pointSize, 5) << c.what;
    }
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(TraceRecord, AHeadOffTheRingLoadsInsideIt) {
    // Two samples; the head word follows the version and the colour.
    struct Case {
        uint32_t head;
        int32_t wrap;
        uint32_t loaded;
    };
    // With wrap 1 the loaded head is the stored one modulo the two samples: 2 gives 0, 5 gives 1,
    // and the large even word gives 0. With wrap 0, a head past the end becomes the last sample,
    // 1.
    const Case cases[] = {{1, 1, 1}, {2, 1, 0}, {5, 1, 1}, {167780448, 1, 0}, {2, 0, 1}, {0xFFFFFFFF, 0, 1}};
    for (const Case& c : cases) {
        Bytes b;
        b.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(c.head).f64(1).f64(1);
        twoSamples(b).f64(1).f64(1).i32(0).i32(0).str("").str("").str("");
        b.i32(c.wrap).f64(0).i32(0).u32(0).u32(0).i32(5);
        auto t = loadTrace(b.b);
        ASSERT_TRUE(t) << c.head;
        EXPECT_EQ(t->head, c.loaded) << c.head << " wrap " << c.wrap;
        t->clearSample(t->head); // in bounds, or the sanitizer build stops here
    }
}

TEST_F(TraceRecord, TheOlderClassNameLoadsTheSameRecord) {
    ZZTrace t(SAMPLE_U8, 3);
    t.name = "x";
    // Serialize writes the body alone, without a class header, so prefixing a new class named
    // CTrace builds the same body under that name.
    auto bytes = storeWith([&](CArchive& ar) { t.Serialize(ar); });
    Bytes old;
    old.newClass(1, "CTrace").raw(bytes);
    auto back = loadTrace(old.b);
    ASSERT_TRUE(back);
    // The loaded object is a CTrace, so the class name in the archive decides what is created.
    EXPECT_EQ(back->GetRuntimeClass(), RUNTIME_CLASS(CTrace));
    EXPECT_EQ(back->name, "x");
    ASSERT_TRUE(back->data);
    EXPECT_EQ(back->data->count, 3u);
}

// What a file holds is no memory failure: the trace is kept without data, the log says so,
// and the low-memory box is not shown (the document reading the file tells which trace).
TEST_F(TraceRecord, MissingOrEmptyDataIsKeptWithoutDataAndNoLowMemoryBox) {
    ZZTrace noData;
    // A default-built trace has no data and is stored that way.
    auto bytes = storeWith([&](CArchive& ar) { ar << &noData; });
    auto back = loadTrace(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data, nullptr);

    ZZTrace emptyData(SAMPLE_DOUBLE, 1);
    // A vector emptied to count 0 is still stored, yet it loads back as no data, just like a trace
    // that never had any.
    emptyData.data->setCount(0);
    bytes = storeWith([&](CArchive& ar) { ar << &emptyData; });
    back = loadTrace(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data, nullptr);
    // The fields after the empty vector still load, so reading stays aligned past it.
    EXPECT_EQ(back->pointSize, 5);

    EXPECT_TRUE(user.messages.empty()) << user.lastMessage();
    EXPECT_TRUE(log.contains("trace record: no samples stored"));
}

TEST_F(TraceRecord, DamagedRecordsAreArchiveErrors) {
    Bytes good;
    good.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
    twoSamples(good)
        .f64(1)
        .f64(1)
        .i32(0)
        .i32(0)
        .str("")
        .str("")
        .str("")
        .i32(0)
        .f64(0)
        .i32(0)
        .u32(0)
        .u32(0)
        .i32(5);
    // The complete record loads without error, so each damaged case below, built the same way,
    // fails only because of its own change.
    ASSERT_EQ(loadFailure(good.b, RUNTIME_CLASS(ZZTrace)), CArchiveException::none);

    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    Bytes future, notAVector, unknownVector, hugeCount, schema2;
    future.newClass(1, "ZZTrace").u32(0x5A000009).u32(0).u32(0).f64(1).f64(1);
    twoSamples(future);
    // A CTrace object sits where the data vector belongs.
    notAVector.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1).newClass(1, "CTrace");
    unknownVector.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
    unknownVector.newClass(1, "Cbyte3Vect").u32(0).u16(1).u32(0);
    hugeCount.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
    // 0x7FFFFFFF doubles are announced but only one follows, so the load runs out of stream and
    // ends in endOfFile.
    hugeCount.newClass(1, "CdoubleVect").u32(0x7FFFFFFF).u16(1).u32(0).f64(1);
    // Here the schema in the class header, not the version word, is the unknown part, and it is
    // reported as a bad class rather than a bad schema.
    schema2.newClass(2, "ZZTrace").u32(0x5A000008);
    const Case cases[] = {
        {"a version word from the future", future, CArchiveException::badSchema},
        {"data that is no vector", notAVector, CArchiveException::badClass},
        {"an unknown element class", unknownVector, CArchiveException::badClass},
        {"a sample count beyond the stream", hugeCount, CArchiveException::endOfFile},
        {"a trace class schema from the future", schema2, CArchiveException::badClass},
    };
    // Each kind of damage has its own expected cause, so the loader must tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(loadFailure(c.bytes.b, RUNTIME_CLASS(ZZTrace)), c.cause) << c.what;

    // Every cut of a good record ends in an archive error, never a crash or a leak.
    for (size_t n = 0; n < good.b.size(); ++n) {
        // The record is cut after n bytes, from no bytes at all up to one byte short, so the cut
        // falls inside every field and string in turn.
        const std::vector<uint8_t> cut(good.b.begin(), good.b.begin() + long(n));
        EXPECT_EQ(loadFailure(cut, RUNTIME_CLASS(ZZTrace)), CArchiveException::endOfFile) << n << " bytes";
    }
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(TraceRecord, DataSharedWithAnotherObjectIsRefused) {
    // A vector (class 1, object 2) that its reader takes, then a trace (class 3,
    // object 4) whose data refers back to that vector: it would have two owners.
    Bytes b;
    b.newClass(1, "Cubyte1Vect").u32(1).u16(1).u32(0).u8(7);
    b.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1).u16(0x0002);
    b.f64(1).f64(1).i32(0).i32(0).str("").str("").str("").i32(0).f64(0).i32(0).u32(0).u32(0).i32(5);
    CMemStream stream(b.b);
    CArchive ar(stream, CArchive::load);
    CdataVect* v = nullptr;
    ar >> owned(v); // the reader keeps it
    std::unique_ptr<CdataVect> kept(v);
    ASSERT_TRUE(v);
    ZZTrace* t = nullptr;
    try {
        // Reading the trace must throw badIndex when its data refers back to the vector the reader
        // already took; the delete runs only if the load wrongly succeeds.
        ar >> t;
        ADD_FAILURE() << "loaded a trace that shares its data";
        delete t;
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    EXPECT_EQ(v->getValue(0), 7.0) << "the vector read before is left alone";
}

TEST_F(TraceRecord, DroppedEmptyDataLeavesNoLiveIndex) {
    // A trace (class 1, object 2) whose empty vector (class 3, object 4) it drops,
    // then a reference to that vector: read by itself, and as a second trace's data.
    auto tail = [](Bytes& b) {
        b.f64(1).f64(1).i32(0).i32(0).str("").str("").str("").i32(0).f64(0).i32(0).u32(0).u32(0).i32(5);
    };
    Bytes first;
    first.newClass(1, "ZZTrace").u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
    first.newClass(1, "Cubyte2Vect").u32(0).u16(1).u32(0);
    tail(first);
    Bytes alone = first, asData = first;
    // alone: a bare reference to object 4 after the first trace.
    alone.u16(4);
    // asData: a second trace record whose data word refers to object 4.
    asData.u16(0x8001).u32(0x5A000008).u32(0).u32(0).f64(1).f64(1).u16(4);
    tail(asData);
    for (const Bytes* bytes : {&alone, &asData}) {
        user.messages.clear();
        loadWith(
            bytes->b,
            [](CArchive& ar) {
                ZZTrace* t = nullptr;
                ar >> t;
                // Taking ownership before the assertions frees the trace even when an ASSERT
                // returns from the lambda early.
                std::unique_ptr<ZZTrace> kept(t);
                ASSERT_TRUE(t);
                EXPECT_EQ(t->data, nullptr);
                try {
                    CObject* next = ar.ReadObject(nullptr);
                    ADD_FAILURE() << "a reference to the dropped vector gave " << next;
                } catch (const CArchiveException& e) {
                    // Dropping the empty vector must also withdraw its index, so both kinds of
                    // reference fail with badIndex instead of reaching the dropped object.
                    EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
                }
            },
            false);
        EXPECT_TRUE(user.messages.empty()) << user.lastMessage();
    }
}
