// Loads a dimension list from the fuzzer's bytes, as the dust-mask file and the
// image documents hold it (the item count, then one object record per item).
// Every failure must be a CArchiveException that leaves the list as it was;
// whatever loads is measured (lengths, areas, capillary widths by every method and the
// nailfold loops over a small image) and drawn, stored again and must load back to the
// same bytes, and is deleted without leaks (LeakSanitizer) or double deletes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBackReferences.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/DimList.h"
#include "imagedoc/LoopMeasure.h"
#include "platform/framework/Archive.h"
#include "shell/ResultDoc.h"

namespace {

// Counts what a drawing asks for, so the calls cannot be optimised away.
class CountingCanvas : public CDimCanvas {
public:
    void SetPen(COLORREF, PenStyle) override { ++calls; }
    void MoveTo(CPoint) override { ++calls; }
    void LineTo(CPoint) override { ++calls; }
    void Ellipse(const CRect&) override { ++calls; }
    void Rectangle(const CRect&) override { ++calls; }
    void TextAt(CPoint, const std::string& text, COLORREF) override { calls += text.size(); }
    size_t calls = 0;
};

std::vector<uint8_t> store(CDimList& list) {
    CMemStream out;
    CArchive ar(out, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    return out.bytes();
}

bool load(CDimList& list, const std::vector<uint8_t>& bytes) {
    CMemStream in(bytes);
    CArchive ar(in, CArchive::load);
    try {
        list.Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

void exercise(CDimList& list) {
    const CRect roi(0, 0, 640, 480);
    volatile double sums = list.SumLength(1.5, 0.5) + list.SumArea(1, 1) +
                           list.SumAreaInROI(roi, true, 1, 1) + list.SumLengthInROI(roi, false, 1, 1) +
                           list.SumLengthToChord();
    (void)sums;
    if (list.CountPointsInROI(roi, false) > list.CountInROI(roi, false)) std::abort();
    CountingCanvas canvas;
    list.DrawAll(canvas, 0);
    bool drawable = false; // a file may hold items without points, which draw nothing
    for (int32_t i = 0; i < list.GetCount(); ++i)
        drawable = drawable || list.GetAt(i)->pointCount() > 0;
    if (drawable && canvas.calls == 0) std::abort();
    int32_t found = -1;
    for (int i = 0; i < 3; ++i)
        found = list.HitTest(CPoint(10, 10), found);

    // Widths and loops read the image under the items, wherever a file puts them.
    static const CZZimage& image = *[] {
        auto* im = new CZZimage(64, 48, -1, 0, ZZ_GREY); // kept for the run
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                im->row(y)[x] = uint8_t(std::abs(x - 32) < 4 ? 40 : 200 - y);
        return im;
    }();
    CapillaryWidthInput input;
    input.image = &image;
    input.sx = 1.5;
    input.sy = 0.75;
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < list.GetCount() && i < 16; ++i) {
        indices.push_back(i);
        for (int32_t method : {1, 2, 3}) {
            input.settings.method = method;
            std::string text;
            double width = 0.0;
            int32_t left = 0, right = 0;
            (void)measureCapillaryWidth(input, list.GetAt(i), &text, &width, true, &left, &right);
        }
    }
    LoopMeasureInput loops;
    loops.units = "um";
    loops.sx = input.sx;
    loops.sy = input.sy;
    loops.imageWidth = image.width();
    input.settings.method = 2;
    const LoopMeasure measure(
        loops, [&](const CDim& line, std::string* text, double* width, int32_t* left, int32_t* right) {
            return measureCapillaryWidth(input, &line, text, width, true, left, right);
        });
    CDimList outlines;
    (void)measure.run(list, indices, outlines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    CDimList list;
    list.AddNew(CPoint(1, 2), CDimList::line); // what a failed load must leave alone
    const CDim* before = list.GetAt(0);
    if (!load(list, bytes)) {
        if (list.GetCount() != 1 || list.GetAt(0) != before) std::abort();
        return 0;
    }
    exercise(list);

    // Reading closes polygons and drops what no record holds, so the first store
    // may differ from the input; from there on the bytes are fixed.
    const std::vector<uint8_t> first = store(list);
    CDimList again;
    if (!load(again, first) || again.GetCount() != list.GetCount() || store(again) != first) std::abort();
    return 0;
}
