#pragma once
// CTypedVect: reshaping, views, decimation, linear resampling and sampling of
// an 8-bit image along a pixel offset list. Included only where the element
// classes are instantiated.

#include <algorithm>

#include "signal/CTypedVect.h"

template <SampleType E> uint32_t CTypedVect<E>::flatten() {
    count = uint32_t(width) * count;
    width = 1;
    return count;
}

template <SampleType E> CdataVect* CTypedVect<E>::getArray(uint32_t start) {
    if (start >= count) {
        DataVectMessage("datavect bad index for getArray");
        start = 0;
    }
    CTypedVect* view = newOfSameClass();
    view->elements = elements + start;
    view->count = count - start;
    return view;
}

template <SampleType E> void CTypedVect<E>::decimateTo(uint32_t stride, CdataVect* dst) const {
    if (!dst || stride == 0) return;
    const uint32_t m = std::min(count / stride, dst->count);
    for (uint32_t i = 0; i < m; ++i)
        dst->set(i, elements[size_t(i) * stride]); // dst converts from this vector's own type
}

template <SampleType E> void CTypedVect<E>::resampleFrom(const CdataVect* src) {
    // Source element i lies at output position i x step, the last one at D, just
    // past the output; each segment adds its slope once per output element.
    if (!src) return;
    const uint32_t outCount = count;
    const uint32_t srcCount = src->count;
    if (outCount == 0 || srcCount == 0) return;
    const auto store = [this](uint32_t j, double v) {
        // Negative values (and NaN) store 0; the running value goes on unclamped.
        elements[j] = fromDouble<E>(v > 0.0 ? v : 0.0);
    };
    double prev = src->getValue(0);
    double acc = prev;
    elements[0] = fromDouble<E>(prev);
    if (srcCount <= 1) return;
    const double outEnd = double(outCount);
    const double step = outEnd / double(srcCount - 1);
    double prevPos = 0.0, prevSlope = 0.0;
    uint32_t j = 1;
    for (uint32_t i = 1; i < srcCount; ++i) {
        if (j >= outCount) return;
        const double cur = src->getValue(i);
        const double slope = (cur - prev) / step;
        prev = cur;
        // The first element of a segment is written even when it lies past i x step.
        acc = acc + prevSlope + (double(j) - prevPos) * (slope - prevSlope);
        store(j++, acc);
        prevPos = std::min(double(i) * step, outEnd);
        while (double(j) < prevPos) {
            acc += slope;
            store(j++, acc);
        }
        prevSlope = slope;
    }
}

template <SampleType E> void CTypedVect<E>::sampleImage(const uint8_t* pixels, const PixelOffsets& list) {
    if (!pixels || !list.offsets || list.perPoint < 1) return;
    const int64_t n = std::min<int64_t>(list.count, count);
    const int32_t* off = list.offsets;
    if (list.perPoint == 1) {
        for (int64_t i = 0; i < n; ++i)
            elements[i] = convertSample<E>(pixels[off[i]]);
        return;
    }
    const int32_t m = list.perPoint;
    for (int64_t i = 0; i < n; ++i) {
        int64_t total = 0;
        for (int32_t k = 0; k < m; ++k)
            total += pixels[*off++];
        if constexpr (std::is_floating_point_v<E>)
            elements[i] = convertSample<E>(double(total) / double(m));
        else
            elements[i] = convertSample<E>(int32_t(total / m));
    }
}

template <SampleType E>
void CTypedVect<E>::sampleImagePoints(const uint8_t* pixels, const PixelOffsets& list) {
    if (!pixels || !list.offsets || list.perPoint < 1 || list.count <= 0) return;
    const int64_t n = std::min<int64_t>(int64_t(list.count) * list.perPoint, count);
    for (int64_t i = 0; i < n; ++i)
        elements[i] = convertSample<E>(pixels[list.offsets[i]]);
}
