#pragma once
// A vector's elements, or a ring range of them, seen as runs of contiguous
// elements of its own type: the type is resolved once per call and the
// calculation, a generic lambda, walks raw elements instead of calling
// getValue or set for every sample. A range of at most count items is at most
// two runs: up to the end of the storage, then from its start.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "signal/CTypedVect.h"
#include "signal/SampleConvert.h"

// f(CTypedVect<E>&) for the vector's element type E (const when v is const);
// false, and f not called, for a vector of no element class.
template <class V, class F> bool visitTyped(V& v, F&& f) {
    static_assert(std::is_base_of_v<CdataVect, std::remove_const_t<V>>);
    const auto as = [&]<class E>(std::type_identity<E>) {
        using T = std::conditional_t<std::is_const_v<V>, const CTypedVect<E>, CTypedVect<E>>;
        if (auto* t = dynamic_cast<T*>(&v)) {
            f(*t);
            return true;
        }
        return false;
    };
    // The element size narrows the casts to try to at most three.
    switch (v.elemSize) {
    case 1:
        return as(std::type_identity<uint8_t>{}) || as(std::type_identity<int8_t>{});
    case 2:
        return as(std::type_identity<int16_t>{}) || as(std::type_identity<uint16_t>{});
    case 4:
        return as(std::type_identity<float>{}) || as(std::type_identity<int32_t>{}) ||
               as(std::type_identity<uint32_t>{});
    case 8:
        return as(std::type_identity<double>{});
    default:
        return false;
    }
}

// f(pos, len) for each run of the n items from `first` in ring order over
// count items, going round as often as n asks.
template <class F> void forEachRingRun(uint32_t count, uint32_t first, size_t n, F&& f) {
    if (count == 0) return;
    size_t pos = first % count;
    while (n > 0) {
        const size_t len = std::min<size_t>(n, count - pos);
        f(pos, len);
        n -= len;
        pos = 0;
    }
}

// The element type of a typed vector as its elements are seen: const when the vector is.
template <class V>
using ElementOf = std::conditional_t<std::is_const_v<V>, const typename std::remove_const_t<V>::element_type,
                                     typename std::remove_const_t<V>::element_type>;

// f(std::span<E>) for each run of the n items from `first` in ring order over a
// typed vector's count items.
template <class V, class F> void forEachRun(V& v, uint32_t first, size_t n, F&& f) {
    ElementOf<V>* const elements = v.elements;
    if (!elements) return;
    forEachRingRun(v.count, first, n, [&](size_t pos, size_t len) { f(std::span(elements + pos, len)); });
}

// The elements of row `row` of a typed vector (getAddress(row), width of them).
template <class V> std::span<ElementOf<V>> rowOf(V& v, uint32_t row) {
    return {static_cast<ElementOf<V>*>(v.getAddress(row)), v.width};
}

// One vector's elements read and written as doubles by the conversion rule,
// its element type resolved when made: ring ranges for calculations that keep
// several traces in step or need a window of doubles, rows of a
// two-dimensional vector for the row walks.
class DoubleRing {
public:
    explicit DoubleRing(const CdataVect& v);
    bool valid() const { return m_toDoubles != nullptr; }
    // The elements are doubles: rows may be treated where they lie.
    bool holdsDoubles() const { return m_doubles; }

    // n items from `first` in ring order (round as often as n asks) into out.
    void read(uint32_t first, size_t n, double* out) const {
        runs(first, n, [&](size_t at, size_t len) { m_toDoubles(element(at), len, out), out += len; });
    }
    void write(uint32_t first, size_t n, const double* in) const {
        runs(first, n, [&](size_t at, size_t len) { m_fromDoubles(element(at), len, in), in += len; });
    }
    // n elements of row `row` (from getAddress(row)).
    void readRow(uint32_t row, size_t n, double* out) const {
        if (m_toDoubles) m_toDoubles(m_vect->getAddress(row), n, out);
    }
    void writeRow(uint32_t row, size_t n, const double* in) const {
        if (m_fromDoubles) m_fromDoubles(m_vect->getAddress(row), n, in);
    }
    // The row itself when the elements are doubles, else null.
    double* doubleRow(uint32_t row) const {
        return m_doubles ? static_cast<double*>(m_vect->getAddress(row)) : nullptr;
    }

    using ToDoubles = void (*)(const void*, size_t, double*);
    using FromDoubles = void (*)(void*, size_t, const double*);

private:
    void* element(size_t index) const {
        return static_cast<char*>(m_vect->getAddress(0u)) + index * m_vect->elemSize;
    }
    template <class F> void runs(uint32_t first, size_t n, F&& f) const {
        if (m_toDoubles) forEachRingRun(m_vect->count, first, n, f);
    }

    CdataVect* m_vect;
    ToDoubles m_toDoubles = nullptr;
    FromDoubles m_fromDoubles = nullptr;
    bool m_doubles = false;
};
