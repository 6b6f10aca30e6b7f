// Traces: creation by element code, ring arithmetic, time, copies of settings,
// data and ranges, interpolation, and the trace array.

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/CTrace.h"
#include "signal/CTraceArray.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/ZZTrace.h"
#include "support/ScriptedUi.h"

namespace {

// The text expected in every message the fixture's checks count.
const char* const kLowMemory = "Low memory.  Save all data & exit.";

class TraceTest : public ::testing::Test {
protected:
    // Declared before installed, so the recording UI outlives the scope that routes messages to
    // it.
    ScriptedUi user;
    ScopedUi installed{user};

    // A trace of n double samples 0, 1, 2, ...
    static std::unique_ptr<ZZTrace> numbered(uint32_t n, bool wrap = false, uint32_t head = 0) {
        auto t = std::make_unique<ZZTrace>(SAMPLE_DOUBLE, n);
        for (uint32_t i = 0; i < n; ++i)
            t->data->set(i, double(i));
        t->wrap = wrap ? 1 : 0;
        t->head = head;
        return t;
    }
    // Asserts the count first, so the loop checks exactly the expected messages. It then clears
    // them, so a later check in the same test starts from none.
    void expectLowMemoryShown(size_t times) {
        ASSERT_EQ(user.messages.size(), times);
        for (const auto& m : user.messages) {
            EXPECT_EQ(m.text, kLowMemory);
            EXPECT_EQ(m.flags & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        }
        user.messages.clear();
    }
};

} // namespace

TEST_F(TraceTest, DefaultsAndCreationByElementCode) {
    ZZTrace t;
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.pointSize, 5);
    EXPECT_EQ(t.yScale, 1.0);
    EXPECT_EQ(t.sampleInterval, 1.0);
    EXPECT_EQ(t.displayXScale, 1.0);
    EXPECT_EQ(t.wrap, 0);
    EXPECT_FALSE(t.hidden);
    EXPECT_EQ(t.sampleType(), 0);

    // Each known element code makes a vector of the matching runtime class with the count asked
    // for, and reports the same code back.
    for (const ElementClass& ec : kElementClasses) {
        ZZTrace typed(ec.code, 6);
        ASSERT_TRUE(typed.data) << ec.name;
        EXPECT_STREQ(typed.data->GetRuntimeClass()->m_lpszClassName, ec.name);
        EXPECT_EQ(typed.data->count, 6u);
        EXPECT_EQ(typed.sampleType(), ec.code);
    }
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(TraceTest, NoDataIsReportedAsLowMemory) {
    // Both a zero count and the unknown code 9 leave data null and show one low-memory message
    // each, hence two below.
    ZZTrace empty(SAMPLE_U16, 0);
    EXPECT_EQ(empty.data, nullptr);
    ZZTrace unknown(9, 10);
    EXPECT_EQ(unknown.data, nullptr);
    expectLowMemoryShown(2);
}

TEST_F(TraceTest, SetDefaultsKeepsDataAndTexts) {
    auto t = numbered(3);
    t->setName("a");
    t->setUnits("b");
    t->setXUnits("c");
    t->pointSize = 9;
    t->head = 2;
    t->yGroup = 3;
    t->colour = 0xFF;
    // setDefaults resets display and ring settings but keeps the data pointer and the name and
    // unit texts.
    EXPECT_TRUE(t->setDefaults());
    EXPECT_EQ(t->pointSize, 5);
    EXPECT_EQ(t->head, 0u);
    EXPECT_EQ(t->yGroup, 0);
    EXPECT_EQ(t->colour, 0u);
    EXPECT_NE(t->data, nullptr);
    std::string s;
    t->getName(s);
    EXPECT_EQ(s, "a");
    t->getUnits(s);
    EXPECT_EQ(s, "b");
    t->getXUnits(s);
    EXPECT_EQ(s, "c");
}

TEST_F(TraceTest, StepIndexAroundTheRingOrHeldAtTheEnds) {
    struct Case {
        uint32_t index;
        int32_t step;
        uint32_t wrapped, held;
    };
    // On a wrapping trace of 10 the result is (index + step) mod 10, brought into 0..9: 2 − 5 = −3
    // gives 7, and 0 + INT32_MIN leaves −8, which gives 2. A non-wrapping trace clamps to 0..9
    // instead, so 8 + 5 gives 9.
    const Case cases[] = {
        {2, -5, 7, 0}, {8, 5, 3, 9},  {3, -25, 8, 0}, {3, 25, 8, 9}, {4, 0, 4, 4},
        {0, -1, 9, 0}, {9, 1, 0, 9},  {5, -10, 5, 0}, {5, 10, 5, 9}, {0, INT32_MIN, 2, 0},
        {5, -5, 0, 0}, {12, 0, 2, 9}, // the last: setHead of an index beyond the data
    };
    auto wrapped = numbered(10, true);
    auto held = numbered(10, false);
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped->stepIndex(c.index, c.step), c.wrapped) << c.index << " by " << c.step << ", wrap";
        EXPECT_EQ(held->stepIndex(c.index, c.step), c.held) << c.index << " by " << c.step;
    }
    // advanceHead and setHead follow the same rule: 8 + 5 gives 3 wrapped and 9 held, and 13 gives
    // 3 and 9.
    wrapped->head = 8;
    wrapped->advanceHead(5);
    EXPECT_EQ(wrapped->head, 3u);
    held->head = 8;
    held->advanceHead(5);
    EXPECT_EQ(held->head, 9u);
    wrapped->setHead(13);
    EXPECT_EQ(wrapped->head, 3u);
    held->setHead(13);
    EXPECT_EQ(held->head, 9u);

    // With no data there is no ring, and stepIndex returns 0.
    ZZTrace none;
    EXPECT_EQ(none.stepIndex(5, 3), 0u);
}

TEST_F(TraceTest, OrderRangePutsTheEndsInRingOrder) {
    struct Case {
        int32_t from, to;
        int32_t orderedFrom, orderedTo;
        bool noWrap;
    };
    // In ring order from head 5 the indices run 5..9, then 0..4. The end met first becomes from,
    // and the result is true only when from ≤ to afterwards, that is, when the range does not pass
    // from index 9 to 0.
    const Case cases[] = {
        {2, 7, 7, 2, false}, // through the seam at head 5: swapped, wraps
        {7, 2, 7, 2, false}, // already in ring order, wraps past the end
        {6, 9, 6, 9, true},  {9, 6, 6, 9, true}, {1, 5, 5, 1, false},
        {5, 1, 5, 1, false}, {4, 4, 4, 4, true}, {5, 5, 5, 5, true},
    };
    auto t = numbered(10, true, 5);
    for (const Case& c : cases) {
        int32_t from = c.from, to = c.to;
        EXPECT_EQ(t->orderRange(from, to), c.noWrap) << c.from << ".." << c.to;
        EXPECT_EQ(from, c.orderedFrom) << c.from << ".." << c.to;
        EXPECT_EQ(to, c.orderedTo) << c.from << ".." << c.to;
    }
}

TEST_F(TraceTest, TimeCountsFromTheHead) {
    // Time is startMs / 1000 plus the ring distance from the head times the interval. Index 2 is
    // (2 − 8) mod 10 = 4 samples on, so 1 + 4 × 0.5 = 3 s; index 7 is 9 on, so 5.5 s.
    auto t = numbered(10, true, 8);
    t->sampleInterval = 0.5;
    t->startMs = 1000;
    struct Case {
        uint32_t index;
        double seconds;
    };
    for (const Case& c : {Case{2, 3.0}, Case{8, 1.0}, Case{9, 1.5}, Case{7, 5.5}, Case{0, 2.0}})
        EXPECT_DOUBLE_EQ(t->timeAt(c.index), c.seconds) << c.index;

    // Seconds times 1000 are cut to an integer: 1999.9 gives 1999 and −1.9 gives −1.
    t->setStartTime(1.9999);
    EXPECT_EQ(t->startMs, 1999) << "truncated";
    t->setStartTime(-0.0019);
    EXPECT_EQ(t->startMs, -1) << "toward zero";
}

TEST_F(TraceTest, CopyRangeAcrossTheWrap) {
    // Without wrap set, copyRange still walks across the end of the data. Equal ends copy all ten
    // samples starting from index 0, not from the given index.
    auto t = numbered(10);
    struct Case {
        int32_t from, to;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {8, 2, {8, 9, 0, 1}},
        {2, 5, {2, 3, 4}},
        {3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {9, 0, {9}},
        {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        CdataVect* out = nullptr;
        t->copyRange(t->data, &out, c.from, c.to);
        ASSERT_TRUE(out) << c.from << ".." << c.to;
        // The caller deletes the vector copyRange hands back.
        std::unique_ptr<CdataVect> owned(out);
        EXPECT_EQ(out->GetRuntimeClass(), RUNTIME_CLASS(CdoubleVect));
        EXPECT_EQ(valuesOf(*out), c.expected) << c.from << ".." << c.to;
    }
    EXPECT_TRUE(user.messages.empty());

    // A source too wide to clone: message 11053, nothing made.
    CdoubleVect wide(1, 0xFFFF);
    wide.count = 0xFFFFFFFFu; // never read: the clone fails first
    CdataVect* out = nullptr;
    {
        TextCatcher texts;
        // Both calls fail, leave out null and show one low-memory message each.
        t->copyRange(&wide, &out, 0, 0);
        t->copyRange(&wide, &out, 5, 2);
    }
    wide.count = 1;
    EXPECT_EQ(out, nullptr);
    expectLowMemoryShown(2);
}

TEST_F(TraceTest, CopyRangeFromStartsWithTheOldestSelectedSample) {
    // Both orders of the ends give the same five samples 7, 8, 9, 0, 1, since head 5 lies between
    // 2 and 7 and the ends are put in ring order first.
    for (auto [from, to] : {std::pair{7, 2}, std::pair{2, 7}}) {
        auto src = numbered(10, true, 5);
        src->setName("flow");
        src->startMs = 4000;
        src->yScale = 0.25;
        // The destination's own U8 data is replaced by data of the source's double class. Name,
        // yScale and wrap come across, while head and startMs are 0.
        ZZTrace dst(SAMPLE_U8, 3);
        dst.copyRangeFrom(*src, from, to);
        ASSERT_TRUE(dst.data);
        EXPECT_EQ(dst.data->GetRuntimeClass(), RUNTIME_CLASS(CdoubleVect));
        EXPECT_EQ(valuesOf(*dst.data), (std::vector<double>{7, 8, 9, 0, 1})) << from << ".." << to;
        EXPECT_EQ(dst.head, 0u);
        EXPECT_EQ(dst.startMs, 0);
        EXPECT_EQ(dst.wrap, 1);
        EXPECT_EQ(dst.name, "flow");
        EXPECT_EQ(dst.yScale, 0.25);
    }
    // From itself.
    auto self = numbered(6, true, 2);
    self->copyRangeFrom(*self, 1, 4); // head 2 lies inside: swapped to 4..1
    // Reading from and writing to the same trace still yields the samples from index 4 up to, but
    // not including, 1.
    EXPECT_EQ(valuesOf(*self->data), (std::vector<double>{4, 5, 0}));
    // From a trace without data.
    ZZTrace none, dst(SAMPLE_U8, 2);
    // A source without data leaves the destination's data null.
    dst.copyRangeFrom(none, 0, 1);
    EXPECT_EQ(dst.data, nullptr);
}

TEST_F(TraceTest, CopySettingsCopiesEverythingButData) {
    ZZTrace src(SAMPLE_U8, 4);
    src.displayYScale = 2;
    src.displayXScale = 3;
    src.displayYOffset = -4;
    src.smoothedLevel = 5.5;
    src.hidden = true;
    src.showPoints = true;
    src.pointSize = 7;
    src.wrap = 1;
    src.head = 3;
    src.startMs = 250;
    src.yScale = 0.5;
    src.yOffset = -1;
    src.sampleInterval = 0.01;
    src.colour = RGB(1, 2, 3);
    src.name = "n";
    src.yUnits = "y";
    src.xUnits = "x";
    src.yGroup = 6;
    ZZTrace dst(SAMPLE_DOUBLE, 2);
    // Kept to show that copySettings leaves the destination's own data pointer in place.
    CdataVect* own = dst.data;
    dst.copySettings(src);
    EXPECT_EQ(dst.data, own);
    EXPECT_EQ(dst.displayYScale, 2);
    EXPECT_EQ(dst.displayXScale, 3);
    EXPECT_EQ(dst.displayYOffset, -4);
    EXPECT_EQ(dst.smoothedLevel, 5.5);
    EXPECT_TRUE(dst.hidden);
    EXPECT_TRUE(dst.showPoints);
    EXPECT_EQ(dst.pointSize, 7);
    EXPECT_EQ(dst.wrap, 1);
    EXPECT_EQ(dst.head, 3u);
    EXPECT_EQ(dst.startMs, 250);
    EXPECT_EQ(dst.yScale, 0.5);
    EXPECT_EQ(dst.yOffset, -1);
    EXPECT_EQ(dst.sampleInterval, 0.01);
    EXPECT_EQ(dst.colour, RGB(1, 2, 3));
    EXPECT_EQ(dst.name, "n");
    EXPECT_EQ(dst.yUnits, "y");
    EXPECT_EQ(dst.xUnits, "x");
    EXPECT_EQ(dst.yGroup, 6);

    // clone and createEmpty carry the same settings; clone copies the data deeply.
    src.data->set(1, 42.0);
    std::unique_ptr<ZZTrace> c(src.clone());
    ASSERT_TRUE(c->data);
    EXPECT_NE(c->data, src.data);
    EXPECT_EQ(valuesOf(*c->data), valuesOf(*src.data));
    EXPECT_EQ(c->name, "n");
    EXPECT_EQ(c->head, 3u);
    // createEmpty carries the settings, here pointSize 7, with no data at all.
    std::unique_ptr<ZZTrace> e(src.createEmpty());
    EXPECT_EQ(e->data, nullptr);
    EXPECT_EQ(e->pointSize, 7);
}

TEST_F(TraceTest, OlderClassNamesCloneAsZZTrace) {
    // CTrace is a kind of ZZTrace stored with schema 1, yet its clones and empty copies are plain
    // ZZTrace objects.
    CTrace old;
    old.data = new Cubyte1Vect(2, 1);
    old.name = "legacy";
    std::unique_ptr<ZZTrace> c(old.clone());
    EXPECT_EQ(c->GetRuntimeClass(), RUNTIME_CLASS(ZZTrace));
    EXPECT_EQ(c->name, "legacy");
    std::unique_ptr<ZZTrace> e(old.createEmpty());
    EXPECT_EQ(e->GetRuntimeClass(), RUNTIME_CLASS(ZZTrace));
    EXPECT_TRUE(old.IsKindOf(RUNTIME_CLASS(ZZTrace)));
    EXPECT_EQ(old.GetRuntimeClass()->m_wSchema, 1u);
}

TEST_F(TraceTest, CopyDataFromTakesWrapAndHead) {
    auto src = numbered(4, true, 3);
    ZZTrace dst(SAMPLE_U8, 9);
    // copyDataFrom gives the destination a separate vector holding the source's four samples, and
    // takes wrap and head from the source.
    dst.copyDataFrom(*src);
    ASSERT_TRUE(dst.data);
    EXPECT_NE(dst.data, src->data);
    EXPECT_EQ(valuesOf(*dst.data), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(dst.wrap, 1);
    EXPECT_EQ(dst.head, 3u);
    ZZTrace none;
    // A source without data leaves the destination with none.
    dst.copyDataFrom(none);
    EXPECT_EQ(dst.data, nullptr);
}

TEST_F(TraceTest, ClearSampleAndInterpolate) {
    ZZTrace t(SAMPLE_U16, 3);
    t.data->set(0, 0.0);
    t.data->set(1, 10.0);
    t.data->set(2, 20.0);
    // Stretching 3 samples to 4 keeps the 16-bit class. New sample 1 lies halfway between 0 and
    // 10, giving 5, and sample 3 halfway between 10 and 20, giving 15.
    t.interpolate(4);
    ASSERT_TRUE(t.data);
    EXPECT_EQ(t.data->GetRuntimeClass(), RUNTIME_CLASS(Cubyte2Vect));
    EXPECT_EQ(valuesOf(*t.data), (std::vector<double>{0, 5, 10, 15}));
    // clearSample sets that one sample to 0 and leaves the rest.
    t.clearSample(2);
    EXPECT_EQ(valuesOf(*t.data), (std::vector<double>{0, 5, 0, 15}));
    ZZTrace none;
    none.interpolate(4);
    none.clearSample(1);
    EXPECT_EQ(none.data, nullptr);
}

TEST_F(TraceTest, ResizeRestartsTheRingAndReportsFailure) {
    auto t = numbered(4, true, 3);
    // The values keep their indices, the two new samples are 0, and head goes back to 0.
    EXPECT_TRUE(t->resizedata(6));
    EXPECT_EQ(t->head, 0u);
    EXPECT_EQ(valuesOf(*t->data), (std::vector<double>{0, 1, 2, 3, 0, 0}));

    ZZTrace wide;
    wide.data = new CdoubleVect(1, 0xFFFF);
    wide.head = 1;
    TextCatcher texts;
    // On failure resizedata returns false, still resets head to 0, keeps the old vector, logs the
    // size asked for and shows one low-memory message.
    EXPECT_FALSE(wide.resizedata(0xFFFFFFFFu));
    EXPECT_EQ(wide.head, 0u);
    EXPECT_EQ(wide.data->count, 1u) << "the old data stays";
    EXPECT_EQ(texts.logText(), "ZZTrace::resizedata failed size=4294967295l\n");
    expectLowMemoryShown(1);
}

TEST_F(TraceTest, TraceArrayFindsButNeverOwns) {
    ZZTrace a, b, c;
    CTrace d;
    a.name = "flux";
    b.name = "speed";
    c.name = "flux";
    d.name = "old";
    Cubyte1Vect notATrace(1, 1);
    {
        CTraceArray arr;
        // An empty array gives −1 and no match.
        EXPECT_EQ(arr.IndexOf(&a), -1);
        EXPECT_EQ(arr.FindByName("flux"), nullptr);
        // Null entries and a vector that is not a trace can sit in the array. IndexOf counts them,
        // so b is at 3, and FindByName passes over them.
        arr.Add(nullptr);
        arr.Add(&notATrace);
        arr.Add(&a);
        arr.Add(&b);
        arr.Add(&c);
        arr.Add(&d);
        EXPECT_EQ(arr.IndexOf(&b), 3);
        EXPECT_EQ(arr.IndexOf(nullptr), 0);
        EXPECT_EQ(arr.FindByName("flux"), &a) << "the first of two";
        EXPECT_EQ(arr.FindByName("old"), &d);
        EXPECT_EQ(arr.FindByName("Flux"), nullptr) << "case-sensitive";
        EXPECT_EQ(arr.FindByName(""), nullptr);
    } // the array's end deletes no trace (a delete of these would be caught by AddressSanitizer)
    EXPECT_EQ(a.name, "flux");
}

TEST_F(TraceTest, TraceArrayIsStoredAsAnObjectArray) {
    auto a = numbered(2);
    a->name = "a";
    CTrace b;
    b.data = new Cubyte1Vect(1, 1);
    CTraceArray arr;
    arr.Add(a.get());
    arr.Add(&b);
    arr.Add(a.get()); // the same trace twice: a back reference
    // The stored form opens with a new-class record for CTraceArray, the element count 3 as 16
    // bits, then a new-class record for the first ZZTrace; only that prefix is compared.
    const auto bytes = storeWith([&](CArchive& ar) { ar << &arr; });
    ASSERT_GE(bytes.size(), 19u);
    Bytes head;
    head.newClass(1, "CTraceArray").u16(3).newClass(1, "ZZTrace");
    EXPECT_EQ(hexOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.b.size()))), hexOf(head.b));

    loadWith(bytes, [](CArchive& ar) {
        CTraceArray* back = nullptr;
        ar >> back;
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetSize(), 3);
        auto* first = static_cast<ZZTrace*>(back->GetAt(0));
        EXPECT_EQ(first->GetRuntimeClass(), RUNTIME_CLASS(ZZTrace));
        // Each element comes back as its own class, and the repeated entry comes back as the very
        // same object as the first.
        EXPECT_EQ(back->GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CTrace));
        EXPECT_EQ(back->GetAt(2), first);
        EXPECT_EQ(back->FindByName("a"), first);
        // The loaded array owns nothing, so its elements are deleted by hand. Index 2 is not
        // deleted again because it is the same object as index 0.
        delete back->GetAt(0);
        delete back->GetAt(1);
        delete back;
    });
}
