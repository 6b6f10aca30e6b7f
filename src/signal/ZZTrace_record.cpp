// The trace record: version 8 written, versions 0 to 8 read.

#include <memory>

#include "platform/base/Log.h"
#include "signal/SampleConvert.h"
#include "signal/ZZTrace.h"

namespace {

// The version words as the record compares them: signed.
constexpr int32_t kVersion1 = 0x5A000001; // version word present (else the first word is the colour)
constexpr int32_t kVersion2 = 0x5A000002; // start stored in whole milliseconds
constexpr int32_t kVersion3 = 0x5A000003; // scales in double
constexpr int32_t kVersion4 = 0x5A000004; // wrap flag
constexpr int32_t kVersion5 = 0x5A000005; // y offset
constexpr int32_t kVersion6 = 0x5A000006; // y group
constexpr int32_t kVersion7 = 0x5A000007; // hidden flag
constexpr int32_t kVersion8 = 0x5A000008; // points flag and size

double readScale(CArchive& ar, bool asFloat) {
    if (asFloat) {
        float f;
        ar >> f;
        return f;
    }
    double d;
    ar >> d;
    return d;
}

} // namespace

void ZZTrace::adoptLoadedData(CdataVect* loaded) {
    delete data;
    data = nullptr;
    if (!loaded || loaded->count == 0) {
        LogPrintf("trace record: no samples stored, the trace is kept without data\n");
        delete loaded;
        return;
    }
    data = loaded;
}

void ZZTrace::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kRecordVersion << colour << head << yScale << sampleInterval;
        ar.WriteObject(data);
        ar << displayYScale << displayXScale << startMs << displayYOffset;
        ar << name << xUnits << yUnits;
        ar << wrap << yOffset << yGroup;
        ar << uint32_t(hidden ? 1 : 0) << uint32_t(showPoints ? 1 : 0) << pointSize;
        return;
    }

    uint32_t first;
    ar >> first;
    const int32_t v = int32_t(first);
    if (v > kVersion8)
        throw CArchiveException(CArchiveException::badSchema, "trace record version from the future");
    if (v < kVersion1)
        colour = first; // version 0: no version word
    else
        ar >> colour;
    ar >> head;
    yScale = readScale(ar, v < kVersion3);
    sampleInterval = readScale(ar, v < kVersion3);

    // The data is the trace's own; empty data is dropped through the archive, so
    // no later reference reaches it.
    CdataVect* loaded = nullptr;
    ar >> owned(loaded);
    if (loaded && loaded->count == 0) {
        ar.dropOwned(loaded);
        loaded = nullptr;
    }
    adoptLoadedData(loaded);

    displayYScale = readScale(ar, v < kVersion3);
    displayXScale = readScale(ar, v < kVersion3);
    if (v < kVersion2) {
        double position;
        ar >> position;
        // A zero scale would give infinity, which converts to 0 anyway.
        startMs = displayXScale != 0.0 ? fromDouble<int32_t>(position * 1000.0 / displayXScale) : 0;
    } else {
        ar >> startMs;
    }
    ar >> displayYOffset >> name >> xUnits >> yUnits;
    if (v < kVersion4)
        wrap = 1;
    else
        ar >> wrap;
    if (v < kVersion5)
        yOffset = 0.0;
    else
        ar >> yOffset;
    if (v < kVersion6)
        yGroup = 0;
    else
        ar >> yGroup;
    if (v < kVersion7) {
        hidden = false;
    } else {
        uint32_t h;
        ar >> h;
        hidden = h != 0;
    }
    if (v > kVersion7) {
        uint32_t points;
        ar >> points >> pointSize;
        showPoints = points != 0;
    }
    // A head off the end of the ring would be written through on the next sample.
    setHead(head);
}
