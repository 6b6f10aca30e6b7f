// Opens the fuzzer's bytes as a line scan (".zzl", every version) through the document, as
// File > Open does, then runs what works on a loaded scan: the traces rebuilt from the
// band, the velocity and Hough passes, the post-processing, the slope results and the
// segment table. A damaged file is
// refused with a message and leaves an empty document; nothing may crash, leak or be
// deleted twice. A scan that loads stores and loads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzContext.h"
#include "FuzzDocRoundTrip.h"
#include "FuzzTempFolder.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/framework/Archive.h"
#include "platform/profile/ProfileIni.h"
#include "shell/ResultDoc.h"
#include "signal/C2DTrace.h"
#include "signal/SignalClasses.h"

namespace {

void exercise(ZlineScanBaseDoc& doc) {
    const std::vector<uint8_t> first = fuzzStoreDoc(doc);
    {
        ZlineScanBaseDoc again;
        CMemStream in(first);
        CArchive ar(in, CArchive::load);
        again.Serialize(ar);
        if (fuzzStoreDoc(again) != first) __builtin_trap();
        if (again.segmentCount() != doc.segmentCount()) __builtin_trap();
    }
    doc.SortSegments();
    doc.FindSegmentEnd(-1.0, -1.0, 1.0, 1.0);
    CResultRecord record;
    doc.SlopeSummary(&record);
    doc.SendSlopeResults();
    doc.settings.correl2velo = true;
    doc.PostProcess();
    // The velocity passes over a scan of modest size, with whatever settings the file holds.
    if (doc.traces.scanTrace != nullptr && doc.traces.scanTrace->data != nullptr &&
        uint64_t(doc.traces.scanTrace->data->count) * doc.traces.scanTrace->data->width <= (1u << 16)) {
        doc.RecalculateAll();
        doc.OnCalculateHough();
        doc.HoughToSlopes();
    }
    for (int i = 0; i < 3; ++i)
        doc.AdvanceTraces(i == 1);
    doc.selectedSegment = 0;
    doc.DeleteSelectedSegment();
    // A band of modest size is made the scan source again.
    if (doc.traces.scan2D != nullptr && doc.traces.scan2D->data != nullptr &&
        uint64_t(doc.traces.scan2D->data->count) * doc.traces.scan2D->data->width <= (1u << 20))
        doc.SetTraceAsLinescan(doc.traces.scan2D, doc.lineWidth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterSignalClasses();
        theProfile.SetPath(fuzzTempFolder("fuzz_linescan").file("settings.ini"));
        return true;
    }();
    (void)ready;
    const std::string path = fuzzTempFolder("fuzz_linescan").file("in.zzl");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<ZlineScanBaseDoc>(); // deletes itself on close
    if (doc->OnOpenDocument(path)) {
        exercise(*doc);
    } else if (doc->content.traces.GetSize() != 0 || doc->segmentCount() != 0) {
        __builtin_trap(); // a refused file leaves nothing behind
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
