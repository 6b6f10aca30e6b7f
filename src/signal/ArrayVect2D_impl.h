/*
 * Defines the row template's members on a flat element buffer, where row r starts at elements +
 * r*width. Most row operations build a Base view with rowView, hand the work to the
 * one-dimensional method and delete the view, so the element classes' code runs on a single row.
 * Row ranges from fromRow to toRow are walked in ring order with nextRow, so they may wrap past
 * the last row. Serialize and setWidth are the only members here that replace the buffer.
 */
#pragma once
// C2DVect members; included only by the three two-dimensional classes' .cpp files.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "signal/ArrayVect2D.h"
#include "signal/Fft.h"

// Points a new Base at the row's first element with count set to width; for example, with width
// 512, row 3 starts at element 1536. The header states that such views own nothing, so deleting
// one leaves the rows in place.
template <class Base> Base* C2DVect<Base>::rowView(uint32_t row) const {
    Base* v = new Base();
    v->elements = elements + size_t(row) * width;
    v->count = width;
    return v;
}

// When storing, writes the base header, the 16-bit width, then count*width raw elements; loading
// reads them back in the same order.
template <class Base> void C2DVect<Base>::Serialize(CArchive& ar) {
    CdataVect::Serialize(ar);
    if (ar.IsStoring()) {
        ar << width;
        if (count) ar.Write(elements, size_t(count) * width * sizeof(E));
        return;
    }
    // count here is the value CdataVect::Serialize left, used as the row count; the old buffer is
    // released first, so any early return leaves an empty vector.
    uint32_t rows = count;
    this->freeData();
    elements = nullptr;
    count = 0;
    uint16_t w = 0;
    ar >> w;
    width = w;
    // Rows without columns hold nothing; a damaged count of them must not size anything.
    if (w == 0) rows = 0;
    // Damage that claims more bytes than the stream holds is found before allocating.
    ar.require(uint64_t(rows) * w * sizeof(E),
               std::to_string(rows) + " rows of " + std::to_string(w) + " samples");
    // Sized as rows items of width*sizeof(E) bytes each; for example, 100 rows of 256 16-bit
    // elements take 51200 bytes.
    elements = static_cast<E*>(this->allocData(rows, uint32_t(w) * sizeof(E)));
    // On failure the width stays set, the vector holds no rows, and the row bytes are left unread
    // in the archive.
    if (!elements) {
        DataVectMessage("arrayvect serialize memory failure!");
        count = 0;
        return;
    }
    if (rows && w) ar.Read(elements, size_t(rows) * w * sizeof(E));
}

// Copies the vector through Base's converting constructor, then calls flatten on the copy; the
// caller owns the returned object.
template <class Base> CdataVect* C2DVect<Base>::cloneFlat() const {
    Base* v = new Base(static_cast<const CdataVect&>(*this));
    v->flatten();
    return v;
}

// Reallocates to count rows of n elements without moving any data, so the old elements are read
// under the new width rather than kept per row. For example, 2 rows of width 3 going to width 4: 6
// old elements become 8, the last 2 are zeroed, and row 1 now starts at old element 4.
template <class Base> bool C2DVect<Base>::setWidth(uint32_t n) {
    if (n == width) return true;
    // With no buffer there is nothing to reshape, so it reports failure instead of allocating.
    if (!this->data) return false;
    const size_t oldBytes = size_t(count) * width * sizeof(E);
    const size_t bytes = size_t(count) * n * sizeof(E);
    // At least one byte is requested, so a count of zero never calls realloc with size 0.
    void* grown = std::realloc(this->data, bytes ? bytes : 1);
    if (!grown) return false;
    // The reshaped array is refilled by its users, but never with leftover heap bytes.
    if (bytes > oldBytes) std::memset(static_cast<uint8_t*>(grown) + oldBytes, 0, bytes - oldBytes);
    this->data = grown;
    elements = static_cast<E*>(grown);
    // n is narrowed to 16 bits, so callers must keep it below 65536.
    width = uint16_t(n);
    return true;
}

template <class Base>
void C2DVect<Base>::copyFrom(uint32_t dstRow, const CdataVect* src, uint32_t n, uint32_t srcStart) {
    // Nothing happens without a source, when copying from itself, without a buffer, or when the
    // source's rows are wider than this vector's.
    if (!src || src == this || !elements || src->width > width) return;
    if (dstRow >= count) {
        DataVectMessage("tried to start getcopy past end");
        return;
    }
    // n is clipped to the rows that remain; for example, count 10, dstRow 8 and n 5 give 2.
    if (uint64_t(dstRow) + n > count) n = count - dstRow;
    // A one-column source supplies flat elements, so n rows need n*width source items; for
    // example, width 4 and n 2 read 8 items from srcStart.
    if (src->width == 1) n *= width;
    src->getcopy(elements + size_t(dstRow) * width, srcStart, n, 1);
}

// Fills every element of the row with the value converted to the element type.
#define VANTREL_DEFINE(T)                                                                                    \
    template <class Base> void C2DVect<Base>::set(uint32_t row, T value) {                                   \
        std::fill_n(elements + size_t(row) * width, width, convertSample<E>(value));                         \
    }
VANTREL_SAMPLE_TYPES(VANTREL_DEFINE)
#undef VANTREL_DEFINE

template <class Base> void C2DVect<Base>::sampleImage(const uint8_t* pixels, const PixelOffsets& list) {
    // Samples the image into the cursor's row through a temporary view.
    std::unique_ptr<Base> v(rowView(cursor));
    v->sampleImage(pixels, list);
}

template <class Base> void C2DVect<Base>::sampleImagePoints(const uint8_t* pixels, const PixelOffsets& list) {
    std::unique_ptr<Base> v(rowView(cursor));
    v->sampleImagePoints(pixels, list);
}

template <class Base> CdataVect* C2DVect<Base>::getArray(uint32_t row) {
    return rowView(row);
}

template <class Base> void C2DVect<Base>::decimateTo(uint32_t column, CdataVect* dst) const {
    // Rows of a damaged record may have no columns at all.
    if (!dst || !elements || column >= width) return;
    // Copies elements[r][column] into item r of dst for min(count, dst->count) rows; any extra
    // rows on either side are left untouched.
    const uint32_t m = std::min(count, dst->count);
    for (uint32_t r = 0; r < m; ++r)
        dst->set(r, elements[size_t(r) * width + column]);
}

template <class Base> void C2DVect<Base>::resampleFrom(const CdataVect* src) {
    if (!src) return;
    CdataVect* s = const_cast<CdataVect*>(src); // views only read through it
    // For each row, a view of that row resamples from the source's row r, obtained through
    // getArray; both views are deleted on every pass.
    for (uint32_t r = 0; r < count; ++r) {
        std::unique_ptr<Base> dst(rowView(r));
        std::unique_ptr<CdataVect> source(s->getArray(r));
        dst->resampleFrom(source.get());
    }
}

namespace arrayvect {
// Not 2 pi: the constant the stored row correlations were computed with.
constexpr double kDftTwoPi = 6.283184;
} // namespace arrayvect

// For each row in ring order from fromRow up to, but not including, toRow, sums x[i]*cos(i*w) with
// w = frequency*kDftTwoPi/width and stores the sum in out from item 0. If fromRow equals toRow,
// all count rows are covered. For example, width 8 and frequency 1 give w close to pi/4.
template <class Base>
void C2DVect<Base>::dftCos(CdataVect* out, int32_t fromRow, int32_t toRow, double frequency) {
    if (!out || count == 0) return;
    const double w = frequency * arrayvect::kDftTwoPi / width;
    // The cosines are tabulated once per call, since every row uses the same ones.
    std::vector<double> c(width);
    for (uint32_t i = 0; i < width; ++i)
        c[i] = std::cos(i * w);
    uint32_t k = 0;
    int32_t row = fromRow;
    do {
        const E* x = elements + size_t(row) * width;
        double s = 0;
        for (uint32_t i = 0; i < width; ++i)
            s += double(x[i]) * c[i];
        out->set(k++, s);
        row = nextRow(row);
    } while (row != toRow);
}

// Works like dftCos, and also stores the sine sums in outSin at the same index.
template <class Base>
void C2DVect<Base>::dftCosSin(CdataVect* outCos, CdataVect* outSin, int32_t fromRow, int32_t toRow,
                              double frequency) {
    if (!outCos || !outSin || count == 0) return;
    const double w = frequency * arrayvect::kDftTwoPi / width;
    std::vector<double> c(width), sn(width);
    for (uint32_t i = 0; i < width; ++i) {
        c[i] = std::cos(i * w);
        sn[i] = std::sin(i * w);
    }
    uint32_t k = 0;
    int32_t row = fromRow;
    do {
        const E* x = elements + size_t(row) * width;
        double sc = 0, ss = 0;
        for (uint32_t i = 0; i < width; ++i) {
            sc += double(x[i]) * c[i];
            ss += double(x[i]) * sn[i];
        }
        outCos->set(k, sc);
        outSin->set(k, ss);
        ++k;
        row = nextRow(row);
    } while (row != toRow);
}

// Fills rows with power spectra of sliding windows over src, each window one sample after the
// last. Real mode (second null) takes 2*width samples and keeps width outputs; complex mode takes
// width samples, from src as the real part and second as the imaginary part. Output starts at row
// n and stops at the last row, or when the window start reaches e = to - n wrapped into the
// source; for example, srcCount 1000, to 100 and n 256 give e = 844.
template <class Base>
void C2DVect<Base>::fftRows(int32_t from, int32_t to, const CdataVect* src, const CdataVect* second) {
    if (!src || !elements) return;
    CFft fft;
    if (!fft.Init(width)) return;
    const uint32_t n = second ? width : 2u * width;
    const uint32_t srcCount = src->count;
    // Every vector involved must hold at least one window, including this one, because the output
    // rows start at n.
    if (srcCount < n || count < n || (second && second->count < n)) return;
    std::vector<double> buf(n), imag(second ? n : 0);
    // A window that runs past the end of the source continues at its start.
    const auto window = [n, srcCount](const CdataVect* v, uint32_t k, double* dst) {
        // Splits a window at the end of the source; for example, srcCount 1000, k 900 and n 256
        // copy 100 samples from 900, then 156 from 0.
        const uint32_t first = std::min(n, srcCount - k);
        v->getcopy(dst, k, first, 1);
        if (first < n) v->getcopy(dst + first, 0, n - first, 1);
    };
    int32_t e = to - int32_t(n);
    if (e < 0) e += int32_t(srcCount);
    uint32_t k = uint32_t(from) % srcCount;
    const uint32_t half = width / 2u;
    // One row per window from row n on, never past the last row.
    for (uint32_t row = n; row < count;) {
        window(src, k, buf.data());
        E* out = elements + size_t(row) * width;
        if (!second) {
            // Input and output share buf; only its first width values are stored in the row.
            fft.RealPowerSpectrum(buf.data(), buf.data());
            for (uint32_t i = 0; i < width; ++i)
                out[i] = fromDouble<E>(buf[i]);
        } else {
            window(second, k, imag.data());
            fft.ComplexPowerSpectrum(buf.data(), imag.data(), imag.data());
            // Zero frequency in the middle of the row.
            for (uint32_t i = 0; i < width; ++i)
                out[i] = fromDouble<E>(imag[(i + half) % width]);
        }
        ++row;
        k = k + 1 >= srcCount ? 0 : k + 1;
        if (int32_t(k) == e) break;
    }
}

// Writes each row's intensity-weighted mean position, sum(x[i]*pos)/sum(x[i]), through out's
// cursor starting from 0; a row that sums to zero gives 0. Centred positions start at -half; for
// example, width 5 gives half 2 and uses four elements at -2 to 1, skipping the last.
template <class Base>
void C2DVect<Base>::centroidRows(int32_t fromRow, int32_t toRow, CdataVect* out, bool centred) {
    if (!out || count == 0) return;
    out->cursor = 0;
    const int32_t half = width / 2;
    const uint32_t used = centred ? uint32_t(2 * half) : width;
    const double origin = centred ? -double(half) : 0.0;
    int32_t row = fromRow;
    do {
        const E* x = elements + size_t(row) * width;
        double w = 0, m = 0;
        for (uint32_t i = 0; i < used; ++i) {
            w += double(x[i]);
            m += double(x[i]) * (origin + i);
        }
        out->putNext(w == 0.0 ? 0.0 : m / w);
        row = nextRow(row);
    } while (row != toRow);
}

// Moves the row toward its ring predecessor with x = p + (x - p)/factor; row 0's predecessor is
// the last row. For example, p 100, x 200 and factor 4 give 125, and factor 1 returns early as a
// no-op.
template <class Base> void C2DVect<Base>::smoothElement(int32_t row, double factor) {
    if (factor == 1.0 || count == 0) return;
    const int32_t prevRow = row == 0 ? int32_t(count) - 1 : row - 1;
    E* x = elements + size_t(row) * width;
    const E* p = elements + size_t(prevRow) * width;
    constexpr double lo = double(std::numeric_limits<E>::lowest());
    constexpr double hi = double(std::numeric_limits<E>::max());
    for (uint32_t j = 0; j < width; ++j) {
        double v = double(p[j]) + (double(x[j]) - double(p[j])) / factor;
        // Saturate rather than wrap (NaN stays in the range check's else branch).
        v = v < lo ? lo : (v > hi ? hi : v);
        x[j] = fromDouble<E>(v);
    }
}

// Passes the row's view (which is also the object called) and the view of its ring predecessor to
// the element class's difference; row 0 pairs with the last row.
template <class Base> void C2DVect<Base>::differenceAt(int32_t row) {
    if (count == 0) return;
    const int32_t prevRow = row == 0 ? int32_t(count) - 1 : row - 1;
    std::unique_ptr<Base> a(rowView(row)), b(rowView(prevRow));
    a->difference(a.get(), b.get());
}

template <class Base> void C2DVect<Base>::normalizeBy(const CdataVect* ref, double factor) {
    if (!ref || ref->count != width) return;
    // A single view is moved along the rows instead of building count views; ref must hold exactly
    // width items, one per column.
    std::unique_ptr<Base> v(rowView(0));
    for (uint32_t r = 0; r < count; ++r) {
        v->setViewAddress(elements + size_t(r) * width);
        v->normalizeBy(ref, factor);
    }
}

template <class Base> void C2DVect<Base>::binFrom(const CdataVect* src, int32_t n) {
    // Averages runs of n consecutive src items into the cursor's row: element j takes the mean of
    // items j*n to j*n+n-1. For example, with n 4, element 2 is the mean of items 8 to 11.
    if (!src || n < 1 || src->count < uint32_t(width) * uint32_t(n)) return;
    E* x = elements + size_t(cursor) * width;
    uint32_t k = 0;
    for (uint32_t j = 0; j < width; ++j) {
        double s = 0;
        for (int32_t i = 0; i < n; ++i)
            s += src->getValue(k++);
        x[j] = fromDouble<E>(s / n);
    }
}

template <class Base>
void C2DVect<Base>::correlateRows(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, bool twoSided) {
    if (!dst || count == 0) return;
    // r0 is lag rows back in ring order; for example, count 10, row 2 and lag 5 give r0 7. The two
    // rows' correlogram goes into dst's row dstRow through a view.
    int32_t r0 = row - lag;
    if (r0 < 0) r0 += int32_t(count);
    std::unique_ptr<Base> a(rowView(r0)), b(rowView(row));
    std::unique_ptr<CdataVect> d(dst->getArray(dstRow));
    a->autoCorrelogram(b.get(), d.get(), twoSided);
}

template <class Base>
void C2DVect<Base>::correlateRowsStep(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, int32_t step,
                                      bool twoSided) {
    if (!dst || count == 0) return;
    int32_t r0 = row - lag;
    if (r0 < 0) r0 += int32_t(count);
    std::unique_ptr<Base> a(rowView(r0)), b(rowView(row));
    std::unique_ptr<CdataVect> d(dst->getArray(dstRow));
    // Same as correlateRows, with step passed on to the element class.
    a->autoCorrelogramStep(b.get(), d.get(), step, twoSided);
}

template <class Base>
void C2DVect<Base>::correlateRowRange(CdataVect* dst, int32_t from, int32_t to, int32_t lag) {
    if (!dst || count == 0) return;
    // Steps r2 lag rows past from, stopping early at to; if to comes first, nothing is written.
    int32_t r2 = from, d = 0;
    do {
        r2 = nextRow(r2);
        ++d;
    } while (d != lag && r2 != to);
    if (r2 == to) return;
    int32_t r1 = from;
    std::unique_ptr<Base> a(rowView(r1)), b(rowView(r2));
    std::unique_ptr<CdataVect> o(dst->getArray(d));
    // Correlates the pairs (r1, r2), which are lag rows apart, moving both one ring row per pass
    // until r2 reaches to. Output starts at dst's row d, and its view advances by width each pass.
    // For example, from 0, to 6 and lag 2 give the pairs (0,2), (1,3), (2,4) and (3,5).
    do {
        a->autoCorrelogram(b.get(), o.get(), false);
        r1 = nextRow(r1);
        r2 = nextRow(r2);
        // The views are re-aimed on each pass rather than rebuilt.
        a->setViewAddress(getAddress(r1));
        b->setViewAddress(getAddress(r2));
        o->advanceView(width);
    } while (r2 != to);
}

template <class Base>
void C2DVect<Base>::findMax(int32_t row, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                            int32_t posIndex, double threshold) const {
    // Searches the row from its first element through a view, passing the outputs and threshold on
    // to the element class.
    std::unique_ptr<Base> v(rowView(uint32_t(row)));
    v->findMax(0, valOut, valIndex, posOut, posIndex, threshold);
}

template <class Base>
void C2DVect<Base>::findPeak(int32_t row, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                             int32_t posIndex, double threshold) const {
    std::unique_ptr<Base> v(rowView(uint32_t(row)));
    v->findPeak(0, valOut, valIndex, posOut, posIndex, threshold);
}

template <class Base>
void C2DVect<Base>::projectRow(int32_t row, CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                               int32_t limit) const {
    if (!dst) return;
    // dst's centre item is set to zero before the element class projects the row along the slopes.
    dst->set(uint32_t(centre), E(0));
    std::unique_ptr<Base> v(rowView(uint32_t(row)));
    v->projectSlopes(dst, centre, slopes, n, limit);
}
