// Opens the fuzzer's bytes as a chart (".zz1") through the document, as File >
// Open does, then lays out and draws its markers, aligns and selects traces and
// closes it. A damaged file is refused with a message and leaves an empty
// document; nothing may crash, leak or be deleted twice. A chart that loads
// stores and loads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzBackReferences.h"
#include "FuzzContext.h"
#include "FuzzDocRoundTrip.h"
#include "FuzzTempFolder.h"
#include "charts/ChartMarker.h"
#include "charts/ChartMarkerItem.h"
#include "charts/ZchartDoc.h"
#include "platform/framework/Archive.h"
#include "platform/profile/ProfileIni.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

namespace {

class CountingCanvas : public CMarkerCanvas {
public:
    CSize TextMetrics() const override { return CSize(7, 13); }
    void Line(CPoint, CPoint) override { ++calls; }
    void FilledBox(const CRect& box, COLORREF) override {
        if (box.right < box.left) __builtin_trap();
        ++calls;
    }
    void Text(CPoint, const std::string& text, const CRect*) override { calls += text.size(); }
    void Invert(const CRect&) override { ++calls; }
    size_t calls = 0;
};

void exercise(ZchartDoc& doc) {
    CMarkerItemMap items;
    for (CObject* obj : doc.content.markers)
        items.SetAt(static_cast<CMarker*>(obj)->MakeItem(nullptr));
    CountingCanvas dc;
    items.LayoutAll(-50, 0.01, CRect(40, 10, 1640, 410), dc);
    items.DrawAll(dc);
    items.SelectAt(CPoint(100, -390));
    items.DeleteAll();

    doc.GetLongestTrace();
    const std::vector<uint8_t> first = fuzzStoreDoc(doc);
    ZchartDoc again;
    CMemStream in(first);
    {
        CArchive ar(in, CArchive::load);
        again.Serialize(ar);
    }
    if (fuzzStoreDoc(again) != first) __builtin_trap();
    doc.AlignTraceEnds();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterSignalClasses();
        theProfile.SetPath(fuzzTempFolder("fuzz_chart").file("settings.ini"));
        return true;
    }();
    (void)ready;
    const std::string path = fuzzTempFolder("fuzz_chart").file("in.zz1");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<ZchartDoc>(); // deletes itself on close
    if (doc->OnOpenDocument(path)) {
        exercise(*doc);
    } else if (doc->content.traces.GetSize() != 0 || doc->content.markers.GetCount() != 0) {
        __builtin_trap(); // a refused file leaves nothing behind
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
