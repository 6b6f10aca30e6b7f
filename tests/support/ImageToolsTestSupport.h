#pragma once
// A document double for the mouse tools: nine lists, a ROI, an origin and a
// target, recording what the tools asked of it; its UpdateAllViews reaches the
// view's tools as the real document's views do.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imagedoc/ImageTools.h"
#include "imagedoc/ImageViewLogic.h"
#include "support/ScriptedUi.h"

class ToolDocumentDouble : public ImageToolDocument {
public:
    CDimList& List(int32_t i) override { return lists.at(size_t(i)); }
    int32_t GetCurrentListIndex() const override { return current; }
    void SetCurrentListIndex(int32_t i) override { current = i; }
    int32_t AddDimension(CPoint start, int32_t type) override {
        ++modified;
        return CurrentList().AddNew(start, type);
    }
    int32_t AddDimensionPoint(int32_t index, const CPoint* pt) override {
        CDimList& list = CurrentList();
        if (index < 0 || index >= list.GetCount()) return -1;
        ++modified;
        return list.GetAt(index)->AddPoint(*pt);
    }
    void SetCurrentListWidth(int32_t width) override { CurrentList().width = width; }
    CRect GetRoi() const override { return roi; }
    void SetRoi(const CRect& r) override { roi = r; }
    bool IsRoiCircular() const override { return circular; }
    void SetRoiCircular(bool c) override { circular = c; }
    void SetOrigin(CPoint p) override { origin = p; }
    void SetTarget(CPoint p) override { target = p; }
    void SetShowTarget(bool show) override { showTarget = show; }
    void TraceCapillary(int32_t x, int32_t y) override { traced.push_back({x, y}); }
    void EditDustMask() override {
        current = 8;
        lists[8].hidden = false;
        ++dustMaskEdits;
    }
    void RemoveDustMarks() override { ++dustMarkRemovals; }
    void SetModifiedFlag() override { ++modified; }
    void UpdateAllViews(int32_t hint) override {
        allViewsHints.push_back(hint);
        if (view != nullptr) view->OnUpdate(hint);
    }
    MouseTool& CurrentTool() override { return tool; }

    std::array<CDimList, 9> lists;
    int32_t current = 0;
    CRect roi;
    bool circular = false;
    CPoint origin, target;
    bool showTarget = false;
    std::vector<CPoint> traced;
    int dustMaskEdits = 0, dustMarkRemovals = 0;
    int modified = 0;
    std::vector<int32_t> allViewsHints;
    ImageTools* view = nullptr;
    MouseTool tool = MouseTool::select;
};

// One view (zoom 1/1, no scroll unless a test changes it) over the double, with
// the scripted user installed; each test starts with the select tool.
class ToolsTest : public testing::Test {
protected:
    ToolsTest() { doc.view = &tools; }

    ToolEffects click(CPoint p, unsigned flags = 0) {
        ToolEffects fx = tools.OnLButtonDown(flags | MK_LBUTTON, p);
        fx |= tools.OnLButtonUp(flags, p);
        return fx;
    }
    ToolEffects drag(CPoint from, const std::vector<CPoint>& path, unsigned flags = 0) {
        ToolEffects fx = tools.OnLButtonDown(flags | MK_LBUTTON, from);
        for (CPoint p : path)
            fx |= tools.OnMouseMove(flags | MK_LBUTTON, p);
        fx |= tools.OnLButtonUp(flags, path.empty() ? from : path.back());
        return fx;
    }
    CDimList& list() { return doc.CurrentList(); }

    ScriptedUi user;
    ScopedUi scope{user};
    ToolDocumentDouble doc;
    ImageViewLogic map;
    ImageTools tools{doc, map};
};
