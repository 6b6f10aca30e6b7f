/*
 * Implements the storage that all data vectors share: a calloc'ed block that is resized with
 * realloc and freed on destruction. It also holds fitCount, which bounds strided requests, the
 * record head that Serialize reads and writes, and the factory that maps element type codes to the
 * eight element classes. Failures are reported through DataVectMessage, which writes to standard
 * error and to the log.
 */
#include "signal/CdataVect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/Log.h"
#include "signal/Cbyte1Vect.h"
#include "signal/Cbyte2Vect.h"
#include "signal/Cbyte4Vect.h"
#include "signal/CdoubleVect.h"
#include "signal/CfloatVect.h"
#include "signal/Cubyte1Vect.h"
#include "signal/Cubyte2Vect.h"
#include "signal/Cubyte4Vect.h"

IMPLEMENT_DYNAMIC(CdataVect, CObject)

void DataVectMessage(const char* text) {
    // A windowed program shows no standard error, so the log keeps a copy.
    std::fprintf(stderr, "%s\n", text);
    LogPrintf("%s\n", text);
}

CdataVect::~CdataVect() {
    freeData();
}

void* CdataVect::allocData(uint32_t n, uint32_t bytesPerItem) {
    const size_t bytes = size_t(n) * bytesPerItem;
    // An empty block still counts as storage, so ask for at least one byte.
    data = std::calloc(bytes ? bytes : 1, 1);
    if (data) {
        // On failure data stays null and count becomes 0, so callers must test the result before
        // touching elements.
        count = n;
    } else {
        DataVectMessage("Cdatavect global alloc failure");
        count = 0;
    }
    cursor = 0;
    return data;
}

void* CdataVect::reallocData(uint32_t n, uint32_t bytesPerItem) {
    if (!data) return allocData(n, bytesPerItem);
    const size_t bytes = size_t(n) * bytesPerItem;
    void* grown = std::realloc(data, bytes ? bytes : 1);
    // When realloc fails it leaves the old block in place, so data, count and cursor all keep
    // their values.
    if (!grown) return nullptr;
    data = grown;
    // A cursor above the new count restarts at 0; a cursor equal to n is kept.
    if (n < cursor) cursor = 0;
    // Only the grown tail is zeroed, because realloc leaves it undefined. For example, growing
    // from count 4 to 6 at 2 bytes per item clears bytes 8 to 11.
    if (n > count) {
        const size_t old = size_t(count) * bytesPerItem;
        std::memset(static_cast<uint8_t*>(data) + old, 0, bytes - old);
    }
    count = n;
    return data;
}

void CdataVect::freeData() {
    if (!data) return;
    std::free(data);
    data = nullptr;
    // Resetting count and cursor makes the vector read as empty; a second call finds data null and
    // returns.
    count = 0;
    cursor = 0;
}

uint32_t CdataVect::fitCount(uint32_t start, uint32_t n, uint32_t stride) const {
    if (start >= count) {
        DataVectMessage("tried to start getcopy past end");
        return 0;
    }
    // Signed 64-bit, so n = 0 asks for nothing rather than wrapping around.
    if ((int64_t(n) - 1) * int64_t(stride) + int64_t(start) < int64_t(count)) return n;
    return (count - start - 1) / stride + 1;
}

void CdataVect::zero() {
    if (data) std::memset(data, 0, size_t(count) * width * elemSize);
}

void CdataVect::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << count << cursorStep << cursor;
    } else {
        ar >> count >> cursorStep >> cursor;
        // The head stores no width, so a loaded vector starts with one element per item.
        width = 1;
    }
}

CArchive& operator>>(CArchive& ar, CdataVect*& vect) {
    vect = static_cast<CdataVect*>(ar.ReadObject(RUNTIME_CLASS(CdataVect)));
    return ar;
}

CdataVect* CdataVect::createByType(int32_t typeCode, uint32_t n) {
    switch (typeCode) {
    case SAMPLE_S8:
        return new Cbyte1Vect(n, 1);
    case SAMPLE_U8:
        return new Cubyte1Vect(n, 1);
    case SAMPLE_S16:
        return new Cbyte2Vect(n, 1);
    case SAMPLE_U16:
        return new Cubyte2Vect(n, 1);
    case SAMPLE_S32:
        return new Cbyte4Vect(n, 1);
    case SAMPLE_U32:
        return new Cubyte4Vect(n, 1);
    case SAMPLE_FLOAT:
        return new CfloatVect(n, 1);
    case SAMPLE_DOUBLE:
        return new CdoubleVect(n, 1);
    default:
        // The two-dimensional codes 10, 12 and 16 also land here and give null.
        return nullptr;
    }
}
