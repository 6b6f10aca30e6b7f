#pragma once
// What a chart holds: its traces in numbered slots and its markers, kept
// together, and the chart file (".zz1", ".zzxy") that stores them.
//
// A trace's slot is its number in the chart: deleting a trace empties its slot
// and leaves the others where they are; new traces go after the last slot.

#include <cstdint>
#include <string>

#include "charts/ChartMarker.h"
#include "signal/CTraceArray.h"

class CArchive;
class ZZTrace;

class CChartContent {
public:
    static constexpr uint32_t kMagic = 0x5A5A;
    static constexpr uint16_t kFileVersion = 32;
    static constexpr int32_t kCollectionVersion = 2;
    // The collection version and velocityPerHz that follow the traces.
    static constexpr uint64_t kFieldsAfterTraces = 12;

    CChartContent() = default;
    // Deletes the traces and the markers.
    ~CChartContent();
    CChartContent(const CChartContent&) = delete;
    CChartContent& operator=(const CChartContent&) = delete;

    // The chart file. Writing: u32 magic, u16 version, the trace array, i32
    // collection version 2, f64 velocityPerHz, the marker list. Reading also
    // takes header-less older files, files that end after the traces and
    // collection version 1. Traces that fail to read for another cause than an
    // unknown class are kept as far as they were read: partialReason then says why.
    void Serialize(CArchive& ar);

    ZZTrace* GetFirstTrace() const;
    // The trace in a slot; null for an empty slot or one out of range.
    ZZTrace* TraceAt(intptr_t slot) const;
    // Deletes every trace and empties the array.
    void DeleteTraces();

    CMarkerList markers; // owned
    CTraceArray traces;  // owned; a slot may be null
    double velocityPerHz = 0.0;
    // After a read: why the traces were read only in part; empty when they were read whole.
    std::string partialReason;
    // After a read: the traces the file gave no samples ("trace 1 \"flow\", trace 3"), by
    // slot number as the chart shows them; empty when every trace has its data.
    std::string emptyTraces;

    // After a whole read: bytes the file holds beyond what was read are damage.
    void noteBytesLeft(CArchive& ar);

private:
    void readTraces(CArchive& ar);
    // The last read went on to the marker list, the end of the chart file.
    bool markersRead = false;
    void noteTracesWithoutData();
};
