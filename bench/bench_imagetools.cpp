// The select tool dragging: one mouse move while 1 000 selected dimensions of
// every kind follow the dragged one, as the view handles it between two paints.

#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "DidWork.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ImageViewLogic.h"

namespace {

// The document's side of a drag: the current list and the modified flag. The
// other requests never come from a drag.
class DragDocument : public ImageToolDocument {
public:
    CDimList& List(int32_t i) override { return lists.at(size_t(i)); }
    int32_t GetCurrentListIndex() const override { return 0; }
    void SetCurrentListIndex(int32_t) override {}
    int32_t AddDimension(CPoint start, int32_t type) override { return CurrentList().AddNew(start, type); }
    int32_t AddDimensionPoint(int32_t index, const CPoint* pt) override {
        return CurrentList().GetAt(index)->AddPoint(*pt);
    }
    void SetCurrentListWidth(int32_t width) override { CurrentList().width = width; }
    CRect GetRoi() const override { return {}; }
    void SetRoi(const CRect&) override {}
    bool IsRoiCircular() const override { return false; }
    void SetRoiCircular(bool) override {}
    void SetOrigin(CPoint) override {}
    void SetTarget(CPoint) override {}
    void SetShowTarget(bool) override {}
    void TraceCapillary(int32_t, int32_t) override {}
    void EditDustMask() override {}
    void RemoveDustMarks() override {}
    void SetModifiedFlag() override { ++modified; }
    void UpdateAllViews(int32_t) override {}
    MouseTool& CurrentTool() override { return tool; }

    std::array<CDimList, 9> lists;
    MouseTool tool = MouseTool::select;
    int64_t modified = 0;
};

void BM_DragSelectedDimensions(benchmark::State& state) {
    const int n = int(state.range(0));
    DragDocument doc;
    CDimList& list = doc.CurrentList();
    list.width = 3; // lines rebuild their width envelope on every move
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(100, 1900), y(100, 1400), d(-40, 40);
    const int32_t kinds[] = {CDimList::line, CDimList::circle, CDimList::polygon, CDimList::countingPoint,
                             CDimList::rectangle};
    for (int i = 0; i < n; ++i) {
        const CPoint p{x(rng), y(rng)};
        const int32_t k = list.AddNew(i == 0 ? CPoint{10, 10} : p, kinds[i % 5]);
        for (int j = 0; j < 3; ++j)
            list.GetAt(k)->AddPoint({p.x + d(rng), p.y + d(rng)});
        list.GetAt(k)->Close();
        list.GetAt(k)->selected = true;
    }
    ImageViewLogic map;
    ImageTools tools(doc, map);
    tools.OnLButtonDown(MK_LBUTTON, {10, 10});
    if (doc.tool != MouseTool::dragDimension) state.SkipWithError("the drag did not start");
    const CPoint lastStart = list.GetAt(n - 1)->points[0];
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so the items stay where they were.
        const CPoint to = (++step & 1) ? CPoint{14, 13} : CPoint{10, 10};
        benchmark::DoNotOptimize(tools.OnMouseMove(MK_LBUTTON, to));
    }
    // The last move left every selected item where the pointer took the first.
    const CPoint moved = (step & 1) ? CPoint{4, 3} : CPoint{0, 0};
    didWork(state,
            list.GetAt(0)->points[0] == CPoint(10 + moved.x, 10 + moved.y) &&
                list.GetAt(n - 1)->points[0] == CPoint(lastStart.x + moved.x, lastStart.y + moved.y),
            "the selected dimensions moved with the pointer");
    tools.OnLButtonUp(0, {10, 10});
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DragSelectedDimensions)->ArgName("dimensions")->Arg(1000);

} // namespace
