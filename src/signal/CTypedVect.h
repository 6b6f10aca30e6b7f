#pragma once
// The one-dimensional data vector over element type E: the whole virtual
// interface of CdataVect written once. The eight element classes derive from
// it and add only their runtime class; the two-dimensional classes derive from
// three of those and override what works per row.
//
// Its members are defined in CTypedVect_access.h, _views.h and _stats.h and
// instantiated once per element type in the element classes' .cpp files.

#include <cstdint>

#include "signal/CdataVect.h"
#include "signal/SampleConvert.h"

template <SampleType E> class CTypedVect : public CdataVect {
public:
    using element_type = E;

    ~CTypedVect() override = default;

    // ---- construction (Cbyte1Vect and the others inherit these)
    CTypedVect() { elemSize = sizeof(E); }
    // Zero-filled storage for n items of width elements.
    CTypedVect(uint32_t n, uint16_t itemWidth);
    // Converting copy of all of src's items; cursorStep and cursor from src.
    explicit CTypedVect(const CdataVect& src);
    CTypedVect(const CTypedVect& src) : CTypedVect(static_cast<const CdataVect&>(src)) {}
    // Converting copy of n items of src from start, every stride-th (what does not fit stays zero).
    CTypedVect(const CdataVect& src, uint32_t start, uint32_t n, uint32_t stride);

    CdataVect& operator=(const CdataVect& src) override;
    CTypedVect& operator=(const CTypedVect& src) {
        assign(src);
        return *this;
    }

    void Serialize(CArchive& ar) override;

    // ---- typed access
    using CdataVect::get;
    using CdataVect::getcopy;
#define VANTREL_DECL(T)                                                                                      \
    void get(uint32_t index, T& out) const override {                                                        \
        out = convertSample<T>(elements[index]);                                                             \
    }                                                                                                        \
    void set(uint32_t index, T value) override {                                                             \
        elements[index] = convertSample<E>(value);                                                           \
    }                                                                                                        \
    uint32_t getcopy(T* dst, uint32_t start, uint32_t n, uint32_t stride) const override;
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
#define VANTREL_DECL(T)                                                                                      \
    uint16_t getNext(T& out) override {                                                                      \
        out = convertSample<T>(elements[cursor]);                                                            \
        cursor += cursorStep;                                                                                \
        return cursorStep;                                                                                   \
    }                                                                                                        \
    uint16_t putNext(T value) override {                                                                     \
        elements[cursor] = convertSample<E>(value);                                                          \
        cursor += cursorStep;                                                                                \
        return cursorStep;                                                                                   \
    }
    VANTREL_CURSOR_TYPES(VANTREL_DECL)
#undef VANTREL_DECL

    double getValue(uint32_t index, uint32_t component) const override {
        return convertSample<double>(elements[index + component]);
    }
    double getValue(uint32_t index) const override {
        return convertSample<double>(elements[index]);
    }
    void* getAddress(uint32_t index) override {
        return elements + index;
    }
    using CdataVect::getAddress;

    CdataVect* clone(uint32_t start, uint32_t n, uint32_t stride) const override;
    CdataVect* clone() const override;
    CdataVect* cloneFlat() const override {
        return clone();
    }
    CdataVect* createEmpty() const override;

    bool setCount(uint32_t n) override;
    void fill(double value) override;
    void fillRange(int32_t from, int32_t to, double value) override;
    void copyFrom(uint32_t dstStart, const CdataVect* src, uint32_t n, uint32_t srcStart) override;
    void reverse() override;

    // ---- shape, views, decimation, resampling, image sampling
    bool setWidth(uint32_t n) override {
        return setCount(n);
    }
    uint32_t flatten() override;
    CdataVect* getArray(uint32_t start) override;
    CdataVect* getArrayAtCursor() override {
        return getArray(cursor);
    }
    int32_t advanceView(int32_t n) override {
        elements += n;
        return n;
    }
    void setViewAddress(void* p) override {
        elements = static_cast<E*>(p);
    }
    void setViewAddress(E* p) {
        elements = p;
    }
    void decimateTo(uint32_t stride, CdataVect* dst) const override;
    void resampleFrom(const CdataVect* src) override;
    void sampleImage(const uint8_t* pixels, const PixelOffsets& list) override;
    void sampleImagePoints(const uint8_t* pixels, const PixelOffsets& list) override;

    // ---- statistics and arithmetic
    int32_t getStats(double* mean, double* min, double* max, int32_t start, int32_t end) const override;
    int32_t getMeanSD(double* mean, double* min, double* max, double* sd, int32_t start,
                      int32_t end) const override;
    double mean() const override;
    void scale(double factor) override;
    void subtract(double value) override;
    void linear(double a, double b) override;
    void clipNegative() override;
    void square() override;
    void difference(const CdataVect* a, const CdataVect* b) override;
    void sum(const CdataVect* a, const CdataVect* b) override;
    void smoothElement(int32_t index, double factor) override;
    void differenceAt(int32_t index) override;
    int32_t minIndex(int32_t from, int32_t to) const override;
    int32_t maxIndex(int32_t from, int32_t to) const override;
    void derivative() override;
    void normalizeBy(const CdataVect* ref, double factor) override;
    void binFrom(const CdataVect* src, int32_t n) override;
    void rescale(double lo, double hi) override;
    double max() const override;

    void correlogram(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out, int32_t n,
                     bool backward) const override;
    void correlogramStep(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out, int32_t n,
                         int32_t step, bool backward) const override;

    void findMax(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut, int32_t posIndex,
                 double threshold) const override;
    void findPeak(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut, int32_t posIndex,
                  double threshold) const override;
    bool isValley(int32_t from, int32_t to) const override;
    int32_t measureWidthEdges(double factor, int32_t* left, int32_t* right) const override;
    int32_t measureWidthMean(double factor, int32_t* left, int32_t* right) const override;
    int32_t measureWidthValley(double factor, int32_t* left, int32_t* right) const override;
    void addAt(int32_t index, int32_t component, double value) override;
    void projectSlopes(CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                       int32_t limit) const override;
    // Support of measureWidthMean: the first index from `from` rightward (leftward) with
    // x >= level, `from` when none; the smallest element of [from, to); the mean of n from `from`.
    int32_t seekLevelRight(int32_t from, double level) const;
    int32_t seekLevelLeft(int32_t from, double level) const;
    E rangeMin(int32_t from, int32_t to) const;
    double rangeMean(int32_t from, int32_t n) const;

    E* elements = nullptr; // first element seen: data in an owner, another vector's storage in a view

protected:
    // Deep converting copy into this vector (operator=).
    void assign(const CdataVect& src);
    // Width and all items of src, into a vector without storage.
    void copyItems(const CdataVect& src);
    template <class T> uint32_t copyOut(T* dst, uint32_t start, uint32_t n, uint32_t stride) const;
    // A new, empty vector of this object's own class (two-dimensional classes included).
    CTypedVect* newOfSameClass() const;
    // The ring walk of the statistics as at most two runs of elements.
    struct Runs {
        size_t first[2];
        size_t last[2]; // exclusive
        int parts;
    };
    bool ringRuns(int32_t start, int32_t end, Runs& runs) const;
};

extern template class CTypedVect<double>;
extern template class CTypedVect<float>;
extern template class CTypedVect<uint32_t>;
extern template class CTypedVect<int32_t>;
extern template class CTypedVect<uint16_t>;
extern template class CTypedVect<int16_t>;
extern template class CTypedVect<uint8_t>;
extern template class CTypedVect<int8_t>;
