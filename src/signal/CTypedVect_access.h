/*
 * Implements the CTypedVect members that allocate, copy, store and load, clone, resize and fill
 * the element block. Each item is width consecutive values of E, and the storage comes from
 * allocData or reallocData, after which elements is pointed at the new block. Copies out of
 * another vector go through that vector's getcopy, which for a typed vector runs copyOut and
 * converts each value to the destination type. Both copy constructors, assign and both clones
 * carry cursor and cursorStep over, and assign and the two clones take them only once storage was
 * obtained.
 */
#pragma once
// CTypedVect: construction, the vector record, copies, clones, resizing and
// fills. Included only where the element classes are instantiated.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "signal/CTypedVect.h"

// Serialize writes and reads the element bytes with no byte swapping, so the stored record keeps
// the host's byte order.
static_assert(std::endian::native == std::endian::little,
              "the vector record holds the elements as they lie in memory");

template <SampleType E> CTypedVect<E>::CTypedVect(uint32_t n, uint16_t itemWidth) {
    elemSize = sizeof(E);
    width = itemWidth;
    // The item size passed to allocData is width * sizeof(E); for example width 3 of a 2-byte type
    // asks for n items of 6 bytes each.
    elements = static_cast<E*>(allocData(n, uint32_t(width) * elemSize));
}

template <SampleType E> CTypedVect<E>::CTypedVect(const CdataVect& src) {
    elemSize = sizeof(E);
    copyItems(src);
    cursorStep = src.cursorStep;
    cursor = src.cursor;
}

template <SampleType E>
CTypedVect<E>::CTypedVect(const CdataVect& src, uint32_t start, uint32_t n, uint32_t stride) {
    elemSize = sizeof(E);
    width = src.width;
    elements = static_cast<E*>(allocData(n, uint32_t(width) * elemSize));
    // The copy runs only when storage exists and n > 0; with start 10, n 4 and stride 2 it takes
    // src items 10, 12, 14 and 16.
    if (elements && n) src.getcopy(elements, start, n, stride);
    cursorStep = src.cursorStep;
    cursor = src.cursor;
}

template <SampleType E> void CTypedVect<E>::copyItems(const CdataVect& src) {
    width = src.width;
    elements = static_cast<E*>(allocData(src.count, uint32_t(width) * elemSize));
    if (elements && count) src.getcopy(elements, 0, count, 1);
}

template <SampleType E> void CTypedVect<E>::assign(const CdataVect& src) {
    // Assigning a vector to itself leaves it as it is.
    if (&src == this) return;
    // The new storage is filled before the old one goes, so src may be a view of this vector.
    void* old = data;
    data = nullptr;
    copyItems(src);
    if (elements) {
        cursorStep = src.cursorStep;
        cursor = src.cursor;
    } else {
        DataVectMessage("arrayvect = operator memory failure!");
    }
    // The old block is released even when the copy failed, leaving the vector with no elements.
    std::free(old);
}

template <SampleType E> CdataVect& CTypedVect<E>::operator=(const CdataVect& src) {
    assign(src);
    return *this;
}

template <SampleType E> void CTypedVect<E>::Serialize(CArchive& ar) {
    CdataVect::Serialize(ar);
    if (ar.IsStoring()) {
        // Only count * sizeof(E) bytes follow the base record, the amount the load below reads
        // back.
        if (count) ar.Write(elements, size_t(count) * sizeof(E));
        return;
    }
    // count as it stands after the base record is kept in n before the resets below clear it.
    const uint32_t n = count;
    // The old block is freed and the fields emptied first, so a failure in the check or allocation
    // below leaves an empty vector rather than stale elements.
    freeData();
    elements = nullptr;
    count = 0;
    cursor = 0;
    // A count the stream cannot hold is damage, found before anything is allocated.
    ar.require(uint64_t(n) * sizeof(E), "a sample count of " + std::to_string(n));
    elements = static_cast<E*>(allocData(n, sizeof(E)));
    if (!elements) {
        DataVectMessage("datavect read memory failure!");
        return;
    }
    if (n) ar.Read(elements, size_t(n) * sizeof(E));
}

template <SampleType E>
template <class T>
uint32_t CTypedVect<E>::copyOut(T* dst, uint32_t start, uint32_t n, uint32_t stride) const {
    // m, from fitCount, is the number of items copied and returned; zero copies nothing.
    const uint32_t m = fitCount(start, n, stride);
    if (m == 0) return 0;
    const E* src = elements + size_t(width) * start;
    // With stride 1 the items are adjacent, so a single call converts m * width values.
    if (stride == 1) {
        convertSamples(dst, src, size_t(m) * width);
        return m;
    }
    // Otherwise each item's width values are converted alone and the source jumps stride items;
    // with width 2 and stride 3, successive items start 6 values apart.
    for (uint32_t i = 0; i < m; ++i) {
        convertSamples(dst, src, width);
        dst += width;
        src += size_t(stride) * width;
    }
    return m;
}

// Out of line, so that the conversion loops are instantiated once, with the class.
#define VANTREL_DEFINE(T)                                                                                    \
    template <SampleType E>                                                                                  \
    uint32_t CTypedVect<E>::getcopy(T* dst, uint32_t start, uint32_t n, uint32_t stride) const {             \
        return copyOut(dst, start, n, stride);                                                               \
    }
// One getcopy overload for each type in the sample-type list, each forwarding to copyOut.
VANTREL_SAMPLE_TYPES(VANTREL_DEFINE)
#undef VANTREL_DEFINE

template <SampleType E> CTypedVect<E>* CTypedVect<E>::newOfSameClass() const {
    // The runtime class's factory makes the most derived class, so clones of
    // the two-dimensional classes stay two-dimensional.
    return static_cast<CTypedVect*>(GetRuntimeClass()->CreateObject());
}

// The new vector shares the class, width and cursorStep but takes no elements or cursor from this
// one.
template <SampleType E> CdataVect* CTypedVect<E>::createEmpty() const {
    CTypedVect* v = newOfSameClass();
    v->width = width;
    v->cursorStep = cursorStep;
    return v;
}

// A full copy through copyItems; on allocation failure the half-built object is deleted and null
// returned, so callers must check the result.
template <SampleType E> CdataVect* CTypedVect<E>::clone() const {
    CTypedVect* v = newOfSameClass();
    v->copyItems(*this);
    if (!v->elements) {
        DataVectMessage("clone() failed. Deleting cloneofthis");
        delete v;
        return nullptr;
    }
    v->cursorStep = cursorStep;
    v->cursor = cursor;
    return v;
}

// A copy of n items taken from start every stride items; the block is sized for n items whatever
// getcopy then fills.
template <SampleType E> CdataVect* CTypedVect<E>::clone(uint32_t start, uint32_t n, uint32_t stride) const {
    CTypedVect* v = newOfSameClass();
    v->width = width;
    v->elements = static_cast<E*>(v->allocData(n, uint32_t(width) * elemSize));
    if (!v->elements) {
        DataVectMessage("clone(...) failed. Deleting cloneofthis");
        delete v;
        return nullptr;
    }
    if (n) getcopy(v->elements, start, n, stride);
    v->cursorStep = cursorStep;
    v->cursor = cursor;
    return v;
}

// An unchanged count succeeds without touching storage; on failure false is returned and elements
// is left as it was.
template <SampleType E> bool CTypedVect<E>::setCount(uint32_t n) {
    if (n == count) return true;
    if (!reallocData(n, uint32_t(width) * elemSize)) return false;
    // elements is re-read from data because the resized block may lie elsewhere.
    elements = static_cast<E*>(data);
    return true;
}

// The value is converted once and written to every component of every item.
template <SampleType E> void CTypedVect<E>::fill(double value) {
    const E v = fromDouble<E>(value);
    std::fill_n(elements, size_t(count) * width, v);
}

template <SampleType E> void CTypedVect<E>::fillRange(int32_t from, int32_t to, double value) {
    if (!count) return;
    const int64_t n = count;
    int64_t f = from, t = to;
    // Negative indices count back from the end and indices at or past count step back by count,
    // once; with count 10, from -3 becomes 7 and to 12 becomes 2.
    if (f < 0)
        f += n;
    else if (f >= n)
        f -= n;
    if (t < 0)
        t += n;
    else if (t >= n)
        t -= n;
    // Brought into range once only, as callers rely on; anything still outside fills nothing.
    if (f < 0 || f >= n || t < 0 || t >= n || f == t) return;
    const E v = fromDouble<E>(value);
    const size_t w = width;
    const size_t total = size_t(n) * w;
    const size_t start = size_t(f) * w, end = size_t(t) * w;
    // The range is half-open, [f, t); when f > t it wraps, so f 7 and t 2 with count 10 fills
    // items 7, 8, 9, 0 and 1.
    if (start < end) {
        std::fill(elements + start, elements + end, v);
    } else {
        std::fill(elements + start, elements + total, v);
        std::fill(elements, elements + end, v);
    }
}

template <SampleType E>
void CTypedVect<E>::copyFrom(uint32_t dstStart, const CdataVect* src, uint32_t n, uint32_t srcStart) {
    // Nothing is copied from a null source, from this vector itself or into a vector without
    // storage.
    if (!src || src == this || !elements) return;
    // m, from fitCount for the destination, is the number of items src then converts in from
    // srcStart.
    const uint32_t m = fitCount(dstStart, n, 1);
    if (m == 0) return;
    src->getcopy(elements + dstStart, srcStart, m, 1);
}

template <SampleType E> void CTypedVect<E>::reverse() {
    // Reverses the first count values of E in place.
    std::reverse(elements, elements + count);
}
