/*
 * Turns a trace and its markers into a byte record and back again. Writing stores the trace object
 * and then the markers of the [from, to) range. Reading takes them in the same order. It refuses
 * oversized input, then checks the trace's scales after the object is read and the marker count
 * and times after the list is read. Every refusal throws CArchiveException.
 */
#include "charts/TraceClipboard.h"

#include <cmath>

#include "platform/framework/Archive.h"
#include "platform/framework/ArchiveStream.h"
#include "signal/ZZTrace.h"

namespace {

// Every refusal is thrown as a generic CArchiveException carrying the reason as its text, so a
// caller needs to catch only one type for any kind of damage.
[[noreturn]] void refuse(const char* what) {
    throw CArchiveException(CArchiveException::generic, what);
}

void checkTrace(const ZZTrace& t) {
    if (!std::isfinite(t.sampleInterval) || !std::isfinite(t.yScale) || !std::isfinite(t.yOffset))
        refuse("pasted trace scale is not a number");
    if (!std::isfinite(t.displayXScale) || !std::isfinite(t.displayYScale))
        refuse("pasted trace display scale is not a number");
}

void checkMarkers(const CMarkerList& markers) {
    if (markers.GetCount() > kMaxPastedMarkers) refuse("too many pasted markers");
    for (const CObject* obj : markers) {
        const double x = static_cast<const CMarker*>(obj)->x;
        // The test is written negated so that a NaN time is refused too, since NaN fails every
        // comparison.
        if (!(std::fabs(x) <= kMaxPastedMarkerTime)) refuse("pasted marker time out of range");
    }
}

} // namespace

std::vector<uint8_t> traceClipboardBytes(const ZZTrace& trace, const CMarkerList& markers, double from,
                                         double to) {
    CMemStream s;
    {
        CArchive ar(s, CArchive::store);
        ar.WriteObject(&trace);
        markers.SerializeRange(ar, from, to, true);
        ar.Close();
    }
    return s.takeBytes();
}

PastedTrace traceFromClipboardBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > kMaxTraceClipboardBytes) refuse("clipboard data too large for a trace");
    CMemStream s(bytes);
    CArchive ar(s, CArchive::load);
    PastedTrace pasted;
    pasted.trace.reset(static_cast<ZZTrace*>(ar.readOwned(RUNTIME_CLASS(ZZTrace))));
    if (pasted.trace) checkTrace(*pasted.trace);
    // The list is read even when the object was null, because the writer always puts the marker
    // list after the object.
    pasted.markers->Serialize(ar);
    checkMarkers(*pasted.markers);
    return pasted;
}
