#pragma once
// The two-dimensional data vectors: items are rows of `width` elements, stored
// one after another. C2DVect<Base> turns a one-dimensional element class into
// its row form; CArrayVect (u16), CArrayVect1 (u8) and Cdouble2DVect (double)
// are its three instances. Row operations work through views of the base
// class that point into the buffer and own nothing.

#include <cstdint>

#include "signal/CTypedVect.h"

template <class Base> class C2DVect : public Base {
public:
    using E = typename Base::element_type;
    using Base::count;
    using Base::cursor;
    using Base::cursorStep;
    using Base::elements;
    using Base::width;

    C2DVect() = default;
    // rows x rowWidth zeros.
    C2DVect(uint32_t rows, uint16_t rowWidth) : Base(rows, rowWidth) {}
    explicit C2DVect(const CdataVect& src) : Base(src) {}
    C2DVect(const CdataVect& src, uint32_t start, uint32_t n, uint32_t stride)
        : Base(src, start, n, stride) {}

    void Serialize(CArchive& ar) override;

    CdataVect* cloneFlat() const override;

    // Only the 8-bit reads stay element reads of the flat buffer; the others do nothing.
    using Base::get;
#define VANTREL_DECL(T)                                                                                      \
    void get(uint32_t, T&) const override {}                                                                 \
    uint16_t getNext(T&) override {                                                                          \
        return 0;                                                                                            \
    }                                                                                                        \
    uint16_t putNext(T) override {                                                                           \
        return 0;                                                                                            \
    }
    VANTREL_CURSOR_TYPES(VANTREL_DECL)
#undef VANTREL_DECL

    double getValue(uint32_t row) const override {
        return convertSample<double>(elements[size_t(row) * width]);
    }
    double getValue(uint32_t row, uint32_t column) const override {
        return column >= width ? 0.0 : convertSample<double>(elements[size_t(row) * width + column]);
    }
    void* getAddress(uint32_t row) override {
        return elements + size_t(row) * width;
    }
    using Base::getAddress;

    bool setWidth(uint32_t n) override;
    void copyFrom(uint32_t dstRow, const CdataVect* src, uint32_t n, uint32_t srcStart) override;

    // set(row, value): the whole row; set(row, column, value): one element.
#define VANTREL_DECL(T)                                                                                      \
    void set(uint32_t row, T value) override;                                                                \
    virtual void set(uint32_t row, uint32_t column, T value) {                                               \
        elements[size_t(row) * width + column] = convertSample<E>(value);                                    \
    }
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL

    void sampleImage(const uint8_t* pixels, const PixelOffsets& list) override;
    void sampleImagePoints(const uint8_t* pixels, const PixelOffsets& list) override;
    // A view of one row as a one-dimensional vector of `width` elements; the caller deletes it.
    CdataVect* getArray(uint32_t row) override;
    // Column `column` of every row into dst.
    void decimateTo(uint32_t column, CdataVect* dst) const override;
    void resampleFrom(const CdataVect* src) override;

    void dftCos(CdataVect* out, int32_t fromRow, int32_t toRow, double frequency) override;
    void dftCosSin(CdataVect* outCos, CdataVect* outSin, int32_t fromRow, int32_t toRow,
                   double frequency) override;
    void fftRows(int32_t from, int32_t to, const CdataVect* src, const CdataVect* second) override;
    void centroidRows(int32_t fromRow, int32_t toRow, CdataVect* out, bool centred) override;
    void smoothElement(int32_t row, double factor) override;
    void differenceAt(int32_t row) override;
    void normalizeBy(const CdataVect* ref, double factor) override;
    void binFrom(const CdataVect* src, int32_t n) override;

    void correlateRows(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, bool twoSided) override;
    void correlateRowsStep(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, int32_t step,
                           bool twoSided) override;
    void correlateRowRange(CdataVect* dst, int32_t from, int32_t to, int32_t lag) override;

    // Row forms: the first argument is a row, searched from its first element.
    void findMax(int32_t row, CdataVect* valOut, int32_t valIndex, CdataVect* posOut, int32_t posIndex,
                 double threshold) const override;
    void findPeak(int32_t row, CdataVect* valOut, int32_t valIndex, CdataVect* posOut, int32_t posIndex,
                  double threshold) const override;
    void projectRow(int32_t row, CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                    int32_t limit) const override;

protected:
    // A view of the base class on row `row` (no bound check).
    Base* rowView(uint32_t row) const;
    // The next row in ring order.
    int32_t nextRow(int32_t row) const {
        return row + 1 >= int32_t(count) ? 0 : row + 1;
    }
};
