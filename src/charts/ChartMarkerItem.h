#pragma once
// A marker's box in one chart view: laid out in the view's chart coordinates
// (origin at the chart area's bottom-left corner, y negative upwards), drawn,
// hit-tested and selected. Each view keeps one item per marker in a
// CMarkerItemMap; the map owns its items, the document owns the markers.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"

class CEditMarkerDlg;
class CMarker;
class ModelessWindows;

// What markers need of a device context. The chart view paints it; tests record it.
class CMarkerCanvas {
public:
    virtual ~CMarkerCanvas() = default;
    // The font's average character width and line height.
    virtual CSize TextMetrics() const = 0;
    virtual bool IsPrinting() const { return false; }
    // A line in the stock black pen.
    virtual void Line(CPoint from, CPoint to) = 0;
    // A rectangle filled with fill and outlined in the black pen.
    virtual void FilledBox(const CRect& box, COLORREF fill) = 0;
    // Text on a transparent background with its top-left corner at p; clipped to
    // clip when one is given.
    virtual void Text(CPoint p, const std::string& text, const CRect* clip) = 0;
    // Inverts the pixels of the box (raster operation NOT).
    virtual void Invert(const CRect& box) = 0;
};

// The chart view a marker is edited for: the dialog tells it about changes.
class IMarkerView {
public:
    virtual ~IMarkerView() = default;
    // WM_USER + 8: a marker was edited (the view marks its document modified and redraws).
    virtual void OnMarkerChanged() = 0;
    virtual void FocusView() = 0;
    // The program's modeless windows, where its one Edit Marker dialog is kept; null for a
    // view of no program.
    virtual ModelessWindows* modelessWindows() const = 0;
};

class CMarkerItem : public CObject {
public:
    CMarkerItem(CMarker* marker, IMarkerView* view);
    // Closes the marker editor when it serves this item's view.
    ~CMarkerItem() override;
    CMarkerItem(const CMarkerItem&) = delete;
    CMarkerItem& operator=(const CMarkerItem&) = delete;

    // The box hangs left of the marker's time, 10 units below the chart's top
    // edge; empty while no part of it can be visible.
    void Layout(int32_t scrollOrigin, double secondsPerPixel, const CRect& chartRect,
                const CMarkerCanvas& dc);
    // Nothing for an empty box; a selected box is inverted on the screen.
    void Draw(CMarkerCanvas& dc) const;
    // Previous state. Applies the editor first when this item was selected and the
    // editor is editing its marker; selecting activates the marker and switches
    // an open editor to it.
    bool Select(bool on);
    void Edit();

    bool selected = false;
    CRect box{-1, 0, 0, 0}; // left -1 until the first layout
    CMarker* marker;        // not owned
    IMarkerView* view;

private:
    // The Edit Marker dialog of the view's program, or null.
    CEditMarkerDlg* editor() const;

    // The view's modeless windows, taken as the item is made: the item may go with a view
    // that is going.
    ModelessWindows* const m_windows;
};

// Marker to item, in insertion order.
class CMarkerItemMap {
public:
    CMarkerItemMap() = default;
    ~CMarkerItemMap() { DeleteAll(); }
    CMarkerItemMap(const CMarkerItemMap&) = delete;
    CMarkerItemMap& operator=(const CMarkerItemMap&) = delete;

    CMarkerItem* Lookup(const CMarker* marker) const;
    // Takes the item for its marker (an earlier item of that marker is deleted).
    void SetAt(CMarkerItem* item);
    // Deletes the marker's item; false when there is none.
    bool RemoveKey(const CMarker* marker);
    void DeleteAll();
    intptr_t GetCount() const { return intptr_t(m_items.size()); }
    const std::vector<CMarkerItem*>& items() const { return m_items; }

    void DrawAll(CMarkerCanvas& dc) const;
    void LayoutAll(int32_t scrollOrigin, double secondsPerPixel, const CRect& chartRect,
                   const CMarkerCanvas& dc);
    // The first item whose box holds the point (right and bottom edges excluded).
    CMarkerItem* HitTest(CPoint point) const;
    // False when nothing is hit; otherwise only the hit item is selected.
    bool SelectAt(CPoint point);
    CMarkerItem* GetSelected() const;
    void EditSelected(IMarkerView* view);

private:
    std::vector<CMarkerItem*> m_items;
    std::unordered_map<const CMarker*, size_t> m_index;
};
