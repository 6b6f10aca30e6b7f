// Pastes the fuzzer's bytes as a "ZZTrace" clipboard record, as another program may
// have left them. Every refusal must be a CArchiveException; whatever is accepted is
// placed as Paste places it and copied out again to a record that reads back whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "charts/ChartMarker.h"
#include "charts/TraceClipboard.h"
#include "platform/framework/Archive.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterSignalClasses();
        return true;
    }();
    (void)ready;

    const std::vector<uint8_t> bytes(data, data + size);
    PastedTrace pasted;
    try {
        pasted = traceFromClipboardBytes(bytes);
    } catch (const CArchiveException&) {
        return 0;
    }
    if (!pasted.trace || pasted.trace->data == nullptr) return 0;
    // Placed at a selection far along the chart, as Paste does.
    pasted.trace->setStartTime(1e6);
    // Copied from 0 s on: the markers from 0 s keep their times.
    intptr_t kept = 0;
    for (const CObject* obj : *pasted.markers)
        kept += static_cast<const CMarker*>(obj)->x >= 0.0;
    const std::vector<uint8_t> copied =
        traceClipboardBytes(*pasted.trace, *pasted.markers, 0.0, std::numeric_limits<double>::infinity());
    PastedTrace again = traceFromClipboardBytes(copied);
    if (!again.trace || again.trace->data == nullptr ||
        again.trace->data->count != pasted.trace->data->count || again.markers->GetCount() != kept)
        std::abort();
    return 0;
}
