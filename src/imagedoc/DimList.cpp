/*
 * Keeps an owned, ordered list of dimensions and takes a new stamp on every change to the items;
 * selection, hit testing and the current index never take one. AddNew and AddCopy build an item
 * and pass it through append, which refuses items without a first point and makes the new item
 * current. Loading collects the whole archive before swapping it in, so a failure leaves the items
 * untouched. Moves and turns by index act on item i plus every selected item, and the measurements
 * add up per-item values in list order.
 */
#include "imagedoc/DimList.h"

#include <atomic>
#include <cmath>
#include <new>
#include <utility>

#include "imagedoc/DimMath.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"

IMPLEMENT_SERIAL(CDimList, CObject, 1)

namespace {
// Stamps only ever grow and none is handed out twice, so equal stamps never stand for
// two different lists, whatever was made and deleted in between. Nothing resets it:
// its value means nothing beyond that.
std::atomic<uint64_t> lastStamp{0};
} // namespace

uint64_t CDimList::newStamp() {
    // fetch_add returns the old value, so the first stamp is 1; relaxed order is enough because
    // only uniqueness matters.
    return lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

CDim* CDimList::GetAt(int32_t i) {
    CDim* item = items.at(size_t(i)).get();
    // The stamp is taken after the lookup, so an index that throws leaves the stamp as it was; the
    // caller may edit through the returned pointer, hence the new stamp.
    changed();
    return item;
}

CDimList::~CDimList() {
    while (!items.empty())
        items.pop_back();
}

void CDimList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(items.size()));
        for (const std::unique_ptr<CDim>& item : items)
            ar.WriteObject(item.get());
        return;
    }
    // The list deletes its items, so it takes them: a back reference cannot put one
    // item into two places. What was taken before a failure is dropped again, so no
    // index of the archive is left pointing at a deleted item.
    CObArray read;
    std::vector<std::unique_ptr<CDim>> loaded;
    try {
        // Reads the count and one owned object per record into read; a null record is refused
        // below, so every stored item can be dereferenced.
        read.serializeOwned(ar, RUNTIME_CLASS(CDim));
        for (CObject* obj : read)
            if (obj == nullptr)
                throw CArchiveException(CArchiveException::badClass, "a dimension is missing");
        // Reserving inside the try means the emplace_back calls below cannot reallocate or throw,
        // so no object is left between read and loaded without an owner.
        loaded.reserve(size_t(read.GetSize()));
    } catch (...) {
        for (CObject* obj : read)
            ar.dropOwned(obj);
        throw;
    }
    for (CObject* obj : read)
        loaded.emplace_back(static_cast<CDim*>(obj));
    // Emptied so read no longer holds the pointers that loaded now owns.
    read.RemoveAll();
    // After the swap, the old items are freed when loaded goes out of scope.
    items.swap(loaded);
    current = -1;
    changed();
}

// ---- creating and removing

int32_t CDimList::append(std::unique_ptr<CDim> item) {
    // A dimension in a list always has its first point: without it the item could not grow.
    if (item->points.empty()) return -1;
    try {
        items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    changed();
    // Index of the item just appended, i.e. the last one.
    current = GetCount() - 1;
    return current;
}

int32_t CDimList::AddNew(CPoint start, int32_t type) {
    std::unique_ptr<CDim> item;
    try {
        // Codes without a case (countingPoint, line, loopLine, freehandLine, or anything unknown)
        // all build a CDimLine.
        switch (type) {
        case circle:
            item = std::make_unique<CDimCircle>(start);
            break;
        case polygon:
            item = std::make_unique<CDimPolygon>(start);
            break;
        case rectangle:
            item = std::make_unique<CDimRect>(start);
            break;
        default:
            item = std::make_unique<CDimLine>(start);
            break;
        }
        item->colour = colour;
        item->width = width;
        // Recalc runs after colour and width are set, on the item's one starting point.
        item->Recalc();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return append(std::move(item));
}

void CDimList::SetLabel(int32_t index, const std::string& label) {
    if (index < 0 || index >= GetCount()) return;
    items[size_t(index)]->label = label;
    changed();
}

int32_t CDimList::AddCopy(const CDim* item) {
    if (item == nullptr) return -1;
    std::unique_ptr<CDim> copy;
    try {
        copy.reset(item->Clone());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A Clone that yields null counts as a failure, like running out of memory.
    if (!copy) return -1;
    // Only the colour is replaced; the clone keeps its own width.
    copy->colour = colour;
    return append(std::move(copy));
}

int32_t CDimList::RemoveAt(int32_t i) {
    // An out-of-range index changes nothing and just reports the count.
    if (i < 0 || i >= GetCount()) return GetCount();
    items.erase(items.begin() + i);
    changed();
    // Example with current 3: removing 1 gives 2 (same item), removing 3 gives 2 (the one before),
    // removing 5 keeps 3; with current 0, removing 0 gives -1.
    if (current == i)
        current = i - 1;
    else if (current > i)
        --current; // the same item, one place earlier
    if (current >= GetCount()) current = GetCount() - 1;
    return GetCount();
}

void CDimList::RemoveAll() {
    // Walking from the end means no removal shifts an index that is still to be visited.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        RemoveAt(i);
}

void CDimList::DeleteSelected() {
    // Backward for the same reason as RemoveAll.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (items[size_t(i)]->selected) RemoveAt(i);
}

void CDimList::ClipAll(const CRect& roi, bool circular) {
    if (!items.empty()) changed();
    for (int32_t i = 0; i < GetCount();) {
        // i moves on only when the item is kept, since RemoveAt shifts the next item into slot i.
        if (items[size_t(i)]->ClipToROI(roi, circular))
            ++i;
        else
            RemoveAt(i);
    }
}

// ---- selection and editing

int32_t CDimList::HitTest(CPoint p, int32_t start) {
    const int32_t n = GetCount();
    // Example with n = 3 and start = 1: the loop checks items 2, 0, 1. With n = 0 the loop never
    // runs, so the modulo by n is never reached and -1 is returned.
    const int32_t first = (start < 0 || start >= n) ? 0 : start + 1;
    current = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = (first + k) % n;
        if (items[size_t(i)]->HitFirstPoint(p)) {
            current = i;
            break;
        }
    }
    return current;
}

void CDimList::ToggleSelectionAt(CPoint p) {
    current = -1;
    for (int32_t i = 0; i < GetCount(); ++i) {
        CDim& item = *items[size_t(i)];
        // Only the lowest-indexed item that is hit gets toggled.
        if (item.HitFirstPoint(p)) {
            item.selected = !item.selected;
            current = i;
            return;
        }
    }
}

void CDimList::ClearSelection() {
    for (const std::unique_ptr<CDim>& item : items)
        item->selected = false;
}

template <class F> void CDimList::forItemAndSelection(int32_t i, F f) {
    changed();
    // Each index is visited once, even when item i is also selected; if i is out of range, only
    // the selected items are visited.
    for (int32_t j = 0; j < GetCount(); ++j) {
        CDim& item = *items[size_t(j)];
        if (j == i || item.selected) f(item);
    }
}

namespace {
// Moves the item so that its first point is shifted by (dx, dy).
void shiftItem(CDim& item, int64_t dx, int64_t dy) {
    // An item without points has no first point to shift, so it is left alone.
    if (item.points.empty()) return;
    const CPoint p0 = item.points[0];
    item.MoveTo(CPoint(dimmath::wrapAdd(p0.x, dx), dimmath::wrapAdd(p0.y, dy)));
}
} // namespace

void CDimList::MoveWithSelection(int32_t i, CPoint target) {
    // The const GetAt checks the index without taking a stamp; forItemAndSelection takes it only
    // once there is work to do.
    const CDim& anchor = *std::as_const(*this).GetAt(i);
    if (anchor.points.empty()) return;
    // Worked in 64 bits because the difference of two int32 values can overflow: from
    // -2,000,000,000 to 2,000,000,000 is 4,000,000,000.
    const int64_t dx = int64_t(target.x) - anchor.points[0].x;
    const int64_t dy = int64_t(target.y) - anchor.points[0].y;
    forItemAndSelection(i, [&](CDim& item) { shiftItem(item, dx, dy); });
}

void CDimList::RotateToPoint(int32_t i, CPoint target) {
    const CDim& anchor = *std::as_const(*this).GetAt(i);
    if (anchor.points.empty()) return;
    double cx = 0, cy = 0;
    anchor.GetCentre(&cx, &cy);
    const CPoint p0 = anchor.points[0];
    if (target == p0) return;
    // Angle of p0 about the centre minus that of target. Example with centre (0,0), p0 (10,0) and
    // target (0,10): 0 - π/2 = -π/2.
    const double angle = std::atan2(p0.y - cy, p0.x - cx) - std::atan2(target.y - cy, target.x - cx);
    forItemAndSelection(i, [&](CDim& item) { item.Rotate(angle, cx, cy); });
}

void CDimList::RotateSelection(int32_t i, double angle) {
    double cx = 0, cy = 0;
    // The centre of item i is the pivot for every item that is turned.
    std::as_const(*this).GetAt(i)->GetCentre(&cx, &cy);
    forItemAndSelection(i, [&](CDim& item) { item.Rotate(angle, cx, cy); });
}

void CDimList::OffsetAll(CSize d) {
    if (!items.empty()) changed();
    for (const std::unique_ptr<CDim>& item : items)
        shiftItem(*item, d.cx, d.cy);
}

void CDimList::ScaleAll(int32_t num, int32_t den) {
    // An empty list keeps its stamp.
    if (!items.empty()) changed();
    for (const std::unique_ptr<CDim>& item : items)
        item->Scale(num, den);
}

// ---- measurements

namespace {
template <class F> double sumOver(const std::vector<std::unique_ptr<CDim>>& items, F f) {
    // Yields 0 for an empty list.
    double sum = 0.0;
    for (const std::unique_ptr<CDim>& item : items)
        sum += f(*item);
    return sum;
}
} // namespace

double CDimList::SumLength(double sx, double sy) const {
    return sumOver(items, [&](const CDim& d) { return d.GetLength(sx, sy); });
}

double CDimList::GetLength(int32_t i, double sx, double sy) const {
    return GetAt(i)->GetLength(sx, sy);
}

double CDimList::GetLengthX(int32_t i, double sx) const {
    return GetAt(i)->GetLengthX(sx);
}

double CDimList::GetLengthY(int32_t i, double sy) const {
    return GetAt(i)->GetLengthY(sy);
}

double CDimList::SumLengthInROI(const CRect& roi, bool circular, double sx, double sy) const {
    return sumOver(items, [&](const CDim& d) { return d.GetLengthInROI(roi, circular, sx, sy); });
}

double CDimList::SumLengthToChord() const {
    return sumOver(items, [](const CDim& d) { return d.LengthToChord(); });
}

double CDimList::SumTortuosity(const TortuositySettings& settings, double sx, double sy,
                               int32_t* bends) const {
    // Reset first so the count covers only this call; each item reports its bends into its own n.
    if (bends) *bends = 0;
    double sum = 0.0;
    for (const std::unique_ptr<CDim>& item : items) {
        int32_t n = 0;
        sum += item->Tortuosity(settings, sx, sy, &n);
        if (bends) *bends += n;
    }
    return sum;
}

double CDimList::SumArea(double sx, double sy) const {
    return sumOver(items, [&](const CDim& d) { return d.GetArea(sx, sy); });
}

double CDimList::SumAreaInROI(const CRect& roi, bool circular, double sx, double sy) const {
    return sumOver(items, [&](const CDim& d) { return d.GetAreaInROI(roi, circular, sx, sy); });
}

int32_t CDimList::CountPointsInROI(const CRect& roi, bool circular) const {
    int32_t n = 0;
    for (const std::unique_ptr<CDim>& item : items)
        if (item->pointCount() == 1 && item->IntersectsROI(roi, circular)) ++n;
    return n;
}

int32_t CDimList::CountInROI(const CRect& roi, bool circular) const {
    int32_t n = 0;
    for (const std::unique_ptr<CDim>& item : items)
        if (item->IntersectsROI(roi, circular)) ++n;
    return n;
}

// ---- drawing

void CDimList::DrawAll(CDimCanvas& dc, int32_t highlight) const {
    // Any highlight index that matches no item, such as -1, draws every item plain.
    if (hidden) return;
    for (int32_t i = 0; i < GetCount(); ++i)
        DrawItem(dc, i, i == highlight);
}

void CDimList::DrawItem(CDimCanvas& dc, int32_t i, bool highlight) const {
    // The string stays alive until Draw returns, which keeps the c_str pointer valid.
    const std::string number = std::to_string(i + 1);
    GetAt(i)->Draw(dc, highlight, number.c_str());
}
