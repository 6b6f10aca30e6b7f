#pragma once
// The clipboard record of a trace: one trace object (a copy of the selected range or
// of the whole trace) followed by the markers of that range in the list form, their
// times counted from the range's start. Charts of this program and of another copy
// of it exchange traces through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "charts/ChartMarker.h"

class ZZTrace;

inline constexpr const char* kTraceClipboardFormat = "application/x-ZZTrace";
// Far above any trace a chart holds (a 12 000-row spectrum of 256 doubles is 25 MB);
// anything larger is not ours.
inline constexpr size_t kMaxTraceClipboardBytes = size_t(1) << 30;
inline constexpr intptr_t kMaxPastedMarkers = 1 << 20;
// Marker times beyond this (seconds, a few centuries) are damage, not data.
inline constexpr double kMaxPastedMarkerTime = 1e10;

// The record of `trace` and of the markers with from <= x < to, shifted by -from.
std::vector<uint8_t> traceClipboardBytes(const ZZTrace& trace, const CMarkerList& markers, double from,
                                         double to);

struct PastedTrace {
    std::unique_ptr<ZZTrace> trace; // null when the record held a null object
    std::unique_ptr<CMarkerList> markers = std::make_unique<CMarkerList>();
};

// Reads a record another program may have put under the format's name; damage or
// values no chart can show raise CArchiveException, and nothing read is kept.
PastedTrace traceFromClipboardBytes(const std::vector<uint8_t>& bytes);
