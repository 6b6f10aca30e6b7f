#pragma once
// The data vectors: typed numeric containers behind every trace, work buffer
// and line sample of the program. CdataVect is the abstract base with the
// shared fields, the storage functions and the virtual interface; the eight
// element classes (Cbyte1Vect ... CdoubleVect) implement it through the
// CTypedVect template.
//
// Storage is one malloc'ed, zero-filled block (`data`), resized with realloc.
// Element access goes through the typed pointer `elements` of the element
// class, which equals `data` in an owning vector and points into another
// vector's storage in a view (whose `data` stays null: it frees nothing).
//
// Element operations check no indices: callers keep positions below
// count x width. Low memory is reported by a text line (DataVectMessage) and
// by the result, never by an exception or a dialog.

#include <cstdint>

#include "platform/framework/Archive.h"
#include "platform/framework/Object.h"
#include "signal/PixelOffsets.h"

// Element type codes, as traces and files give them.
enum SampleTypeCode : int32_t {
    SAMPLE_S8 = 1,
    SAMPLE_U8 = 2,
    SAMPLE_S16 = 3,
    SAMPLE_U16 = 4,
    SAMPLE_S32 = 5,
    SAMPLE_U32 = 6,
    SAMPLE_FLOAT = 7,
    SAMPLE_DOUBLE = 8,
    // Two-dimensional arrays: 8 plus the element code.
    SAMPLE_2D_U8 = 10,
    SAMPLE_2D_U16 = 12,
    SAMPLE_2D_DOUBLE = 16,
};

// The eight types every vector reads and writes, in the order of the overload
// groups (Windows' double, float, unsigned long, long, unsigned short, short,
// unsigned char, char), and the six the cursor operations take.
#define VANTREL_SAMPLE_TYPES(X)                                                                              \
    X(double) X(float) X(uint32_t) X(int32_t) X(uint16_t) X(int16_t) X(uint8_t) X(int8_t)
#define VANTREL_CURSOR_TYPES(X) X(double) X(float) X(uint32_t) X(int32_t) X(uint16_t) X(int16_t)

// Writes one of the vectors' failure texts (a line end is added) to standard
// error and to the program log.
void DataVectMessage(const char* text);

class CdataVect : public CObject {
    DECLARE_DYNAMIC(CdataVect)
public:
    ~CdataVect() override;
    CdataVect(const CdataVect&) = delete;

    // The common head of the vector record; the element class appends the elements.
    void Serialize(CArchive& ar) override;

    // ---- storage (non-virtual)
    // Zero-filled storage for n items; count := n (0 on failure), cursor := 0.
    // Zero items succeed with a non-null block. Null and a message on failure.
    void* allocData(uint32_t n, uint32_t bytesPerItem);
    // Resizes the storage (allocData without one); null on failure, nothing changed.
    void* reallocData(uint32_t n, uint32_t bytesPerItem);
    void freeData();
    // Items a request of n items from start with the given stride can take (0 and a message
    // when start is at or beyond count).
    uint32_t fitCount(uint32_t start, uint32_t n, uint32_t stride) const;

    // ---- copies and new vectors (the caller deletes what they return)
    virtual CdataVect* clone(uint32_t start, uint32_t n, uint32_t stride) const = 0;
    virtual CdataVect* clone() const = 0;
    virtual CdataVect* cloneFlat() const = 0;
    virtual CdataVect* createEmpty() const = 0;

    // ---- typed access, converted by the one rule (SampleConvert.h)
#define VANTREL_DECL(T) virtual void get(uint32_t index, T& out) const = 0;
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // Element index + component (one-dimensional classes do not multiply by width).
    virtual double getValue(uint32_t index, uint32_t component) const = 0;
    virtual double getValue(uint32_t index) const = 0;
    // Element cursor, converted; cursor += cursorStep. Returns cursorStep.
#define VANTREL_DECL(T) virtual uint16_t getNext(T& out) = 0;
    VANTREL_CURSOR_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // n items from start, every stride-th, converted into dst; returns the items copied.
#define VANTREL_DECL(T)                                                                                      \
    virtual uint32_t getcopy(T* dst, uint32_t start, uint32_t n, uint32_t stride) const = 0;
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // The forms other subsystems also call: get into a pointer, getcopy with stride 1.
#define VANTREL_DECL(T)                                                                                      \
    void get(uint32_t index, T* out) const {                                                                 \
        get(index, *out);                                                                                    \
    }                                                                                                        \
    uint32_t getcopy(T* dst, uint32_t start, uint32_t n) const {                                             \
        return getcopy(dst, start, n, 1);                                                                    \
    }
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // elements + index (typed, not multiplied by width).
    virtual void* getAddress(uint32_t index) = 0;
    const void* getAddress(uint32_t index) const {
        return const_cast<CdataVect*>(this)->getAddress(index);
    }
    // Resizes to n items; new items zero, old ones kept. A view gets storage of its own.
    virtual bool setCount(uint32_t n) = 0;
    virtual bool setWidth(uint32_t n) = 0;
    // count := width x count, width := 1; returns the new count.
    virtual uint32_t flatten() = 0;
    virtual void fill(double value) = 0;
    // Up to n items of src from srcStart, converted, to element dstStart of this vector.
    virtual void copyFrom(uint32_t dstStart, const CdataVect* src, uint32_t n, uint32_t srcStart) = 0;
#define VANTREL_DECL(T) virtual void set(uint32_t index, T value) = 0;
    VANTREL_SAMPLE_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // Circular fill of the items from..to (to exclusive; equal ends fill nothing).
    virtual void fillRange(int32_t from, int32_t to, double value) = 0;
    // One element per point: the mean of its pixels (PixelOffsets.h).
    virtual void sampleImage(const uint8_t* pixels, const PixelOffsets& list) = 0;
    // One element per offset, no averaging.
    virtual void sampleImagePoints(const uint8_t* pixels, const PixelOffsets& list) = 0;
#define VANTREL_DECL(T) virtual uint16_t putNext(T value) = 0;
    VANTREL_CURSOR_TYPES(VANTREL_DECL)
#undef VANTREL_DECL
    // Deep converting copy.
    virtual CdataVect& operator=(const CdataVect& src) = 0;

    // ---- views: vectors of the same class that look into this one's elements
    virtual CdataVect* getArray(uint32_t start) = 0;
    virtual CdataVect* getArrayAtCursor() = 0;
    virtual void decimateTo(uint32_t stride, CdataVect* dst) const = 0;
    virtual int32_t advanceView(int32_t n) = 0;
    // The pointer must be of this vector's element type.
    virtual void setViewAddress(void* p) = 0;
    // Zeroes the owned storage; a view has none, so nothing happens.
    virtual void zero();
    virtual void reverse() = 0;
    // This vector's count elements become src stretched linearly over them.
    virtual void resampleFrom(const CdataVect* src) = 0;

    // ---- statistics and arithmetic, computed in double, stored back by the rule
    // Over the ring range start..end (start = end: the whole ring); *min and *max only
    // when something changed them. Returns the elements visited.
    virtual int32_t getStats(double* mean, double* min, double* max, int32_t start, int32_t end) const = 0;
    virtual int32_t getMeanSD(double* mean, double* min, double* max, double* sd, int32_t start,
                              int32_t end) const = 0;
    virtual double mean() const = 0;
    virtual void scale(double factor) = 0;
    virtual void subtract(double value) = 0;
    virtual void linear(double a, double b) = 0;
    virtual void clipNegative() = 0;
    virtual void square() = 0;
    virtual void difference(const CdataVect* a, const CdataVect* b) = 0;
    virtual void sum(const CdataVect* a, const CdataVect* b) = 0;
    virtual void smoothElement(int32_t index, double factor) = 0;
    virtual void differenceAt(int32_t index) = 0;
    virtual int32_t minIndex(int32_t from, int32_t to) const = 0;
    virtual int32_t maxIndex(int32_t from, int32_t to) const = 0;
    virtual void derivative() = 0;
    virtual void normalizeBy(const CdataVect* ref, double factor) = 0;
    virtual void binFrom(const CdataVect* src, int32_t n) = 0;
    virtual void rescale(double lo, double hi) = 0;
    virtual double max() const = 0;

    // ---- row operations: only the two-dimensional classes do something
    // One cosine correlation at `frequency` cycles per row for each row fromRow..toRow
    // (ring order; equal ends: every row once) into out from element 0.
    virtual void dftCos(CdataVect* out, int32_t fromRow, int32_t toRow, double frequency) {
        (void)out, (void)fromRow, (void)toRow, (void)frequency;
    }
    virtual void dftCosSin(CdataVect* outCos, CdataVect* outSin, int32_t fromRow, int32_t toRow,
                           double frequency) {
        (void)outCos, (void)outSin, (void)fromRow, (void)toRow, (void)frequency;
    }
    // Power spectra of windows of src (real) or src + i second (complex) into rows.
    virtual void fftRows(int32_t from, int32_t to, const CdataVect* src, const CdataVect* second) {
        (void)from, (void)to, (void)src, (void)second;
    }
    // Intensity centroid of each row fromRow..toRow through out's putNext.
    virtual void centroidRows(int32_t fromRow, int32_t toRow, CdataVect* out, bool centred) {
        (void)fromRow, (void)toRow, (void)out, (void)centred;
    }

    // ---- correlograms: 1000 x the squared correlation coefficient of a fixed
    // window of this vector (x) and a window of other (y) slid lag by lag, written
    // through out's putNext. Positions wrap at each vector's count. A window
    // without variance gives 0.
    virtual void correlogram(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out,
                             int32_t n, bool backward) const = 0;
    // Lags 0, step, 2 step, ... below n, every sum from scratch.
    virtual void correlogramStep(int32_t start, const CdataVect* other, int32_t otherStart, CdataVect* out,
                                 int32_t n, int32_t step, bool backward) const = 0;
    // count / 2 lags from out's element 0 (twice as many, negative lags first, when twoSided).
    virtual void autoCorrelogram(const CdataVect* other, CdataVect* out, bool twoSided) const;
    virtual void autoCorrelogramStep(const CdataVect* other, CdataVect* out, int32_t step,
                                     bool twoSided) const;
    // Row forms (two-dimensional classes only): row - lag against row into row dstRow of dst.
    virtual void correlateRows(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, bool twoSided) {
        (void)row, (void)lag, (void)dst, (void)dstRow, (void)twoSided;
    }
    virtual void correlateRowsStep(int32_t row, int32_t lag, CdataVect* dst, int32_t dstRow, int32_t step,
                                   bool twoSided) {
        (void)row, (void)lag, (void)dst, (void)dstRow, (void)step, (void)twoSided;
    }
    // Pairs of rows lag apart from `from` until the second reaches `to`, into rows of dst.
    virtual void correlateRowRange(CdataVect* dst, int32_t from, int32_t to, int32_t lag) {
        (void)dst, (void)from, (void)to, (void)lag;
    }

    // ---- maxima, peaks, band widths and slope projection
    // The largest element from start on (the first of equals) into valOut[valIndex] and
    // its index into posOut[posIndex], or -1.0 there when it is not above threshold.
    // Two-dimensional classes: start is a row, searched from its first element.
    virtual void findMax(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                         int32_t posIndex, double threshold) const = 0;
    // The same for the largest local maximum after start (reached by a rise, not
    // followed by a larger element; never the first or last element).
    virtual void findPeak(int32_t start, CdataVect* valOut, int32_t valIndex, CdataVect* posOut,
                          int32_t posIndex, double threshold) const = 0;
    // Mean of [from, to) below the means of [2, from) and [to, count - 2) (ring ranges).
    virtual bool isValley(int32_t from, int32_t to) const = 0;
    // Widths of a dark band in a profile: > 0 a width in samples, else no width.
    virtual int32_t measureWidthEdges(double factor, int32_t* left, int32_t* right) const = 0;
    virtual int32_t measureWidthMean(double factor, int32_t* left, int32_t* right) const = 0;
    virtual int32_t measureWidthValley(double factor, int32_t* left, int32_t* right) const = 0;
    // Element index x width + component += value, stored by the rule.
    virtual void addAt(int32_t index, int32_t component, double value) = 0;
    // Each element i added into dst at row centre - trunc(slopes[j] i), column j, for j = 1 ... n - 1.
    virtual void projectSlopes(CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                               int32_t limit) const = 0;
    // Two-dimensional classes: clears row centre of dst, then projects row `row`.
    virtual void projectRow(int32_t row, CdataVect* dst, int32_t centre, const double* slopes, int32_t n,
                            int32_t limit) const {
        (void)row, (void)dst, (void)centre, (void)slopes, (void)n, (void)limit;
    }

    // A new zero-filled vector of `count` items (width 1) for element codes 1 to 8;
    // null for any other code. Check count: allocation failure leaves it 0.
    static CdataVect* createByType(int32_t typeCode, uint32_t count);

    // ---- fields, in the order of the record's description
    uint16_t width = 1;      // elements per item
    uint16_t elemSize = 0;   // bytes per element, set by the element class
    void* data = nullptr;    // owned storage; null in a view
    uint32_t count = 0;      // items
    uint16_t cursorStep = 1; // cursor increment of getNext / putNext
    uint32_t cursor = 0;     // current item; also a position or ring head for callers

protected:
    CdataVect() = default;
};

// Reads a vector object of any element class (a null tag gives null); anything
// else is a badClass archive error. The caller owns what it gets.
CArchive& operator>>(CArchive& ar, CdataVect*& vect);
