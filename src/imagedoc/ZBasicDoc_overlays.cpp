// The overlays (dimension lists, ROI, target and origin) and access to the dimensions.

#include <cstdio>
#include <cstdlib>

#include "imagedoc/DimMath.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/StringTable.h"

namespace {

constexpr unsigned IDS_ROI_TEXT = 11102;

using dimmath::wrapAdd;

} // namespace

// Each dimension list, the ROI corners, the target and the origin all move by the same (dx, dy),
// each coordinate through wrapAdd rather than a plain add; the address returned is that of the
// moved origin, so a caller can read the new origin at once.
CPoint* ZBasicDoc::OffsetOverlays(int32_t dx, int32_t dy) {
    for (CDimList& list : m_dimLists)
        list.OffsetAll(CSize(dx, dy));
    m_roi = CRect(wrapAdd(m_roi.left, dx), wrapAdd(m_roi.top, dy), wrapAdd(m_roi.right, dx),
                  wrapAdd(m_roi.bottom, dy));
    m_target = CPoint(wrapAdd(m_target.x, dx), wrapAdd(m_target.y, dy));
    m_origin = CPoint(wrapAdd(m_origin.x, dx), wrapAdd(m_origin.y, dy));
    return &m_origin;
}

void ZBasicDoc::SetCurrentListIndex(int32_t i) {
    // An index outside 0..kListCount-1 is ignored, and the current list stays as it was.
    if (i >= 0 && i < kListCount) m_currentList = i;
}

int32_t ZBasicDoc::AddDimensionPoint(int32_t index, const CPoint* pt) {
    CDimList& list = CurrentList();
    // A null point or an index outside the current list adds nothing and gives -1.
    if (pt == nullptr || index < 0 || index >= list.GetCount()) return -1;
    CDim* dim = list.GetAt(index);
    CPoint p = *pt;
    if (m_currentList == 7 && dim->pointCount() > 0) {
        // A movement-correction region needs room to search in.
        CPoint first;
        dim->GetPoint(0, &first);
        // Example: with the first corner at x=100, a new x of 130 is only 30 away, so it becomes
        // 164; a new x of 50 becomes 36; a new x of 200 stays as it is.
        auto apart = [](int32_t v, int32_t v0) {
            if (std::llabs(int64_t(v) - v0) >= 64) return v;
            return v >= v0 ? wrapAdd(v0, 64) : wrapAdd(v0, -64);
        };
        p = CPoint(apart(p.x, first.x), apart(p.y, first.y));
    }
    SetModifiedFlag();
    return dim->AddPoint(p);
}

int32_t ZBasicDoc::AddDimension(CPoint start, int32_t type) {
    SetModifiedFlag();
    return CurrentList().AddNew(start, type);
}

int32_t ZBasicDoc::AddDimensionCopy(const CDim* source) {
    SetModifiedFlag();
    return CurrentList().AddCopy(source);
}

void ZBasicDoc::RemoveDimension(int32_t index) {
    if (index < 0 || index >= CurrentList().GetCount()) return;
    CurrentList().RemoveAt(index);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::RemoveSelectedDimensions() {
    CurrentList().DeleteSelected();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

// Only an index one step past either end is meant here, but any negative index gives the last one
// and any index at or past the count gives the first. Example: with n=5, -1 and -3 give 4, and 5
// gives 0.
int32_t ZBasicDoc::WrapDimensionIndex(int32_t index) const {
    const int32_t n = CurrentList().GetCount();
    if (n == 0) return -1;
    if (index < 0) return n - 1;
    if (index >= n) return 0;
    return index;
}

int32_t ZBasicDoc::HitTestDimension(CPoint pt, int32_t start) {
    return CurrentList().HitTest(pt, start);
}

void ZBasicDoc::DrawDimensionLists(CDimCanvas& dc, int32_t highlight) const {
    for (int32_t i = 0; i < kListCount; ++i)
        if (i != m_currentList) List(i).DrawAll(dc, -1);
    CurrentList().DrawAll(dc, highlight);
}

void ZBasicDoc::SetCurrentListWidth(int32_t width) {
    CurrentList().width = width;
    // A null entry in kDimListWidth means that list's width is not stored, so only the width in
    // memory changes; otherwise only that one setting row is written.
    if (int DimListSettings::*member = kDimListWidth[m_currentList]) {
        DimListSettings values;
        values.*member = int(width);
        saveSettingRows(dimListSettingsTable(), values, {member});
    }
}

void ZBasicDoc::AppendRoiText(std::string* target) const {
    if (target == nullptr) return;
    if (!m_roi.IsRectEmpty()) {
        char text[128];
        // The format from the string table is given four integers in the order left, top, right,
        // bottom, and anything past 127 characters is cut off.
        std::snprintf(text, sizeof text, LoadStringText(IDS_ROI_TEXT).c_str(), m_roi.left, m_roi.top,
                      m_roi.right, m_roi.bottom);
        *target += text;
    }
    *target += "\r\n";
}

void ZBasicDoc::EndNoteLine() {
    // Every noted step ends its line with the ROI it worked in, or just the line end when there is
    // no ROI.
    AppendRoiText(&m_notes);
}
