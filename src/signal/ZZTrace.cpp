/*
 * Implements a trace's construction, copying and ring arithmetic around one owned data vector.
 * Every replacement of data deletes the old vector, and clone, copyDataFrom and copyRangeFrom give
 * the trace its own copy rather than sharing the source's. Ring positions count from head, and
 * orderRange, copyRange and stepIndex let callers treat a wrapped buffer as one sequence.
 * Allocation failures in construction, resizing and range copies end in a lowMemory message rather
 * than an exception, and the text setters swallow bad_alloc and keep the old text.
 */
#include "signal/ZZTrace.h"

#include <memory>
#include <new>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "signal/Cbyte1Vect.h"
#include "signal/Cbyte2Vect.h"
#include "signal/Cbyte4Vect.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/Cubyte4Vect.h"
#include "signal/SampleConvert.h"

IMPLEMENT_SERIAL(ZZTrace, CObject, 1)

void ZZTrace::lowMemory(unsigned messageId) {
    AfxMessageBox(messageId, MB_ICONEXCLAMATION);
}

ZZTrace::ZZTrace() {
    setDefaults();
}

ZZTrace::ZZTrace(int32_t typeCode, uint32_t count) {
    setDefaults();
    try {
        // A bad_alloc here shows message 11052 and leaves the trace without data.
        data = CdataVect::createByType(typeCode, count);
    } catch (const std::bad_alloc&) {
        data = nullptr;
        lowMemory(11052);
        return;
    }
    // A vector of zero samples, or none at all for an unknown type code, is discarded, so data is
    // either null or non-empty; the default message 11053 is shown.
    if (!data || data->count == 0) {
        delete data;
        data = nullptr;
        lowMemory();
    }
}

ZZTrace::~ZZTrace() {
    delete data;
}

bool ZZTrace::setDefaults() {
    displayYScale = 1.0;
    displayXScale = 1.0;
    displayYOffset = 0;
    smoothedLevel = 0.0;
    hidden = false;
    showPoints = false;
    pointSize = 5;
    wrap = 0;
    head = 0;
    startMs = 0;
    yScale = 1.0;
    yOffset = 0.0;
    sampleInterval = 1.0;
    colour = 0;
    yGroup = 0;
    return true;
}

// Data, and with it its ownership, is not touched. If one text assignment throws, the texts after
// it keep their old values while the numeric fields below are still copied.
void ZZTrace::copySettings(const ZZTrace& src) {
    wrap = src.wrap;
    head = src.head;
    yScale = src.yScale;
    yOffset = src.yOffset;
    sampleInterval = src.sampleInterval;
    colour = src.colour;
    displayYScale = src.displayYScale;
    displayXScale = src.displayXScale;
    startMs = src.startMs;
    displayYOffset = src.displayYOffset;
    try {
        name = src.name;
        xUnits = src.xUnits;
        yUnits = src.yUnits;
    } catch (const std::bad_alloc&) {
        // The remaining texts stay as they were.
    }
    yGroup = src.yGroup;
    smoothedLevel = src.smoothedLevel;
    hidden = src.hidden;
    showPoints = src.showPoints;
    xyPlot = src.xyPlot;
    pointSize = src.pointSize;
}

ZZTrace* ZZTrace::clone() const {
    auto* t = new ZZTrace;
    // The data is copied before the settings; a source without data gives a clone without data.
    t->data = data ? data->clone() : nullptr;
    t->copySettings(*this);
    return t;
}

ZZTrace* ZZTrace::createEmpty() const {
    auto* t = new ZZTrace;
    t->copySettings(*this);
    return t;
}

bool ZZTrace::resizedata(uint32_t n) {
    // head is reset before resizing, so it is 0 whether or not setCount succeeds; without data the
    // call fails and reports low memory.
    head = 0;
    if (data && data->setCount(n)) return true;
    LogPrintf("ZZTrace::resizedata failed size=%ul\n", n);
    lowMemory();
    return false;
}

void ZZTrace::clearSample(uint32_t index) {
    if (data) data->set(index, 0.0);
}

void ZZTrace::copyDataFrom(const ZZTrace& src) {
    // Without this guard, deleting data first would destroy the vector about to be cloned.
    if (&src == this) return;
    delete data;
    data = src.data ? src.data->clone() : nullptr;
    wrap = src.wrap;
    head = src.head;
}

void ZZTrace::copyRange(const CdataVect* src, CdataVect** out, int32_t from, int32_t to) {
    if (!src || !out) return;
    const int64_t m = src->count;
    if (from == to) {
        *out = src->clone();
    } else if (to > from) {
        *out = src->clone(uint32_t(from), uint32_t(to - from), 1);
    } else {
        // The range wraps: from..m-1, then 0..to-1.
        const uint32_t tail = uint32_t(m - from);
        *out = src->clone(uint32_t(from), tail, 1);
        // In the wrapping case, with m = 10, from = 7 and to = 3, the tail clone holds items 7, 8
        // and 9, is grown to 6 items, and its last three are filled from src's start, giving 7, 8,
        // 9, 0, 1, 2.
        if (!*out) {
            lowMemory();
            return;
        }
        // On a failed resize *out keeps the three-item tail clone, which the caller then owns.
        if (!(*out)->setCount(tail + uint32_t(to))) {
            lowMemory();
            return;
        }
        (*out)->copyFrom(tail, src, uint32_t(to), 0);
        return;
    }
    // The two non-wrapping branches report a null clone only here.
    if (!*out) lowMemory();
}

void ZZTrace::copyRangeFrom(const ZZTrace& src, int32_t from, int32_t to) {
    // Held until the copy is made, in case src is this trace.
    std::unique_ptr<CdataVect> old(data);
    // copyRange writes a fresh vector into data; the old one is deleted when the function returns.
    data = nullptr;
    const CdataVect* source = &src == this ? old.get() : src.data;
    copySettings(src);
    if (source) {
        // orderRange swaps from and to by reference into ring order. Its result is ignored because
        // copyRange detects wrapping itself from to < from.
        src.orderRange(from, to);
        copyRange(source, &data, from, to);
    }
    // The copied samples start at ring position 0, so head and start time restart.
    head = 0;
    startMs = 0;
}

// The new vector is built beside the old one and swapped in only after every step succeeds; on any
// failure the trace keeps its data unchanged.
void ZZTrace::interpolate(uint32_t n) {
    if (!data) return;
    CdataVect* e = data->createEmpty();
    if (!e) return;
    if (!e->setCount(data->count) || !e->setWidth(n)) {
        delete e;
        return;
    }
    e->resampleFrom(data);
    delete data;
    data = e;
}

// These three do nothing in this class.
void ZZTrace::correlogram(int32_t, int32_t, ZZTrace*, int32_t) {}
void ZZTrace::fft(int32_t, int32_t, ZZTrace*, ZZTrace*) {}
void ZZTrace::centroids(int32_t, int32_t, ZZTrace*, bool) {}

double ZZTrace::timeAt(uint32_t index) const {
    const uint32_t n = data ? data->count : 0;
    // With 10 samples and head 7, index 2 is ring position 10 - 7 + 2 = 5, so its time is 5 x
    // sampleInterval plus the start.
    const uint32_t k = index >= head ? index - head : n - head + index;
    return k * sampleInterval + startMs * 0.001;
}

bool ZZTrace::orderRange(int32_t& from, int32_t& to) const {
    // head against the bounds as unsigned, the bounds against each other as signed.
    const auto headIn = [this](int32_t lo, int32_t hi) {
        return uint32_t(lo) < head && head <= uint32_t(hi);
    };
    // With head 5, from 2 and to 8, head lies inside, so they swap to from 8 and to 2: ring order
    // runs 8, 9, then 0 to 2. With head 0 head never lies inside, so indices are already in ring
    // order.
    if (to > from) {
        // A forward range through the seam between the newest and the oldest sample.
        if (headIn(from, to)) {
            std::swap(from, to);
            return false;
        }
        return true;
    }
    if (headIn(to, from)) return false; // from precedes to and the range wraps past the end
    std::swap(from, to);
    return true;
}

uint32_t ZZTrace::stepIndex(uint32_t index, int32_t step) const {
    const uint32_t n = data ? data->count : 0;
    if (n == 0) return 0;
    if (step < 0) {
        // Negating in 64 bits keeps the most negative step from overflowing.
        uint64_t s = uint64_t(-int64_t(step));
        if (wrap) {
            // Reducing s below n keeps index + n - s from going negative. With n = 10, index 2 and
            // step -5, the result is 2 + 10 - 5 = 7.
            if (s >= n) s %= n;
            return s <= index ? uint32_t(index - s) : uint32_t(uint64_t(index) + n - s);
        }
        // Without wrap a step past either end stops at 0 or n - 1.
        return s <= index ? uint32_t(index - s) : 0;
    }
    // The 64-bit sum keeps index + step from overflowing before it is compared with n.
    const uint64_t r = uint64_t(index) + uint64_t(step);
    if (r < n) return uint32_t(r);
    return wrap ? uint32_t(r % n) : n - 1;
}

SampleTypeCode ZZTrace::sampleType() const {
    // Derived classes first would not matter: the element classes do not derive from
    // each other, and the two-dimensional arrays give their base's code this way.
    static const struct {
        const CRuntimeClass* cls;
        SampleTypeCode code;
    } kCodes[] = {
        {RUNTIME_CLASS(Cbyte1Vect), SAMPLE_S8},    {RUNTIME_CLASS(Cubyte1Vect), SAMPLE_U8},
        {RUNTIME_CLASS(Cbyte2Vect), SAMPLE_S16},   {RUNTIME_CLASS(Cubyte2Vect), SAMPLE_U16},
        {RUNTIME_CLASS(Cbyte4Vect), SAMPLE_S32},   {RUNTIME_CLASS(Cubyte4Vect), SAMPLE_U32},
        {RUNTIME_CLASS(CfloatVect), SAMPLE_FLOAT}, {RUNTIME_CLASS(CdoubleVect), SAMPLE_DOUBLE},
    };
    // A trace without data, or with a vector of none of the listed classes, gives code 0.
    if (!data) return SampleTypeCode(0);
    for (const auto& c : kCodes) {
        if (data->IsKindOf(c.cls)) return c.code;
    }
    return SampleTypeCode(0);
}

void ZZTrace::setName(const std::string& text) {
    try {
        // On bad_alloc the previous name stays; the other setters and getters below work the same
        // way.
        name = text;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::setUnits(const std::string& text) {
    try {
        yUnits = text;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::setXUnits(const std::string& text) {
    try {
        xUnits = text;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::getName(std::string& out) const {
    try {
        out = name;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::getUnits(std::string& out) const {
    try {
        out = yUnits;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::getXUnits(std::string& out) const {
    try {
        out = xUnits;
    } catch (const std::bad_alloc&) {
    }
}

void ZZTrace::setStartTime(double seconds) {
    // 1.5 seconds becomes 1500 milliseconds.
    startMs = fromDouble<int32_t>(seconds * 1000.0);
}
