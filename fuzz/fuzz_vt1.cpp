// Opens the fuzzer's bytes as an image document (".vt1") through the document, as
// File > Open does, then draws and moves its overlays and closes it. A damaged
// file is refused with a message and leaves an empty document; nothing may crash,
// leak or be deleted twice. A document that loads without pixels stores and loads
// back to the same bytes.

#include <algorithm>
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
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/Archive.h"

namespace {

// What a drawing reached: how many calls, and the box of the points and shapes drawn.
class ExtentCanvas : public CDimCanvas {
public:
    void SetPen(COLORREF, PenStyle) override { ++calls; }
    void MoveTo(CPoint p) override { add(p); }
    void LineTo(CPoint p) override { add(p); }
    void Ellipse(const CRect& r) override { addRect(r); }
    void Rectangle(const CRect& r) override { addRect(r); }
    void TextAt(CPoint p, const std::string& text, COLORREF) override {
        add(p);
        calls += text.size();
    }
    bool same(const ExtentCanvas& o) const {
        return calls == o.calls && minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
    }

    size_t calls = 0;
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;

private:
    void add(CPoint p) {
        ++calls;
        minX = std::min<int64_t>(minX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxX = std::max<int64_t>(maxX, p.x);
        maxY = std::max<int64_t>(maxY, p.y);
    }
    void addRect(const CRect& r) {
        add(CPoint(r.left, r.top));
        add(CPoint(r.right, r.bottom));
    }
};

void exercise(ZBasicDoc& doc) {
    for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i) {
        doc.SetCurrentListIndex(i);
        doc.HitTestDimension(CPoint(10, 10), -1);
    }
    doc.SetCurrentListIndex(0);
    // Moving the overlays there and back draws the same picture.
    ExtentCanvas before, after;
    doc.DrawDimensionLists(before, doc.WrapDimensionIndex(0));
    doc.OffsetOverlays(-3, 7);
    doc.OffsetOverlays(3, -7);
    doc.DrawDimensionLists(after, doc.WrapDimensionIndex(0));
    if (!before.same(after)) __builtin_trap();
    std::string notes;
    doc.AppendRoiText(&notes);

    fuzzCheckRoundTrip(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzTempFolder("fuzz_vt1").file("in.vt1");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<ZBasicDoc>(); // deletes itself on close
    doc->m_quiet = 1;                    // a missing image file fails the open without asking
    if (doc->OnOpenDocument(path)) {
        exercise(*doc);
    } else {
        for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
            if (doc->List(i).GetCount() != 0) __builtin_trap(); // a refused file leaves nothing behind
        if (doc->GetImage() != nullptr) __builtin_trap();
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
