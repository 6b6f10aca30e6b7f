/*
 * Adapts a ZBasicDoc to the ImageToolDocument interface the mouse tools use. Most calls pass
 * straight to the document's own method. The region of interest and the origin are read and
 * written as document members directly. The circular-ROI flag is held as a rectangle marker rather
 * than a bool. The current tool is kept in the user settings reached through the document.
 */
#include "imagedoc/ZBasicDocToolTarget.h"

#include "imagedoc/ZBasicDoc.h"
#include "shell/UserSettings.h"

namespace {

// What the circular-ROI command puts into an all-zero marker; any non-zero value would do.
const CRect kCircularMarker(0, 0, 1, 1);

} // namespace

CDimList& ZBasicDocToolTarget::List(int32_t i) {
    return m_doc.List(i);
}

int32_t ZBasicDocToolTarget::GetCurrentListIndex() const {
    return m_doc.GetCurrentListIndex();
}

void ZBasicDocToolTarget::SetCurrentListIndex(int32_t i) {
    m_doc.SetCurrentListIndex(i);
}

int32_t ZBasicDocToolTarget::AddDimension(CPoint start, int32_t type) {
    return m_doc.AddDimension(start, type);
}

int32_t ZBasicDocToolTarget::AddDimensionPoint(int32_t index, const CPoint* pt) {
    return m_doc.AddDimensionPoint(index, pt);
}

void ZBasicDocToolTarget::SetCurrentListWidth(int32_t width) {
    m_doc.SetCurrentListWidth(width);
}

CRect ZBasicDocToolTarget::GetRoi() const {
    return m_doc.m_roi;
}

void ZBasicDocToolTarget::SetRoi(const CRect& roi) {
    m_doc.m_roi = roi;
}

bool ZBasicDocToolTarget::IsRoiCircular() const {
    // Circular means the marker is anything but the all-zero rectangle, so a non-zero marker
    // loaded from a file counts as circular too.
    return m_doc.m_circularRoi != CRect();
}

void ZBasicDocToolTarget::SetRoiCircular(bool circular) {
    if (circular == IsRoiCircular()) return; // a marker read from a file stays as it is
    m_doc.m_circularRoi = circular ? kCircularMarker : CRect();
}

void ZBasicDocToolTarget::SetOrigin(CPoint origin) {
    m_doc.m_origin = origin;
}

void ZBasicDocToolTarget::SetTarget(CPoint target) {
    // The document's SetTarget takes a pointer, so it is given the address of this copy.
    m_doc.SetTarget(&target);
}

void ZBasicDocToolTarget::SetShowTarget(bool show) {
    m_doc.SetShowTarget(show);
}

void ZBasicDocToolTarget::TraceCapillary(int32_t x, int32_t y) {
    m_doc.TraceCapillary(x, y);
}

void ZBasicDocToolTarget::EditDustMask() {
    m_doc.EditDustMask();
}

void ZBasicDocToolTarget::RemoveDustMarks() {
    m_doc.RemoveDustMarks();
}

void ZBasicDocToolTarget::SetModifiedFlag() {
    m_doc.SetModifiedFlag();
}

void ZBasicDocToolTarget::UpdateAllViews(int32_t hint) {
    m_doc.UpdateAllViews(nullptr, hint);
}

MouseTool& ZBasicDocToolTarget::CurrentTool() {
    // The tool is not stored in the document, so every document reached through the same settings
    // reports the same current tool.
    return userSettingsOf(m_doc).imageTool;
}
