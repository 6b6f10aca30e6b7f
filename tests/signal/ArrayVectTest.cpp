// Two-dimensional vectors: their record, how they change the vector interface
// and their row operations.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "signal/ArrayVect.h"
#include "signal/ArrayVect1.h"
#include "signal/Cdouble2DVect.h"
#include "signal/CdoubleVect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/Fft.h"

namespace {

// Writes 0, 1, 2, ... across all count × width elements as 16-bit values, so row r, column j holds
// r × width + j. With 3 rows of 4, row 2 holds 8 to 11. It is used only on 16-bit element classes.
void fillRamp(CdataVect& v) {
    const uint32_t n = v.count * v.width;
    for (uint32_t i = 0; i < n; ++i)
        static_cast<uint16_t*>(v.getAddress(0))[i] = uint16_t(i);
}

// Every element of a two-dimensional vector, row after row.
std::vector<double> flatOf(const CdataVect& v) {
    // getcopy is asked for count rows and fills count × width doubles, row after row.
    std::vector<double> out(size_t(v.count) * v.width);
    v.getcopy(out.data(), 0, v.count);
    return out;
}

// Reads one row through getValue(row, column), which goes through the class's own conversion to
// double.
std::vector<double> rowOf(const CdataVect& v, uint32_t row) {
    std::vector<double> out;
    for (uint32_t j = 0; j < v.width; ++j)
        out.push_back(v.getValue(row, j));
    return out;
}

} // namespace

TEST(ArrayVectTest, RecordIsBaseRecordWidthAndRows) {
    CArrayVect v(3, 4);
    fillRamp(v);
    v.cursor = 2;
    const auto bytes = storeWith([&](CArchive& ar) { ar << &v; });
    Bytes expected;
    // The expected record is the class header, the count 3, a 16-bit field, the cursor 2 and the
    // width 4, followed by all 12 elements in row order.
    expected.newClass(1, "CArrayVect").u32(3).u16(1).u32(2).u16(4);
    for (uint16_t i = 0; i < 12; ++i)
        expected.u16(i);
    EXPECT_EQ(hexOf(bytes), hexOf(expected.b));

    CdataVect* loaded = nullptr;
    loadWith(bytes, [&](CArchive& ar) { ar >> loaded; });
    // The archive hands over a new object that the test owns; the unique_ptr frees it even when an
    // assertion fails.
    std::unique_ptr<CdataVect> owner(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, "CArrayVect");
    EXPECT_EQ(loaded->count, 3u);
    EXPECT_EQ(loaded->width, 4);
    EXPECT_EQ(rowOf(*loaded, 2), (std::vector<double>{8, 9, 10, 11}));
}

TEST(ArrayVectTest, RecordsOfTheByteAndDoubleClasses) {
    CArrayVect1 b(2, 3);
    // 0x1FF is stored as 0xFF: byte elements keep the low 8 bits. set(1, ...) fills all three
    // elements of row 1, so row 0 stays zero.
    b.set(1, uint32_t(0x1FF)); // low bits kept
    Bytes eb;
    eb.newClass(1, "CArrayVect1").u32(2).u16(1).u32(0).u16(3).u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0xFF);
    EXPECT_EQ(hexOf(storeWith([&](CArchive& ar) { ar << &b; })), hexOf(eb.b));
    Cdouble2DVect d(1, 2);
    d.set(0, 1, -2.5);
    Bytes ed;
    ed.newClass(1, "Cdouble2DVect").u32(1).u16(1).u32(0).u16(2).f64(0.0).f64(-2.5);
    EXPECT_EQ(hexOf(storeWith([&](CArchive& ar) { ar << &d; })), hexOf(ed.b));
}

TEST(ArrayVectTest, TruncatedRecordIsRefusedBeforeAllocating) {
    // The header claims 1000 rows of 512 columns, but only one element follows, so loading must
    // fail rather than allocate for all of them.
    const auto bytes = Bytes().newClass(1, "CArrayVect").u32(1000).u16(1).u32(0).u16(512).u16(7).b;
    EXPECT_NE(loadFailure(bytes, RUNTIME_CLASS(CdataVect)), CArchiveException::none);
}

TEST(ArrayVectTest, RowsWithoutColumnsLoadAsAnEmptyArray) {
    // Four billion rows of no columns need no bytes, so no length check stops them.
    const auto bytes = Bytes().newClass(1, "CArrayVect").u32(0xFFFFFFF0u).u16(1).u32(0).u16(0).b;
    CdataVect* loaded = nullptr;
    loadWith(bytes, [&](CArchive& ar) { ar >> loaded; });
    std::unique_ptr<CdataVect> owner(loaded);
    ASSERT_TRUE(loaded);
    // The loaded array is empty rather than holding 0xFFFFFFF0 rows of nothing.
    EXPECT_EQ(loaded->count, 0u);
}

TEST(ArrayVectTest, ValueAccessByRowAndColumn) {
    CArrayVect v(3, 4);
    fillRamp(v);
    // Column 4 is outside a row of width 4 and reads as 0. getValue with one argument gives a
    // row's first element: row 1 starts at 4, and row 2's address is elements + 8.
    EXPECT_EQ(v.getValue(1, 4), 0.0);
    EXPECT_EQ(v.getValue(1, 3), 7.0);
    EXPECT_EQ(v.getValue(1), 4.0);
    EXPECT_EQ(static_cast<uint16_t*>(v.getAddress(2)), v.elements + 8);
    // Wide reads do nothing; the 8-bit ones read the flat buffer.
    double d = -1;
    // A get into a double leaves d at -1, while a get into a byte reads flat element 5 directly.
    v.get(5, d);
    EXPECT_EQ(d, -1);
    uint8_t c = 0;
    v.get(5, c);
    EXPECT_EQ(c, 5);
}

TEST(ArrayVectTest, CursorOperationsDoNothing) {
    CArrayVect v(3, 2);
    fillRamp(v);
    v.cursor = 1;
    double d = -1;
    v.getNext(d);
    // Neither putNext moves the cursor or writes row 1, and getNext leaves d unchanged.
    v.putNext(99.0);
    v.putNext(int16_t(99));
    EXPECT_EQ(v.cursor, 1u);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(rowOf(v, 1), (std::vector<double>{2, 3}));
}

TEST(ArrayVectTest, SetFillsARowOrOneElement) {
    const struct {
        const char* what;
        double expect;
        void (*act)(CArrayVect&);
    } cases[] = {
        {"u16", 7, [](CArrayVect& v) { v.set(2, uint16_t(7)); }},
        {"char sign-extended", 65535, [](CArrayVect& v) { v.set(2, int8_t(-1)); }},
        {"uchar zero-extended", 255, [](CArrayVect& v) { v.set(2, uint8_t(255)); }},
        {"double truncated", 300, [](CArrayVect& v) { v.set(2, 300.7); }},
        {"long low bits", 1, [](CArrayVect& v) { v.set(2, int32_t(0x10001)); }},
    };
    for (const auto& c : cases) {
        CArrayVect v(4, 5);
        c.act(v);
        EXPECT_EQ(rowOf(v, 2), std::vector<double>(5, c.expect)) << c.what;
        EXPECT_EQ(rowOf(v, 1), std::vector<double>(5, 0.0)) << c.what;
        EXPECT_EQ(rowOf(v, 3), std::vector<double>(5, 0.0)) << c.what;
    }
    CArrayVect v(4, 5);
    // With a column given, only that element changes, truncated the same way.
    v.set(2, 1, 300.7);
    EXPECT_EQ(rowOf(v, 2), (std::vector<double>{0, 300, 0, 0, 0}));
    Cdouble2DVect d(2, 2);
    d.set(1, 0, -0.25);
    EXPECT_EQ(d.getValue(1, 0), -0.25);
}

TEST(ArrayVectTest, CopyFromOneDimensionalSourceFillsWholeRows) {
    CArrayVect v(4, 3);
    Cubyte2Vect src(10, 1);
    for (uint32_t i = 0; i < 10; ++i)
        src.elements[i] = uint16_t(i + 1);
    // A one-dimensional source fills whole rows: 2 rows of width 3 take source values 1 to 6 into
    // rows 1 and 2.
    v.copyFrom(1, &src, 2, 0);
    EXPECT_EQ(rowOf(v, 0), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(rowOf(v, 1), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(rowOf(v, 2), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(rowOf(v, 3), (std::vector<double>{0, 0, 0}));
    // Past the end: a message and nothing copied; a too-wide source: nothing.
    TextCatcher catcher;
    // Row 4 is past the end of a 4-row array: only the message is written.
    v.copyFrom(4, &src, 1, 0);
    EXPECT_EQ(catcher.stderrText(), "tried to start getcopy past end\n");
    CArrayVect wide(2, 5);
    wide.fill(9);
    // A source 5 wide does not fit rows of 3, so row 0 stays zero.
    v.copyFrom(0, &wide, 1, 0);
    EXPECT_EQ(rowOf(v, 0), (std::vector<double>{0, 0, 0}));
    // Rows from another array, n fitted to the rows that exist.
    CArrayVect other(3, 3);
    fillRamp(other);
    // Five rows are asked for from row 2, but only rows 2 and 3 exist, so two rows are copied:
    // rows 1 and 2 of other, 3 to 5 and 6 to 8.
    v.copyFrom(2, &other, 5, 1);
    EXPECT_EQ(rowOf(v, 2), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(rowOf(v, 3), (std::vector<double>{6, 7, 8}));
}

TEST(ArrayVectTest, SetWidthReshapesAndZeroesWhatItAdds) {
    CArrayVect v(3, 2);
    v.fill(0xABCD);
    EXPECT_TRUE(v.setWidth(2));
    // Growing the width keeps the old flat contents in place rather than moving them row by row: 3
    // rows by 2 gives 6 old elements, then 9 zeros up to 3 × 5 = 15.
    ASSERT_TRUE(v.setWidth(5));
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.count, 3u);
    // The first 6 elements are the old bytes; the 9 new ones are zero.
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(v.elements[i], i < 6 ? 0xABCD : 0) << i;
    ASSERT_TRUE(v.setWidth(1));
    EXPECT_EQ(v.width, 1);
}

TEST(ArrayVectTest, ClonesKeepTheClassAndFlatCloneIsOneDimensional) {
    Cdouble2DVect v(3, 2);
    v.set(1, 1, 5.0);
    v.cursor = 2;
    std::unique_ptr<CdataVect> c(v.clone());
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->GetRuntimeClass()->m_lpszClassName, "Cdouble2DVect");
    EXPECT_EQ(c->width, 2);
    EXPECT_EQ(c->cursor, 2u);
    EXPECT_EQ(c->getValue(1, 1), 5.0);
    // The part starting at row 1 with 2 rows has the 5.0 at its row 0, column 1. The flat clone
    // has 6 single values, and that element sits at flat index 1 × 2 + 1 = 3.
    std::unique_ptr<CdataVect> part(v.clone(1, 2, 1));
    EXPECT_STREQ(part->GetRuntimeClass()->m_lpszClassName, "Cdouble2DVect");
    EXPECT_EQ(part->count, 2u);
    EXPECT_EQ(part->getValue(0, 1), 5.0);
    std::unique_ptr<CdataVect> flat(v.cloneFlat());
    EXPECT_STREQ(flat->GetRuntimeClass()->m_lpszClassName, "CdoubleVect");
    EXPECT_EQ(flat->count, 6u);
    EXPECT_EQ(flat->width, 1);
    EXPECT_EQ(flat->getValue(3), 5.0);
    std::unique_ptr<CdataVect> empty(v.createEmpty());
    EXPECT_STREQ(empty->GetRuntimeClass()->m_lpszClassName, "Cdouble2DVect");
    EXPECT_EQ(empty->width, 2);
    EXPECT_EQ(empty->count, 0u);
}

TEST(ArrayVectTest, RowViewWritesThroughAndDecimateTakesAColumn) {
    CArrayVect v(3, 4);
    fillRamp(v);
    // The row view is a 4-element one-dimensional vector on v's own storage, so writing 100 at
    // position 2 changes v at row 1, column 2.
    std::unique_ptr<CdataVect> row(v.getArray(1));
    EXPECT_STREQ(row->GetRuntimeClass()->m_lpszClassName, "Cubyte2Vect");
    EXPECT_EQ(row->count, 4u);
    row->set(2, 100.0);
    EXPECT_EQ(v.getValue(1, 2), 100.0);
    v.cursor = 2;
    // With the cursor at 2, the view starts at flat element 8.
    std::unique_ptr<CdataVect> atCursor(v.getArrayAtCursor());
    EXPECT_EQ(atCursor->getValue(0), 8.0);
    CdoubleVect col(2, 1);
    // col has 2 places, so column 3 of rows 0 and 1 is taken: 3 and 7.
    v.decimateTo(3, &col);
    EXPECT_EQ(valuesOf(col), (std::vector<double>{3, 7}));
    // A column the rows do not have (a damaged record may have none) takes nothing.
    v.decimateTo(4, &col);
    CArrayVect empty(2, 0);
    empty.decimateTo(0, &col);
    EXPECT_EQ(valuesOf(col), (std::vector<double>{3, 7}));
}

TEST(ArrayVectTest, DftCosWalksRowsInRingOrder) {
    // Row r is constant r + 1; at frequency 0 each sum is width x (r + 1).
    CArrayVect v(5, 4);
    for (uint32_t r = 0; r < 5; ++r)
        v.set(r, uint16_t(r + 1));
    CdoubleVect out(5, 1);
    v.dftCos(&out, 3, 3, 0.0);
    // The sums for rows 0 to 4 are 4, 8, 12, 16 and 20. From start 3 to end 3, all five rows are
    // read, starting at row 3 and wrapping to row 0.
    EXPECT_EQ(valuesOf(out), (std::vector<double>{16, 20, 4, 8, 12}));
    CdoubleVect part(5, 1);
    v.dftCos(&part, 4, 1, 0.0);
    // From row 4 to row 1, only rows 4 and 0 are read, so the last three outputs stay zero.
    EXPECT_EQ(valuesOf(part), (std::vector<double>{20, 4, 0, 0, 0}));
    // One cycle per row: cos(i w) with w = 6.283184 / 4 over a row 1, 0, -1, 0.
    Cdouble2DVect d(1, 4);
    d.set(0, 0, 1.0);
    d.set(0, 2, -1.0);
    CdoubleVect c(1, 1), s(1, 1);
    d.dftCosSin(&c, &s, 0, 0, 1.0);
    const double w = 6.283184 / 4;
    // Only columns 0 and 2 are non-zero, so the sums come out as 1 × cos(0) − cos(2w) and
    // −sin(2w).
    EXPECT_DOUBLE_EQ(c.getValue(0), 1.0 - std::cos(2 * w));
    EXPECT_DOUBLE_EQ(s.getValue(0), -std::sin(2 * w));
}

TEST(ArrayVectTest, CentroidOfRows) {
    CArrayVect v(3, 4);
    v.set(0, 2, uint16_t(1));
    v.set(1, 0, uint16_t(1));
    v.set(1, 3, uint16_t(3));
    CdoubleVect out(3, 1);
    out.cursor = 2;
    v.centroidRows(0, 0, &out, false);
    // Row 0 has its weight at column 2, giving 2. Row 1 gives (0 × 1 + 3 × 3) / 4 = 2.25. The
    // all-zero row 2 gives 0.
    EXPECT_EQ(valuesOf(out), (std::vector<double>{2, 2.25, 0}));
    v.centroidRows(0, 0, &out, true);
    // With the flag set, the two rows with weight come out 2 lower, while the empty row stays 0.
    EXPECT_EQ(valuesOf(out), (std::vector<double>{0, 0.25, 0}));
}

TEST(ArrayVectTest, SmoothElementSaturatesTowardThePreviousRow) {
    CArrayVect v(3, 1);
    v.set(0, uint16_t(65535));
    v.smoothElement(0, 2.0);
    // Starting from a previous value of 0, 0 + (65535 − 0) / 2 truncates to 32767.
    EXPECT_EQ(v.getValue(0), 32767);
    v.set(1, uint16_t(10));
    v.smoothElement(1, 1.0);
    EXPECT_EQ(v.getValue(1), 10) << "factor 1 changes nothing";
    // (10 - 32767) / 0.5 below the previous row: clamped to 0, not wrapped.
    v.smoothElement(1, 0.5);
    EXPECT_EQ(v.getValue(1), 0);
    Cdouble2DVect d(2, 1);
    d.set(0, 10.0);
    d.set(1, 4.0);
    d.smoothElement(1, 0.5);
    // For doubles nothing is clamped: 10 + (4 − 10) / 0.5 = −2.
    EXPECT_EQ(d.getValue(1), -2.0);
}

TEST(ArrayVectTest, DifferenceAtSubtractsThePreviousRow) {
    CArrayVect v(2, 2);
    v.set(0, 0, uint16_t(5));
    v.set(1, 0, uint16_t(7));
    v.set(1, 1, uint16_t(1));
    v.differenceAt(1);
    // 16-bit rows store the difference plus 128: 7 − 5 + 128 and 1 − 0 + 128.
    EXPECT_EQ(rowOf(v, 1), (std::vector<double>{7 - 5 + 128, 1 + 128}));
    Cdouble2DVect d(2, 1);
    d.set(0, 3.0);
    d.set(1, 1.0);
    d.differenceAt(0);
    // For row 0, the previous row is the last one, row 1, and doubles get no offset: 3 − 1 = 2.
    EXPECT_EQ(d.getValue(0), 2.0);
}

TEST(ArrayVectTest, BinFromMeansIntoTheCursorRow) {
    CArrayVect v(3, 3);
    v.cursor = 1;
    CdoubleVect src(6, 1);
    for (uint32_t i = 0; i < 6; ++i)
        src.set(i, double(i));
    // Pairs of source values are averaged into the cursor row: (0+1)/2 = 0.5, (2+3)/2 = 2.5,
    // (4+5)/2 = 4.5. Integer rows store them truncated.
    v.binFrom(&src, 2);
    EXPECT_EQ(rowOf(v, 1), (std::vector<double>{0, 2, 4})) << "0.5, 2.5, 4.5 truncated";
    Cdouble2DVect d(2, 3);
    d.cursor = 1;
    d.binFrom(&src, 2);
    EXPECT_EQ(rowOf(d, 1), (std::vector<double>{0.5, 2.5, 4.5}));
    CdoubleVect few(5, 1);
    few.fill(9);
    // Three bins of 2 need 6 values, but few has only 5, so the row is left as it was.
    d.binFrom(&few, 2);
    EXPECT_EQ(rowOf(d, 1), (std::vector<double>{0.5, 2.5, 4.5})) << "too few source values";
}

TEST(ArrayVectTest, NormalizeByRefOfTheRowLength) {
    Cdouble2DVect d(2, 2);
    d.fill(6.0);
    CdoubleVect ref(2, 1);
    ref.set(0, 2.0);
    ref.set(1, 3.0);
    // Each row is divided element by element by ref: 6 / 2 = 3 and 6 / 3 = 2 in both rows.
    d.normalizeBy(&ref, 1.0);
    std::vector<double> once = flatOf(d);
    EXPECT_EQ(once, (std::vector<double>{3, 2, 3, 2})) << "every row divided by ref";
    CdoubleVect wrong(3, 1);
    wrong.fill(2.0);
    // A ref of length 3 does not match the row width 2, so nothing changes.
    d.normalizeBy(&wrong, 1.0);
    EXPECT_EQ(flatOf(d), once);
}

namespace {

// Reference spectrum for one window: the FFT is set up for half the window's length and returns
// that many values. The input is copied because it is passed as a non-const buffer.
std::vector<double> realSpectrum(const std::vector<double>& window) {
    CFft fft;
    fft.Init(int32_t(window.size() / 2));
    std::vector<double> out(window.size() / 2), in = window;
    fft.RealPowerSpectrum(in.data(), out.data());
    return out;
}

} // namespace

TEST(ArrayVectTest, FftRowsWritesOneSpectrumPerWindowFromRowN) {
    // Width 4, real input: windows of 8 values; with from 0 the row r holds the
    // spectrum of the 8 source values before r.
    const uint32_t srcCount = 12;
    CdoubleVect src(srcCount, 1);
    for (uint32_t i = 0; i < srcCount; ++i)
        src.set(i, std::sin(0.7 * i) * 100 + 100);
    Cdouble2DVect v(20, 4);
    v.fftRows(0, int32_t(srcCount), &src, nullptr);
    // Rows 0 to 7 have no 8 values before them and stay zero. Rows 8 to 11 hold the spectra of
    // source values r − 8 up to r − 1.
    for (uint32_t r = 0; r < 8; ++r)
        EXPECT_EQ(rowOf(v, r), std::vector<double>(4, 0.0)) << r;
    for (uint32_t r = 8; r < 12; ++r) {
        std::vector<double> w(src.elements + (r - 8), src.elements + r);
        EXPECT_EQ(rowOf(v, r), realSpectrum(w)) << r;
    }
    EXPECT_EQ(rowOf(v, 12), std::vector<double>(4, 0.0)) << "the window at e is not taken";
}

TEST(ArrayVectTest, FftRowsStopsAtTheLastRowAndWrapsWindows) {
    // from = e: every source position once, more windows than rows below row 8.
    const uint32_t srcCount = 16;
    CdoubleVect src(srcCount, 1);
    for (uint32_t i = 0; i < srcCount; ++i)
        src.set(i, double((i * 37) % 11));
    // With 11 rows, only rows 8, 9 and 10 can take a window, so three spectra are written.
    Cdouble2DVect v(11, 4); // rows 8, 9, 10 only
    v.fftRows(0, 8, &src, nullptr);
    for (uint32_t r = 8; r < 11; ++r) {
        std::vector<double> w(src.elements + (r - 8), src.elements + r);
        EXPECT_EQ(rowOf(v, r), realSpectrum(w)) << r;
    }
    // A window that runs past the end continues at the source's start.
    Cdouble2DVect late(9, 4);
    // Row 8 of late takes the window starting at source index 12, which wraps: 12 to 15, then 0 to
    // 3.
    late.fftRows(12, 4, &src, nullptr);
    std::vector<double> w;
    for (uint32_t i = 0; i < 8; ++i)
        w.push_back(src.getValue((12 + i) % srcCount));
    EXPECT_EQ(rowOf(late, 8), realSpectrum(w));
}

TEST(ArrayVectTest, FftRowsComplexPutsZeroFrequencyInTheMiddle) {
    // A constant real part: all power at bin 0, stored at column width / 2.
    CdoubleVect re(8, 1), im(8, 1);
    re.fill(2.0);
    CArrayVect v(5, 4);
    v.fftRows(0, 8, &re, &im);
    // Width 4 with a real and an imaginary part: the constant input puts its power in column 2,
    // the middle, and nowhere else.
    EXPECT_EQ(rowOf(v, 4), (std::vector<double>{0, 0, 4, 0}));
    // Integer rows store by the rule (truncation).
    CdoubleVect big(32, 1);
    big.fill(3.0);
    CArrayVect r(9, 4);
    r.fftRows(0, 8, &big, nullptr);
    // A 16-bit row stores the double power truncated, as std::trunc does here.
    EXPECT_EQ(r.getValue(8, 0), std::trunc(4 * 0.7071067623730956 * 0.7071067623730956 * 9));
}

TEST(ArrayVectTest, OneDimensionalVectorsIgnoreTheRowOperations) {
    // Vectors of width 1 have no rows to work on, so all three calls leave out at 7.
    CdoubleVect v(4, 1), out(4, 1);
    v.fill(1.0);
    out.fill(7.0);
    v.dftCos(&out, 0, 0, 0.0);
    v.centroidRows(0, 0, &out, false);
    v.fftRows(0, 0, &out, nullptr);
    EXPECT_EQ(valuesOf(out), std::vector<double>(4, 7.0));
}
