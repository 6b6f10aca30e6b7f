// Two-dimensional traces: construction, the record (version 4 written, older
// ones read with their defaults) and the row operations.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/ArrayVect.h"
#include "signal/C2DTrace.h"
#include "signal/CDopTrace.h"
#include "signal/Cdouble2DVect.h"
#include "signal/CdoubleVect.h"
#include "signal/ZZTrace.h"
#include "support/ScriptedUi.h"

namespace {

// Every test installs the scripted user, so messages such as the low-memory one are recorded in
// user.messages. installed is declared after user because members are built in declaration order
// and it refers to user.
class Trace2D : public ::testing::Test {
protected:
    ScriptedUi user;
    ScopedUi installed{user};

    // The trace record of a default trace named "sp" around a 2 x 2 u16 array holding 1, 2, 3, 4.
    static Bytes traceHead(const char* cls) {
        // Writes a class record for cls and the trace's own fields, then the array as a new
        // CArrayVect object, then the remaining trace fields. The tests append the two-dimensional
        // part after this.
        Bytes b;
        b.newClass(1, cls).u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
        b.newClass(1, "CArrayVect").u32(2).u16(1).u32(0).u16(2).u16(1).u16(2).u16(3).u16(4);
        b.f64(1).f64(1).i32(0).i32(0).str("sp").str("").str("");
        b.i32(0).f64(0).i32(0).u32(0).u32(0).i32(5);
        return b;
    }
    // Rows past the given values keep the row values they had.
    static void setRowValues(C2DTrace& t, const std::vector<double>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            t.rowValues->set(uint32_t(i), values[i]);
    }
};

} // namespace

TEST_F(Trace2D, CreatedByElementCodeWithEmptyRows) {
    // Element code 12 with 100 rows of 64. Every row value starts at 0, which makes every row
    // empty, and an all-empty trace reports the range 0 to 0.
    C2DTrace t(12, 100, 64);
    ASSERT_TRUE(t.data);
    EXPECT_STREQ(t.data->GetRuntimeClass()->m_lpszClassName, "CArrayVect");
    EXPECT_EQ(t.data->count, 100u);
    EXPECT_EQ(t.data->width, 64);
    ASSERT_TRUE(t.rowValues);
    EXPECT_EQ(valuesOf(*t.rowValues), std::vector<double>(100, 0.0));
    int32_t first = -1, last = -1;
    t.validRowRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(t.intensityFullScale, 500);
    EXPECT_EQ(t.palette.entries, 256);
    EXPECT_EQ(t.palette.type, 1);
    // Codes 10 and 16 pick other array classes.
    EXPECT_STREQ(C2DTrace(10, 2, 2).data->GetRuntimeClass()->m_lpszClassName, "CArrayVect1");
    EXPECT_STREQ(C2DTrace(16, 2, 2).data->GetRuntimeClass()->m_lpszClassName, "Cdouble2DVect");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Trace2D, UnknownCodeOrNoRowsIsLowMemory) {
    // Code 4 is refused, and so is code 12 with zero rows. Each failure leaves both pointers null
    // and shows one message.
    for (int code : {4, 12}) {
        C2DTrace t(code, code == 4 ? 5 : 0, 3);
        EXPECT_EQ(t.data, nullptr) << code;
        EXPECT_EQ(t.rowValues, nullptr) << code;
    }
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].text, "Low memory.  Save all data & exit.");
}

TEST_F(Trace2D, FromATwoDimensionalVectorEveryRowValueIsItsWidth) {
    Cdouble2DVect v(3, 7);
    C2DTrace t(v);
    ASSERT_TRUE(t.data);
    // The vector is copied rather than taken over, and each of the 3 row values is the width 7.
    EXPECT_NE(t.data, static_cast<CdataVect*>(&v));
    EXPECT_EQ(valuesOf(*t.rowValues), std::vector<double>(3, 7.0));
}

TEST_F(Trace2D, GoldenBytesOfVersion4) {
    C2DTrace t(12, 2, 2);
    // Writes 1-4 through row 0's address into the contiguous 2 × 2 array, as traceHead expects.
    for (uint32_t i = 0; i < 4; ++i)
        static_cast<uint16_t*>(t.data->getAddress(0))[i] = uint16_t(i + 1);
    t.name = "sp";
    setRowValues(t, {0.5, 0});
    t.baseline = -3;
    t.zoomStep = 1.5;
    t.palette.SetReversed(true);
    const auto bytes = storeWith([&](CArchive& ar) { ar << static_cast<ZZTrace*>(&t); });
    Bytes expected = traceHead("C2DTrace");
    // After version 4 come three u16 fields, then the full scale, zoom step, maximum and minimum
    // as doubles; only the zoom differs from its default.
    expected.u32(4).u16(0).u16(0).u16(1).f64(500).f64(1.5).f64(1000).f64(1);
    // The row values follow as a CdoubleVect object, then the baseline.
    expected.newClass(1, "CdoubleVect").u32(2).u16(1).u32(0).f64(0.5).f64(0);
    expected.f64(-3);
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));

    auto back = loadTrace(bytes);
    auto* b = dynamic_cast<C2DTrace*>(back.get());
    ASSERT_TRUE(b);
    EXPECT_EQ(valuesOf(*b->rowValues), (std::vector<double>{0.5, 0}));
    EXPECT_EQ(b->baseline, -3);
    EXPECT_EQ(b->zoomStep, 1.5);
    EXPECT_EQ(b->palette.reversed, 1);
    EXPECT_EQ(b->palette.Entries()[0], t.palette.Entries()[0]);
    // Row 1, element 1 is the fourth u16, which holds 4.
    EXPECT_EQ(b->data->getValue(1, 1), 4.0);
}

TEST_F(Trace2D, OlderVersionsLoadWithTheirDefaults) {
    const struct {
        uint32_t version;
        double fullScale, zoom, max, min;
        std::vector<double> rows;
    } cases[] = {
        // Version 1: the full scale as an i32; row values from column 0.
        {1, 750, 2, 1000, 1, {1, 3}},
        // Version 2: four doubles, row values still from column 0, baseline 0.
        {2, 300, 1.25, 2000, 5, {1, 3}},
        // Version 3: the row-value object, baseline still 0.
        {3, 300, 1.25, 2000, 5, {9, 8}},
    };
    for (const auto& c : cases) {
        Bytes b = traceHead("C2DTrace");
        // Every version here carries the same three u16 fields: 1, 7 and 0.
        b.u32(c.version).u16(1).u16(7).u16(0);
        if (c.version < 2)
            b.i32(int32_t(c.fullScale));
        else
            b.f64(c.fullScale).f64(c.zoom).f64(c.max).f64(c.min);
        // Before version 3 there is no row-value object, so each row takes its own element 0: rows
        // 1, 2 and 3, 4 give {1, 3}. Version 1 stores only the full scale, leaving zoom 2, maximum
        // 1000 and minimum 1.
        if (c.version >= 3) b.newClass(1, "CdoubleVect").u32(2).u16(1).u32(0).f64(9).f64(8);
        auto t = loadTrace(b.b);
        auto* d = dynamic_cast<C2DTrace*>(t.get());
        ASSERT_TRUE(d) << c.version;
        EXPECT_EQ(d->intensityFullScale, c.fullScale) << c.version;
        EXPECT_EQ(d->zoomStep, c.zoom) << c.version;
        EXPECT_EQ(d->fullScaleMax, c.max) << c.version;
        EXPECT_EQ(d->fullScaleMin, c.min) << c.version;
        EXPECT_EQ(d->baseline, 0) << c.version;
        EXPECT_EQ(valuesOf(*d->rowValues), c.rows) << c.version;
        // Grey, window colour first, and 7 (not 0) loads as not reversed.
        EXPECT_EQ(d->palette.type, 0);
        EXPECT_EQ(d->palette.windowColourFirst, 1);
        EXPECT_EQ(d->palette.reversed, 0);
        EXPECT_EQ(d->palette.Entries()[255], (PaletteEntry{255, 255, 255, PC_NOCOLLAPSE}));
    }
}

TEST_F(Trace2D, OlderClassNameLoadsAsTheSameTrace) {
    Bytes b = traceHead("CDopTrace");
    // The same version 4 layout as for C2DTrace, but read under the older class name.
    b.u32(4).u16(0).u16(220).u16(1).f64(500).f64(2).f64(1000).f64(1);
    b.u16(0).f64(2.5); // no row values object
    auto t = loadTrace(b.b);
    ASSERT_TRUE(t);
    // The loaded object keeps the class named in the record, yet it is still a C2DTrace.
    EXPECT_STREQ(t->GetRuntimeClass()->m_lpszClassName, "CDopTrace");
    auto* d = dynamic_cast<C2DTrace*>(t.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->baseline, 2.5);
    EXPECT_EQ(d->rowValues, nullptr);
}

TEST_F(Trace2D, NewerVersionIsRefused) {
    Bytes b = traceHead("C2DTrace");
    // A version-5 record is refused, so the load raises badSchema.
    b.u32(5).u16(0).u16(220).u16(1).f64(500).f64(2).f64(1000).f64(1).u16(0).f64(0);
    EXPECT_EQ(loadFailure(b.b, RUNTIME_CLASS(ZZTrace)), CArchiveException::badSchema);
}

TEST_F(Trace2D, RowValuesOwnedElsewhereAreRefused) {
    // A trace over a double vector of `samples` rows: class C2DTrace 1, trace 2,
    // class CdoubleVect 3, data 4; then its row values as rowValues gives them.
    auto trace = [](Bytes& b, bool firstOfItsClass, uint32_t samples,
                    const std::function<void(Bytes&)>& rowValues) {
        if (firstOfItsClass)
            b.newClass(1, "C2DTrace");
        else
            b.u16(0x8001);
        b.u32(0x5A000008).u32(0).u32(0).f64(1).f64(1);
        if (firstOfItsClass)
            b.newClass(1, "CdoubleVect");
        else
            b.u16(0x8003);
        b.u32(samples).u16(1).u32(0);
        for (uint32_t i = 0; i < samples; ++i)
            b.f64(1);
        b.f64(1).f64(1).i32(0).i32(0).str("").str("").str("").i32(0).f64(0).i32(0).u32(0).u32(0).i32(5);
        b.u32(4).u16(0).u16(0).u16(1).f64(500).f64(1.5).f64(1000).f64(1);
        rowValues(b);
        b.f64(0);
    };
    // A bare u16 index points back at an object that has already been read.
    auto refer = [](uint16_t index) { return [index](Bytes& b) { b.u16(index); }; };
    // Row values of its own: object 5 of the first trace.
    auto fresh = [](Bytes& b) { b.u16(0x8003).u32(2).u16(1).u32(0).f64(2).f64(2); };
    // ownData points the row values at its own data, object 4, and droppedData does the same with
    // zero samples. earlierData's second trace points at the first trace's data, and earlierRows'
    // second trace points at the first trace's row values, object 5. Each must fail with badIndex.
    Bytes ownData, droppedData, earlierData, earlierRows;
    trace(ownData, true, 2, refer(4));
    trace(droppedData, true, 0, refer(4));
    trace(earlierData, true, 2, fresh);
    trace(earlierData, false, 2, refer(4));
    trace(earlierRows, true, 2, fresh);
    trace(earlierRows, false, 2, refer(5));
    const struct {
        const char* what;
        const Bytes& bytes;
        int goodTraces; // read before the damaged one
    } cases[] = {
        {"its own data", ownData, 0},
        {"its own empty data, which it dropped", droppedData, 0},
        {"an earlier trace's data", earlierData, 1},
        {"an earlier trace's row values", earlierRows, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading stops at the exception partway through, so unread bytes are allowed here.
        loadWith(
            c.bytes.b,
            [&](CArchive& ar) {
                // kept owns every loaded trace, so each one is deleted even when an assertion
                // returns early.
                std::vector<std::unique_ptr<ZZTrace>> kept;
                for (int i = 0; i < c.goodTraces; ++i) {
                    ZZTrace* t = nullptr;
                    ar >> t;
                    kept.emplace_back(t);
                    ASSERT_TRUE(dynamic_cast<C2DTrace*>(t));
                }
                try {
                    ZZTrace* t = nullptr;
                    ar >> t;
                    kept.emplace_back(t);
                    // Reached only when the damaged trace loaded without throwing.
                    ADD_FAILURE() << "loaded";
                } catch (const CArchiveException& e) {
                    EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
                }
            },
            false);
    }
    user.messages.clear(); // the dropped data's low-memory message
}

TEST_F(Trace2D, ValidRowRangeTable) {
    const struct {
        std::vector<double> rows;
        uint32_t head;
        int32_t first, last;
    } cases[] = {
        {{0, 0, 3, 4, 0, 5}, 1, 2, 3}, {{7, 0, 0, 0}, 2, 0, 0}, {{0, 0, 0}, 1, 0, 0},
        {{1, 1, 1}, 1, 1, 0},          {{0, 2, 2, 0}, 0, 1, 2},
    };
    // Going round from head, first is the first non-empty row and last is the final row of that
    // run. {0, 0, 3, 4, 0, 5} from 1 gives 2 to 3, skipping row 5. With every row full, {1, 1, 1}
    // from 1 runs 1, 2, 0, so last is 0; all-empty rows give 0 to 0.
    for (const auto& c : cases) {
        C2DTrace t(16, uint32_t(c.rows.size()), 2);
        setRowValues(t, c.rows);
        t.head = c.head;
        int32_t first = -1, last = -1;
        t.validRowRange(first, last);
        EXPECT_EQ(first, c.first) << c.head;
        EXPECT_EQ(last, c.last) << c.head;
    }
}

TEST_F(Trace2D, EmptyRowsPropagateThroughRowOperations) {
    C2DTrace src(16, 5, 8), dst(12, 5, 8);
    src.sampleInterval = 0.5;
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t j = 0; j < 8; ++j)
            static_cast<double*>(src.data->getAddress(r))[j] = double((r * 7 + j * j) % 11);
    setRowValues(src, {4, 0, 4, 4, 4});
    dst.data->set(3, uint16_t(77));
    dst.rowValues->set(3, 9.0);
    // Source row 1 has row value 0, so destination row 3 only gets row value 0 and its elements
    // stay.
    src.correlateRows(1, 1, &dst, 3);
    EXPECT_EQ(dst.rowValues->getValue(3), 0.0);
    EXPECT_EQ(dst.data->getValue(3, 0), 77.0) << "elements stay";
    // Two source rows from row 3, both with row value 4, give the destination row value 2, and
    // only elements 0-3 of the 8 are written.
    src.correlateRows(3, 2, &dst, 3);
    EXPECT_EQ(dst.rowValues->getValue(3), 4.0 / 2 * 0.5 / 0.5);
    EXPECT_EQ(dst.data->getValue(3, 4), 77.0) << "only the first half is written";
    EXPECT_NE(dst.data->getValue(3, 0), 77.0);

    ZZTrace val(SAMPLE_DOUBLE, 4), pos(SAMPLE_DOUBLE, 4);
    // An empty row writes -1 both as the value and as the position.
    src.findRowMax(1, &val, 2, &pos, 3, 0.0);
    EXPECT_EQ(val.data->getValue(2), -1.0);
    EXPECT_EQ(pos.data->getValue(3), -1.0);
    // Row 0 holds (j·j) % 11 for j = 0-7, which is 0, 1, 4, 9, 5, 3, 3, 5. Both the maximum 9 and
    // the peak at element 3 come from j = 3, and a null trace skips its output.
    src.findRowMax(0, &val, 0, nullptr, 0, 0.0);
    EXPECT_EQ(val.data->getValue(0), 9.0) << "row 0: (j * j) % 11 peaks at 9";
    src.findRowPeak(0, nullptr, 0, &pos, 0, 0.0);
    EXPECT_EQ(pos.data->getValue(0), 3.0);

    // Rows with row value 0 are zeroed, while row 3, with row value 2, keeps its data.
    dst.clearEmptyRows();
    dst.rowValues->set(2, 0.0);
    dst.data->set(2, uint16_t(5));
    dst.clearEmptyRows();
    EXPECT_EQ(dst.data->getValue(2, 3), 0.0);
    EXPECT_NE(dst.data->getValue(3, 0), 0.0) << "a filled row stays";
}

TEST_F(Trace2D, BinRowTakesTheRowValueAndMeans) {
    C2DTrace src(16, 2, 4), dst(16, 2, 2);
    setRowValues(src, {3, 0});
    for (uint32_t j = 0; j < 4; ++j)
        static_cast<double*>(src.data->getAddress(0))[j] = j;
    // Unlike TraceBinRows, element 0 is averaged too: (0+1)/2 = 0.5 and (2+3)/2 = 2.5. The row
    // value 3 is copied.
    src.binRow(0, &dst, 2);
    EXPECT_EQ(dst.rowValues->getValue(0), 3.0);
    EXPECT_EQ(dst.data->getValue(0, 0), 0.5);
    EXPECT_EQ(dst.data->getValue(0, 1), 2.5);
}

TEST_F(Trace2D, SettingsFromAOneDimensionalTraceResetTheDisplay) {
    C2DTrace t(12, 3, 4);
    t.intensityFullScale = 9;
    t.zoomStep = 9;
    t.fullScaleMin = 9;
    t.fullScaleMax = 9;
    t.baseline = 9;
    ZZTrace plain(SAMPLE_U16, 3);
    plain.name = "p";
    // A one-dimensional source resets the display fields to 500, 2, 1 and 1000, drops the row
    // values and copies the name.
    t.copySettings(plain);
    EXPECT_EQ(t.intensityFullScale, 500);
    EXPECT_EQ(t.zoomStep, 2);
    EXPECT_EQ(t.fullScaleMin, 1);
    EXPECT_EQ(t.fullScaleMax, 1000);
    EXPECT_EQ(t.baseline, 0);
    EXPECT_EQ(t.rowValues, nullptr);
    EXPECT_EQ(t.name, "p");
    // From another two-dimensional trace: palette type and scales, not baseline.
    C2DTrace other(12, 3, 4);
    other.intensityFullScale = 42;
    other.baseline = 5;
    other.palette.SetType(0);
    // The full scale and palette type are copied, but the baseline is still reset to 0 rather than
    // taking 5.
    t.copySettings(other);
    EXPECT_EQ(t.intensityFullScale, 42);
    EXPECT_EQ(t.baseline, 0);
    EXPECT_EQ(t.palette.type, 0);
}

TEST_F(Trace2D, CloneResizeAndClearSampleKeepRowValuesInStep) {
    C2DTrace t(12, 3, 4);
    setRowValues(t, {1, 2, 3});
    // The clone has row values of its own, with the same contents.
    std::unique_ptr<ZZTrace> c(t.clone());
    auto* d = dynamic_cast<C2DTrace*>(c.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(valuesOf(*d->rowValues), (std::vector<double>{1, 2, 3}));
    EXPECT_NE(d->rowValues, t.rowValues);
    // Growing to 5 rows appends empty rows, and clearSample(1) empties row 1 by zeroing its row
    // value.
    EXPECT_TRUE(t.resizedata(5));
    EXPECT_EQ(valuesOf(*t.rowValues), (std::vector<double>{1, 2, 3, 0, 0}));
    t.clearSample(1);
    EXPECT_EQ(t.rowValues->getValue(1), 0.0);
    // Replacing the data takes the other trace's row values with it.
    C2DTrace small(12, 2, 4);
    setRowValues(small, {6, 7});
    t.copyDataFrom(small);
    EXPECT_EQ(t.data->count, 2u);
    EXPECT_EQ(valuesOf(*t.rowValues), (std::vector<double>{6, 7}));
    // createEmpty gives the same class with no data.
    std::unique_ptr<ZZTrace> e(t.createEmpty());
    EXPECT_EQ(e->data, nullptr);
    EXPECT_TRUE(dynamic_cast<C2DTrace*>(e.get()));
}

TEST_F(Trace2D, CopyRangeTakesRowsAndRowValuesInRingOrder) {
    C2DTrace src(12, 5, 2);
    for (uint32_t r = 0; r < 5; ++r)
        src.data->set(r, uint16_t(r + 10));
    setRowValues(src, {1, 2, 3, 4, 5});
    src.startMs = 500;
    src.head = 2; // so that row 3 precedes row 1 in ring order
    C2DTrace t;
    // With head 2 the ring order is 2, 3, 4, 0, 1, so rows 3 to 1 are 3, 4 and 0. That makes three
    // rows holding 13, 14 and 10, with row values 4, 5 and 1. The copy starts over at head 0 and
    // time 0.
    t.copyRangeFrom(src, 3, 1);
    ASSERT_TRUE(t.data);
    ASSERT_EQ(t.data->count, 3u);
    EXPECT_EQ(t.data->getValue(0, 1), 13.0);
    EXPECT_EQ(t.data->getValue(2, 0), 10.0);
    EXPECT_EQ(valuesOf(*t.rowValues), (std::vector<double>{4, 5, 1}));
    EXPECT_EQ(t.head, 0u);
    EXPECT_EQ(t.startMs, 0);
}

TEST_F(Trace2D, FftAndCorrelogramNameAndScaleTheirResults) {
    ZZTrace src(SAMPLE_DOUBLE, 32);
    src.name = "flow";
    src.xUnits = "s";
    for (uint32_t i = 0; i < 32; ++i)
        src.data->set(i, double(i % 5));
    C2DTrace spec(16, 20, 4);
    spec.name = "out";
    spec.xUnits = "Hz";
    // The result takes the destination's own name and units: "FFT of out", and 1/Hz from its
    // xUnits Hz. Each of the 20 row values becomes the width 4.
    spec.fft(0, 32, &src, nullptr);
    EXPECT_EQ(spec.name, "FFT of out");
    EXPECT_EQ(spec.yUnits, "1/Hz");
    EXPECT_EQ(valuesOf(*spec.rowValues), std::vector<double>(20, 4.0));
    EXPECT_EQ(spec.intensityFullScale, 1000);
    EXPECT_EQ(spec.zoomStep, 1.25);
    EXPECT_EQ(spec.fullScaleMin, 10);
    EXPECT_EQ(spec.fullScaleMax, 65535);
    EXPECT_NE(spec.data->getValue(8, 0), 0.0);

    C2DTrace rows(16, 10, 8), dst(16, 10, 8);
    rows.name = "lines";
    rows.yUnits = "mm";
    rows.xUnits = "s";
    rows.yScale = 2;
    rows.sampleInterval = 0.5;
    // The correlogram is named from the source and takes its units, mm/s, from yUnits over xUnits.
    // yScale is 2 / 0.5 / 3 ≈ 1.33, and the destination ends with 4 row values instead of the 10
    // it was built with.
    rows.correlogram(2, 6, &dst, 3);
    EXPECT_EQ(dst.name, "correlogram of lines");
    EXPECT_EQ(dst.yUnits, "mm/s");
    EXPECT_EQ(dst.xUnits, "s");
    EXPECT_EQ(dst.yScale, 2 / 0.5 / 3);
    EXPECT_EQ(dst.displayYScale, dst.yScale);
    EXPECT_EQ(dst.rowValues->count, 4u);
}
