#pragma once
// A dimension list: an ordered collection of dimensions that it owns, with the
// colour and width it gives new items, a hidden flag for drawing, and one
// current item. The image document keeps nine, the line-scan document one; the
// minima searches add counting points to it through CPointSink.
//
// The archive holds only the items: the item count, then one object record per
// item (its class record the first time a class appears, a class reference
// after). Width, colour, hidden and current belong to the owner's settings.
//
// A list carries a stamp that changes with its items, so a window showing the
// list can tell whether what it shows is still what the list holds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/Kernels_Minima.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimCanvas.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class CArchive;
struct TortuositySettings;

class CDimList : public CObject, public CPointSink {
    DECLARE_SERIAL(CDimList)
public:
    // Type codes of AddNew; any other code makes a line too.
    enum DimType : int32_t {
        countingPoint = 0,
        line = 1,
        loopLine = 2,
        freehandLine = 3,
        circle = 4,
        polygon = 5,
        rectangle = 6,
    };

    CDimList() = default;
    ~CDimList() override;
    CDimList(const CDimList&) = delete;
    CDimList& operator=(const CDimList&) = delete;

    // Loading replaces the items (all or nothing: a damaged record leaves the
    // list as it was) and leaves no item current.
    void Serialize(CArchive& ar) override;

    int32_t GetCount() const { return int32_t(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    // Indexes are the caller's to get right; out of range throws std::out_of_range.
    const CDim* GetAt(int32_t i) const { return items.at(size_t(i)).get(); }
    // An item to edit: the list counts it as changed (a new stamp).
    CDim* GetAt(int32_t i);

    // A value no list has had before, taken again whenever an item is added, removed,
    // loaded, moved, turned, scaled, clipped, relabelled or reached for editing; not for
    // the selection, the current item or the drawing fields. Equal stamps: the same list
    // with the same items.
    uint64_t Stamp() const { return m_stamp; }

    // ---- creating and removing
    // A new item of the type at start, current, in the list's colour and width; -1
    // when memory runs out (the list is unchanged).
    int32_t AddNew(CPoint start, int32_t type) override;
    // Ignores the index -1 of a failed AddNew.
    void SetLabel(int32_t index, const std::string& label) override;
    // A copy of item in the list's colour (its width stays), current; -1 when memory runs out.
    int32_t AddCopy(const CDim* item);
    // The new count. Current stays on the item it was on; a removed current item
    // hands over to the one before it (-1 for item 0).
    int32_t RemoveAt(int32_t i);
    void RemoveAll();
    void DeleteSelected();
    // Clips every item to the ROI and removes the items that miss it.
    void ClipAll(const CRect& roi, bool circular);

    // ---- selection and editing
    // The next item after start (from item 0 when start is out of range), wrapping
    // once round the list, whose first point is within 3 pixels of p: repeated
    // clicks step through stacked items. Becomes current (-1 for none); returned.
    int32_t HitTest(CPoint p, int32_t start);
    void ToggleSelectionAt(CPoint p);
    void ClearSelection();
    // Moves item i, and every selected item by the same step, so that item i's first point lands on target.
    void MoveWithSelection(int32_t i, CPoint target);
    // Turns item i (and the selection with it) about its centre so its first point faces target.
    void RotateToPoint(int32_t i, CPoint target);
    void RotateSelection(int32_t i, double angle);
    void OffsetAll(CSize d);
    void ScaleAll(int32_t num, int32_t den);

    // ---- measurements (0 for an empty list; hidden lists measure as any other)
    double SumLength(double sx, double sy) const;
    double GetLength(int32_t i, double sx, double sy) const;
    double GetLengthX(int32_t i, double sx) const;
    double GetLengthY(int32_t i, double sy) const;
    double SumLengthInROI(const CRect& roi, bool circular, double sx, double sy) const;
    double SumLengthToChord() const;
    // Bends of all items into *bends (when given), under the given settings.
    double SumTortuosity(const TortuositySettings& settings, double sx, double sy, int32_t* bends) const;
    double SumArea(double sx, double sy) const;
    double SumAreaInROI(const CRect& roi, bool circular, double sx, double sy) const;
    // Counting points (items of one point) in the ROI.
    int32_t CountPointsInROI(const CRect& roi, bool circular) const;
    int32_t CountInROI(const CRect& roi, bool circular) const;

    // ---- drawing: each item with its running number (from 1) and its label below
    void DrawAll(CDimCanvas& dc, int32_t highlight) const;
    void DrawItem(CDimCanvas& dc, int32_t i, bool highlight) const;

    int32_t width = 1;     // given to the items AddNew makes
    COLORREF colour = 255; // red: given to new and copied items
    bool hidden = false;   // DrawAll draws nothing
    int32_t current = -1;

private:
    static uint64_t newStamp();
    void changed() { m_stamp = newStamp(); }
    // Appends an item made by the caller; -1 (the item freed) when memory runs out.
    int32_t append(std::unique_ptr<CDim> item);
    // Item i and every selected item, each once.
    template <class F> void forItemAndSelection(int32_t i, F f);

    std::vector<std::unique_ptr<CDim>> items;
    uint64_t m_stamp = newStamp();
};
