/*
 * Lays out, draws and selects one marker's box in a chart view, and keeps a view's items in an
 * insertion-ordered map. Layout turns the marker's time into a pixel with the view's seconds per
 * pixel and hangs the box left of it; Draw, HitTest and SelectAt then work from that box.
 * Selection is tied to the program's Edit Marker dialog, found through the modeless windows taken
 * at construction: deselecting applies the editor's fields, and selecting moves an open editor to
 * the new marker. The map keeps a vector for order and a hash from marker to vector index, which
 * RemoveKey renumbers.
 */
#include "charts/ChartMarkerItem.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"

namespace {
// Boxes far off the chart keep their side of it.
int32_t clamped(int64_t v) {
    // The 64-bit pixel arithmetic is clamped so a box far off screen ends at the 32-bit edge on
    // the same side instead of wrapping.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

// ---------------------------------------------------------------------------
// CMarkerItem

CMarkerItem::CMarkerItem(CMarker* marker, IMarkerView* view)
    : marker(marker), view(view), m_windows(view != nullptr ? view->modelessWindows() : nullptr) {}

CMarkerItem::~CMarkerItem() {
    // ViewItemDestroyed closes the dialog only when its view is this item's view, so the items of
    // other views leave it open.
    if (CEditMarkerDlg* dlg = editor()) dlg->ViewItemDestroyed(view);
}

CEditMarkerDlg* CMarkerItem::editor() const {
    return markerEditorIn(m_windows);
}

void CMarkerItem::Layout(int32_t scrollOrigin, double secondsPerPixel, const CRect& chartRect,
                         const CMarkerCanvas& dc) {
    const CSize metrics = dc.TextMetrics();
    // The width gets one extra character: width 10 with an 8-pixel average character gives an
    // 88-pixel box.
    const int64_t boxW = (int64_t(marker->width) + 1) * metrics.cx;
    const int64_t boxH = int64_t(marker->height) * metrics.cy;
    // A time that gives no pixel (no scale, or beyond the 32-bit axis) lays out nothing.
    const double px = marker->x / secondsPerPixel;
    // Infinity and NaN, from a zero scale or a huge time, are rejected by isfinite. The one-pixel
    // margins admit just the values whose truncation still fits in 32 bits.
    if (!std::isfinite(px) || px <= double(INT32_MIN) - 1.0 || px >= double(INT32_MAX) + 1.0) {
        box.SetRectEmpty();
        return;
    }
    const int64_t pixel = int64_t(std::trunc(px));
    const int64_t chartWidth = int64_t(chartRect.right) - chartRect.left;
    // The box hangs left of the marker pixel, so it counts as visible from scrollOrigin up to boxW
    // past the right edge. With origin 1000, width 500 and boxW 88, pixels 1000 to 1587 lay out,
    // and pixel 1200 gives left 112 and right 200.
    if (scrollOrigin <= pixel && pixel < int64_t(scrollOrigin) + chartWidth + boxW) {
        // With chartRect top 0 and bottom 400 this gives -390, which is 10 units below the top
        // edge in chart coordinates, where y grows negative upwards.
        const int64_t top = int64_t(chartRect.top) - chartRect.bottom + 10;
        box = CRect(clamped(pixel - boxW - scrollOrigin), clamped(top), clamped(pixel - scrollOrigin),
                    clamped(top + boxH));
    } else {
        box.SetRectEmpty();
    }
}

void CMarkerItem::Draw(CMarkerCanvas& dc) const {
    // SetRectEmpty leaves all four edges zero, which is what IsRectNull tests.
    if (box.IsRectNull()) return;
    marker->Draw(dc, box.left, box.top);
    if (selected && !dc.IsPrinting()) dc.Invert(box);
}

bool CMarkerItem::Select(bool on) {
    const bool was = selected;
    // This runs before the flag changes: if this item was selected and the dialog edits its
    // marker, the typed fields reach the marker as the selection leaves it.
    if (CEditMarkerDlg* dlg = editor(); was && dlg && dlg->m_marker == marker) marker->ApplyEditor();
    selected = on;
    if (on) {
        marker->Activate();
        // Only an editor that is already open follows the selection; selecting never opens one.
        if (editor()) marker->Edit(view);
    }
    return was;
}

void CMarkerItem::Edit() {
    marker->Edit(view);
}

// ---------------------------------------------------------------------------
// CMarkerItemMap

CMarkerItem* CMarkerItemMap::Lookup(const CMarker* marker) const {
    const auto it = m_index.find(marker);
    return it == m_index.end() ? nullptr : m_items[it->second];
}

void CMarkerItemMap::SetAt(CMarkerItem* item) {
    // A replacement keeps the marker's place in the order. The old item is deleted unless it is
    // the very item passed in.
    if (const auto it = m_index.find(item->marker); it != m_index.end()) {
        CMarkerItem* old = m_items[it->second];
        m_items[it->second] = item;
        if (old != item) delete old;
        return;
    }
    m_items.push_back(item);
    m_index.emplace(item->marker, m_items.size() - 1);
}

bool CMarkerItemMap::RemoveKey(const CMarker* marker) {
    const auto it = m_index.find(marker);
    if (it == m_index.end()) return false;
    const size_t at = it->second;
    CMarkerItem* item = m_items[at];
    m_index.erase(it);
    // Erasing shifts the later items left, so index entries above at drop by one: removing
    // position 1 of 3 makes the item at 2 sit at 1.
    m_items.erase(m_items.begin() + std::ptrdiff_t(at));
    for (auto& entry : m_index)
        if (entry.second > at) --entry.second;
    delete item;
    return true;
}

void CMarkerItemMap::DeleteAll() {
    // Emptied first: an item's destructor may close the editor, which must find no half-deleted map.
    std::vector<CMarkerItem*> items;
    items.swap(m_items);
    m_index.clear();
    for (CMarkerItem* item : items)
        delete item;
}

void CMarkerItemMap::DrawAll(CMarkerCanvas& dc) const {
    for (const CMarkerItem* item : m_items)
        item->Draw(dc);
}

void CMarkerItemMap::LayoutAll(int32_t scrollOrigin, double secondsPerPixel, const CRect& chartRect,
                               const CMarkerCanvas& dc) {
    for (CMarkerItem* item : m_items)
        item->Layout(scrollOrigin, secondsPerPixel, chartRect, dc);
}

CMarkerItem* CMarkerItemMap::HitTest(CPoint point) const {
    // Where boxes overlap, the earliest-inserted item wins.
    for (CMarkerItem* item : m_items)
        if (item->box.PtInRect(point)) return item;
    return nullptr;
}

bool CMarkerItemMap::SelectAt(CPoint point) {
    CMarkerItem* hit = HitTest(point);
    if (!hit) return false;
    // Every item is deselected first, so a previously selected item applies the editor's fields
    // before the hit item takes the editor.
    for (CMarkerItem* item : m_items)
        item->Select(false);
    hit->Select(true);
    return true;
}

CMarkerItem* CMarkerItemMap::GetSelected() const {
    for (CMarkerItem* item : m_items)
        if (item->selected) return item;
    return nullptr;
}

void CMarkerItemMap::EditSelected(IMarkerView*) {
    // The item edits for the view it was made with.
    if (CMarkerItem* item = GetSelected()) item->Edit();
}
