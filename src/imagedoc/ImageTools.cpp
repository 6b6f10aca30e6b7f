/*
 * Turns mouse events and tool commands of an image view into edits of the document's dimension
 * lists and ROI, and returns a ToolEffects that tells the view what to redraw, scroll, refresh or
 * show. Several fields carry state from call to call: lastPoint is the latest event's image point
 * and rubberBand the client rectangle being dragged. currentDim is the selected item,
 * dimInProgress the item being drawn, and m_drawn with m_drawnList the item a drawing started and
 * its list. A line, circle or rectangle starts at OnLButtonDown and stretches the rubber band in
 * OnMouseMove; a second click, or a release more than kClickSlop pixels away, adds its last point,
 * and endDrawing then drops it if it has no size. Dimensions travel through the clipboard as
 * archived CDim records, which are checked on paste before they reach the list.
 */
#include "imagedoc/ImageTools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/InputDlg.h"

namespace {

// Index of the movement-correction list; points put into it snap down to multiples of 8.
constexpr int32_t kAmcList = 7;
// Index of the dust-mask list: the highest list index endDrawing handles, and the one OnSwitchList
// steps over.
constexpr int32_t kDustMaskList = 8;
// 2^24, or 16777216: a pasted point further than this from 0 on either axis is refused.
constexpr int32_t kMaxCoordinate = 1 << 24;
// Pasted widths above 399 are refused, the same upper bound that SetLineWidth keeps.
constexpr int32_t kMaxPastedWidth = 399;
constexpr unsigned kStrInternalFailure = 11028;
constexpr unsigned kStrRotationPrompt = 11001;
constexpr unsigned kStrLineWidthPrompt = 11049;
// A button that moves no further than this (client pixels, either way) between down and
// up clicks; further, it drags.
constexpr int32_t kClickSlop = 3;

// Every point of the item on one spot: a line of length 0, a circle of radius 0.
bool hasNoSize(const CDim& dim) {
    // An item with no points also counts as having no size, since the loop never runs.
    for (const CPoint& p : dim.points)
        if (p != dim.points.front()) return false;
    return true;
}

void repaint(ToolEffects& fx) {
    fx.repaint = true;
    fx.erase = true;
}

// After an edit of the current item, whether or not it changed.
ToolEffects refreshed() {
    ToolEffects fx;
    fx.setupLinescan = true;
    fx.updateProfile = true;
    repaint(fx);
    return fx;
}

} // namespace

// Merges two effects: the flags are ORed, the scroll offsets add up, a non-zero cursor in o
// replaces this one's, and o's hints follow this one's in order.
ToolEffects& ToolEffects::operator|=(const ToolEffects& o) {
    repaint |= o.repaint;
    erase |= o.erase;
    rubberBand |= o.rubberBand;
    scroll = {scroll.cx + o.scroll.cx, scroll.cy + o.scroll.cy};
    setupLinescan |= o.setupLinescan;
    updateProfile |= o.updateProfile;
    updateHistogram |= o.updateHistogram;
    dimensionStatus |= o.dimensionStatus;
    contextMenu |= o.contextMenu;
    if (o.cursor != 0) cursor = o.cursor;
    hints.insert(hints.end(), o.hints.begin(), o.hints.end());
    return *this;
}

// ---- clipboard record

std::vector<uint8_t> dimClipboardBytes(const CDim& dim) {
    CMemStream s;
    {
        // The archive is closed inside the block so the record is complete in the stream before
        // its bytes are taken.
        CArchive ar(s, CArchive::store);
        ar.WriteObject(&dim);
        ar.Close();
    }
    return s.takeBytes();
}

std::unique_ptr<CDim> dimFromClipboardBytes(const std::vector<uint8_t>& bytes) {
    // Another program may have put anything under the format's name.
    if (bytes.size() > kMaxDimClipboardBytes)
        throw CArchiveException(CArchiveException::generic, "clipboard data too large for a dimension");
    // Bytes after the record are the padding of the memory block, not a second object.
    CMemStream s(bytes);
    CArchive ar(s, CArchive::load);
    // A null result is passed on, and OnEditPaste then adds nothing.
    std::unique_ptr<CDim> dim(static_cast<CDim*>(ar.ReadObject(RUNTIME_CLASS(CDim))));
    if (dim == nullptr) return dim;
    // A width or point no image could hold would overflow the envelope and the moves.
    if (dim->width < 0 || dim->width > kMaxPastedWidth)
        throw CArchiveException(CArchiveException::generic, "pasted dimension width out of range");
    for (const CPoint& p : dim->points)
        if (std::abs(int64_t(p.x)) > kMaxCoordinate || std::abs(int64_t(p.y)) > kMaxCoordinate)
            throw CArchiveException(CArchiveException::generic, "pasted dimension point out of range");
    return dim;
}

// ---- helpers

CPoint ImageTools::toImage(CPoint client) const {
    // ClientToImage converts the point in place; the by-value parameter doubles as the result.
    m_map.ClientToImage(&client);
    return client;
}

CDim* ImageTools::currentDimension() {
    CDimList& list = m_doc.CurrentList();
    // Any index outside the list, -1 included, gives null instead of a list access.
    return currentDim >= 0 && currentDim < list.GetCount() ? list.GetAt(currentDim) : nullptr;
}

void ImageTools::startDimension(int32_t type, int32_t kind, ToolEffects& fx) {
    // AddDimension gives the new item's index, or a negative value when it adds nothing; the
    // negative value is stored too, so the state then reads as no item.
    const int32_t i = m_doc.AddDimension(lastPoint, type);
    currentDim = dimInProgress = i;
    // Records which item, in which list, this drawing started, so endDrawing finds it even after
    // the current list has changed.
    m_drawn = i;
    m_drawnList = m_doc.GetCurrentListIndex();
    if (i < 0) return;
    rubberBandKind = kind;
    fx.rubberBand = true;
}

void ImageTools::endDrawing(int32_t index, ToolEffects& fx) {
    // m_drawn is cleared first, so endDrawing acts at most once per drawing; a second call with
    // the same index returns early.
    const int32_t i = m_drawn;
    m_drawn = -1;
    // Only the item this drawing started is considered, and only in lists 0 to kDustMaskList.
    if (index < 0 || index != i || m_drawnList < 0 || m_drawnList > kDustMaskList) return;
    CDimList& list = m_doc.List(m_drawnList);
    // An item that reached past one spot is kept. Only a zero-size item is removed, such as a line
    // whose two clicks fell on the same image point.
    if (i >= list.GetCount() || !hasNoSize(*list.GetAt(i))) return;
    list.RemoveAt(i);
    if (m_drawnList == m_doc.GetCurrentListIndex()) {
        // Removal shifts later items down by one: a stored index equal to i becomes -1 and one
        // above i drops by one, so with i 2 a currentDim of 5 becomes 4. This is done only when
        // the edited list is the current one, because these indices refer to the current list.
        for (int32_t* k : {&currentDim, &dimInProgress, &measuringLine, &secondMeasuringLine}) {
            if (*k == i)
                *k = -1;
            else if (*k > i)
                --*k;
        }
    }
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(0);
    repaint(fx);
    fx.setupLinescan = true;
    fx.updateProfile = true;
    fx.dimensionStatus = true;
}

void ImageTools::addPointInProgress(ToolEffects& fx) {
    const int32_t i = dimInProgress;
    m_doc.AddDimensionPoint(i, &lastPoint);
    // The hint carries the item's index ORed into kHintDimension.
    fx |= OnUpdate(kHintDimension | i);
}

void ImageTools::moveRoi(const CRect& step) {
    CRect roi = m_doc.GetRoi();
    // Only the step's signed width and height are used. The step runs from the previous pointer
    // position to the current one, so a step from (10,10) to (14,7) moves the ROI by (4,-3).
    roi.OffsetRect(step.Width(), step.Height());
    m_doc.SetRoi(roi);
    m_doc.SetModifiedFlag();
}

ToolEffects ImageTools::OnUpdate(int32_t hint) {
    ToolEffects fx;
    fx.hints.push_back(hint);
    repaint(fx);
    // Repairs the indices after the list may have shrunk: a currentDim past the end becomes -1,
    // and an item in progress that is no longer the current one is dropped.
    if (currentDim >= m_doc.CurrentList().GetCount()) currentDim = -1;
    if (dimInProgress != currentDim) dimInProgress = -1;
    fx.setupLinescan = true;
    fx.updateProfile = true;
    return fx;
}

// ---- mouse

ToolEffects ImageTools::OnLButtonDown(unsigned flags, CPoint client) {
    ToolEffects fx;
    lastPoint = toImage(client);
    // The movement-correction regions lie on an 8-pixel raster.
    if (m_doc.GetCurrentListIndex() == kAmcList) lastPoint = {lastPoint.x / 8 * 8, lastPoint.y / 8 * 8};
    // The snapped point goes back into client coordinates, so the rubber band starts on the
    // snapped point, not on the raw click.
    CPoint c = lastPoint;
    m_map.ImageToClient(&c);
    rubberBand = CRect(c.x, c.y, c.x, c.y);

    // m_pressStarted is set only when this press starts a line, circle or rectangle; m_pressAt
    // keeps the client point so the release can tell a click from a drag.
    m_pressStarted = false;
    m_pressAt = client;
    CDimList& list = m_doc.CurrentList();
    switch (activeTool()) {
    case MouseTool::select: {
        if (flags & MK_SHIFT) {
            // Shift toggles the selection under the point and leaves the current item and the tool
            // as they are.
            list.ToggleSelectionAt(lastPoint);
            repaint(fx);
            return fx;
        }
        // A hit starts dragging that item, or rotating it with Ctrl held (see OnMouseMove). A miss
        // inside the ROI starts moving the ROI, and any miss clears the current item.
        const int32_t hit = list.HitTest(lastPoint, currentDim);
        if (hit >= 0) {
            capture = true;
            rubberBandKind = 1;
            activeTool() = MouseTool::dragDimension;
            if (hit != currentDim) {
                currentDim = hit;
                fx.setupLinescan = true;
            }
        } else {
            if (m_doc.GetRoi().PtInRect(lastPoint)) {
                activeTool() = MouseTool::moveRoi;
                capture = true;
                rubberBandKind = 2;
            } else {
                repaint(fx);
            }
            currentDim = -1;
        }
        // The dragged item is the current one, so OnMouseMove moves dimInProgress.
        dimInProgress = currentDim;
        break;
    }
    case MouseTool::dragDimension:
    case MouseTool::moveRoi:
        // A press that finds a drag or an ROI move still active only returns to select.
        activeTool() = MouseTool::select;
        break;
    case MouseTool::pan:
        capture = true;
        break;
    case MouseTool::roi:
        capture = true;
        rubberBandKind = 2;
        fx.rubberBand = true;
        break;
    case MouseTool::origin:
        m_doc.SetOrigin(lastPoint);
        fx |= OnUpdate(kHintOrigin);
        break;
    case MouseTool::counting: {
        const int32_t i = m_doc.AddDimension(lastPoint, CDimList::countingPoint);
        if (i >= 0) fx |= OnUpdate(kHintDimension | i);
        break;
    }
    case MouseTool::lines:
    case MouseTool::circles:
    case MouseTool::rectangles:
        if (dimInProgress < 0) {
            const int32_t type = activeTool() == MouseTool::lines     ? CDimList::line
                                 : activeTool() == MouseTool::circles ? CDimList::circle
                                                                      : CDimList::rectangle;
            startDimension(type, activeTool() == MouseTool::rectangles ? 2 : 9, fx);
            // Only an item that really started arms the drag-to-draw path in OnLButtonUp.
            m_pressStarted = dimInProgress >= 0;
        } else {
            // The second click ends a line, a circle or a rectangle.
            const int32_t i = dimInProgress;
            addPointInProgress(fx);
            dimInProgress = -1;
            rubberBandKind = 0;
            endDrawing(i, fx);
        }
        break;
    case MouseTool::polylines:
    case MouseTool::polygons:
        if (dimInProgress < 0)
            startDimension(activeTool() == MouseTool::polylines ? CDimList::line : CDimList::polygon, 9, fx);
        else
            addPointInProgress(fx);
        break;
    case MouseTool::freehandLines:
    case MouseTool::freehandAreas:
        startDimension(activeTool() == MouseTool::freehandLines ? CDimList::freehandLine : CDimList::polygon,
                       9, fx);
        // A freehand item starts on every press; capture keeps the item taking points while the
        // button is held.
        if (dimInProgress >= 0) capture = true;
        break;
    case MouseTool::crosshair:
        m_doc.SetTarget(lastPoint);
        m_doc.SetShowTarget(true);
        repaint(fx);
        break;
    case MouseTool::trace:
        m_doc.TraceCapillary(lastPoint.x, lastPoint.y);
        break;
    default:
        activeTool() = MouseTool::select;
        break;
    }
    return fx;
}

ToolEffects ImageTools::OnMouseMove(unsigned flags, CPoint client) {
    ToolEffects fx;
    // Shift wins over Ctrl, and Ctrl wins over the tool. Tools ordered before pan leave the cursor
    // at 0, which operator|= treats as no change.
    if (flags & MK_SHIFT)
        fx.cursor = 4011;
    else if (flags & MK_CONTROL)
        fx.cursor = 3813;
    else if (activeTool() >= MouseTool::pan)
        fx.cursor = 3796 + int32_t(activeTool());
    lastPoint = toImage(client);
    fx.dimensionStatus = true;

    if (activeTool() == MouseTool::pan) {
        if (capture) {
            // While panning, the band's bottom-right holds the last pointer position, so d is the
            // movement since then: from (100,100) to (104,98) it scrolls by (4,-2).
            const CSize d = client - rubberBand.BottomRight();
            rubberBand.right += d.cx;
            rubberBand.bottom += d.cy;
            if (d.cx != 0 || d.cy != 0) {
                m_map.ScrollImage(d.cx, d.cy);
                fx.scroll = d;
            }
        }
        return fx;
    }

    // The previous band is kept for the circular ROI, whose corner does not follow the pointer.
    const CRect old = rubberBand;
    rubberBand.right = client.x;
    rubberBand.bottom = client.y;
    // Kind 0 means no drag or drawing is under way, so nothing below reacts to the move.
    if (rubberBandKind == 0) return fx;

    CDimList& list = m_doc.CurrentList();
    switch (activeTool()) {
    case MouseTool::dragDimension:
        if (dimInProgress >= 0 && dimInProgress < list.GetCount()) {
            // Ctrl turns the drag of an item into a rotation toward the pointer.
            if (flags & MK_CONTROL)
                list.RotateToPoint(dimInProgress, lastPoint);
            else
                list.MoveWithSelection(dimInProgress, lastPoint);
            fx.repaint = true;
            m_doc.SetModifiedFlag();
            fx.updateProfile = true;
        }
        break;
    case MouseTool::roi:
        if (m_doc.IsRoiCircular()) {
            // A square centred on the button-down point follows the pointer's height.
            rubberBand = old;
            // With the band's bottom at 200 and the pointer at 210, d is 10 and the square grows
            // 10 pixels on every side; moving up shrinks it.
            const int32_t d = client.y - old.bottom;
            rubberBand.InflateRect(d, d);
        }
        fx.rubberBand = true;
        break;
    case MouseTool::moveRoi: {
        // The band runs from the last applied pointer position to the current one. Its top-left is
        // then reset to the pointer, so the next step starts there and no displacement counts
        // twice.
        CRect step = rubberBand;
        m_map.ClientRectToImage(&step);
        moveRoi(step);
        rubberBand.left = client.x;
        rubberBand.top = client.y;
        fx.repaint = true;
        break;
    }
    case MouseTool::freehandLines:
    case MouseTool::freehandAreas:
        // Each move adds the pointer's image point to the freehand item while it is being drawn.
        if (dimInProgress >= 0) m_doc.AddDimensionPoint(dimInProgress, &lastPoint);
        rubberBand.left = client.x;
        rubberBand.top = client.y;
        fx.rubberBand = true;
        break;
    case MouseTool::lines:
    case MouseTool::polylines:
    case MouseTool::circles:
    case MouseTool::polygons:
    case MouseTool::rectangles:
        fx.rubberBand = true;
        break;
    default:
        break;
    }
    return fx;
}

ToolEffects ImageTools::OnLButtonUp(unsigned, CPoint client) {
    ToolEffects fx;
    const bool pressStarted = m_pressStarted;
    m_pressStarted = false;
    CRect r = rubberBand;
    // The ROI move's band stays unnormalised, because its signed width and height are the
    // remaining displacement.
    if (activeTool() != MouseTool::moveRoi) r.NormalizeRect();
    m_map.ClientRectToImage(&r);
    switch (activeTool()) {
    case MouseTool::dragDimension:
        dimInProgress = -1;
        activeTool() = MouseTool::select;
        m_doc.UpdateAllViews(0);
        break;
    case MouseTool::pan:
    case MouseTool::origin:
    case MouseTool::crosshair:
        repaint(fx);
        break;
    case MouseTool::roi:
        // The ROI is the normalised band, so a drag up and to the left gives the same ROI as one
        // down and to the right.
        m_doc.SetRoi(r);
        m_doc.SetModifiedFlag();
        activeTool() = MouseTool::select;
        repaint(fx);
        break;
    case MouseTool::moveRoi: {
        // Whatever displacement the moves have not applied yet.
        moveRoi(r);
        activeTool() = MouseTool::select;
        repaint(fx);
        fx.updateHistogram = true;
        break;
    }
    case MouseTool::lines:
    case MouseTool::circles:
    case MouseTool::rectangles:
        // A drag draws the item from where the button went down to where it comes up,
        // as the rubber band showed it; a click leaves it for the second click.
        if (pressStarted && dimInProgress >= 0 &&
            (std::abs(client.x - m_pressAt.x) > kClickSlop ||
             std::abs(client.y - m_pressAt.y) > kClickSlop)) {
            const int32_t i = dimInProgress;
            lastPoint = toImage(client);
            // Snapped as on the press, so both ends of a movement-correction region lie on the
            // raster.
            if (m_doc.GetCurrentListIndex() == kAmcList)
                lastPoint = {lastPoint.x / 8 * 8, lastPoint.y / 8 * 8};
            addPointInProgress(fx);
            dimInProgress = -1;
            rubberBandKind = 0;
            endDrawing(i, fx);
            break;
        }
        // After a click dimInProgress stays set, so the next press takes the second-click branch
        // in OnLButtonDown.
        if (dimInProgress >= 0) fx |= OnUpdate(kHintDimension | dimInProgress);
        break;
    case MouseTool::polylines:
    case MouseTool::polygons:
        if (dimInProgress >= 0) fx |= OnUpdate(kHintDimension | dimInProgress);
        break;
    case MouseTool::freehandLines:
    case MouseTool::freehandAreas:
        // Releasing the button ends a freehand dimension.
        if (dimInProgress >= 0) fx |= OnUpdate(kHintDimension | dimInProgress);
        // Also called with -1, which then only clears m_drawn.
        endDrawing(dimInProgress, fx);
        dimInProgress = -1;
        break;
    default:
        break;
    }
    if (capture) {
        // The capture ends with any drag, and the rubber band goes with it.
        capture = false;
        rubberBandKind = 0;
    }
    return fx;
}

ToolEffects ImageTools::OnRButtonDown(unsigned, CPoint client) {
    ToolEffects fx;
    lastPoint = toImage(client);
    const int32_t hit = m_doc.CurrentList().HitTest(lastPoint, currentDim);
    // Only a hit selects and asks for the context menu; a miss changes nothing.
    if (hit >= 0) {
        currentDim = hit;
        fx.setupLinescan = true;
        fx.contextMenu = true;
    }
    return fx;
}

ToolEffects ImageTools::OnKillFocus() {
    ToolEffects fx;
    // Losing focus ends any drawing and drops a zero-size item at once.
    endDrawing(dimInProgress, fx);
    dimInProgress = -1;
    m_pressStarted = false;
    return fx;
}

// ---- tool commands

ToolEffects ImageTools::SelectTool(MouseTool tool) {
    ToolEffects fx;
    endDrawing(dimInProgress, fx);
    // Choosing the active tool again turns it off and returns to select.
    activeTool() = activeTool() == tool ? MouseTool::select : tool;
    currentDim = -1;
    dimInProgress = -1;
    return fx;
}

bool ImageTools::isToolChecked(MouseTool tool) const {
    // The ROI tool stays checked while the ROI is being moved.
    return activeTool() == tool || (tool == MouseTool::roi && activeTool() == MouseTool::moveRoi);
}

ToolEffects ImageTools::FinishDimension() {
    ToolEffects fx;
    CDimList& list = m_doc.CurrentList();
    // Taken before OnUpdate, which resets dimInProgress to -1 when it differs from currentDim.
    const int32_t ended = dimInProgress;
    if (dimInProgress >= 0 && dimInProgress < list.GetCount()) {
        list.GetAt(dimInProgress)->Close();
        fx |= OnUpdate(kHintDimension | dimInProgress);
    }
    endDrawing(ended, fx);
    dimInProgress = -1;
    rubberBandKind = 0;
    list.ClearSelection();
    repaint(fx);
    capture = false;
    return fx;
}

ToolEffects ImageTools::OnCancelTool() {
    ToolEffects fx = FinishDimension();
    activeTool() = MouseTool::select;
    return fx;
}

ToolEffects ImageTools::selectDimension(int32_t index) {
    ToolEffects fx = OnCancelTool();
    const int32_t n = m_doc.CurrentList().GetCount();
    // Indices wrap around: with n 5, index 5 gives 0 and -1 gives 4; an empty list gives -1.
    const int32_t i = n == 0 ? -1 : index < 0 ? n - 1 : index >= n ? 0 : index;
    if (i == -1) {
        currentDim = -1;
    } else if (i != currentDim) {
        currentDim = i;
        fx.setupLinescan = true;
    }
    dimInProgress = currentDim;
    m_doc.UpdateAllViews(0);
    fx.dimensionStatus = true;
    return fx;
}

ToolEffects ImageTools::OnNextDimension() {
    return selectDimension(currentDim + 1);
}

ToolEffects ImageTools::OnPreviousDimension() {
    return selectDimension(currentDim - 1);
}

ToolEffects ImageTools::OnSwitchList() {
    ToolEffects fx = FinishDimension();
    currentDim = measuringLine = secondMeasuringLine = -1;
    // Lists 0 to 7 in turn; the dust mask is reached only through its own command.
    int32_t next = m_doc.GetCurrentListIndex() + 1;
    if (next >= kDustMaskList) next = 0;
    m_doc.SetCurrentListIndex(next);
    // Both special lists are hidden each time the user steps through the lists.
    m_doc.List(kAmcList).hidden = true;
    m_doc.List(kDustMaskList).hidden = true;
    m_doc.UpdateAllViews(0);
    fx.dimensionStatus = true;
    return fx;
}

ToolEffects ImageTools::OnEditDustMask() {
    ToolEffects fx = FinishDimension();
    currentDim = measuringLine = secondMeasuringLine = -1;
    // Dust marks are drawn as rectangles.
    activeTool() = MouseTool::rectangles;
    m_doc.EditDustMask();
    m_doc.UpdateAllViews(0);
    fx.dimensionStatus = true;
    return fx;
}

ToolEffects ImageTools::RemoveDustMarks() {
    ToolEffects fx = OnEditDustMask();
    m_doc.RemoveDustMarks();
    fx |= OnCancelTool();
    // Cancels the rectangle tool and steps on through OnSwitchList, which hides the dust mask
    // again.
    fx |= OnSwitchList();
    return fx;
}

ToolEffects ImageTools::OnCircularRoi() {
    ToolEffects fx;
    if (!m_doc.IsRoiCircular()) {
        m_doc.SetRoiCircular(true);
        const CRect roi = m_doc.GetRoi();
        if (!roi.IsRectEmpty()) {
            // A circular ROI is a square on the old centre, with its side the shorter side rounded
            // down to even: a 101 by 60 ROI at (0,0) becomes (20,0)-(80,60).
            const int32_t h = std::min(roi.Width(), roi.Height()) / 2;
            const CPoint c = roi.CenterPoint();
            m_doc.SetRoi(CRect(c.x - h, c.y - h, c.x + h, c.y + h));
        }
    } else {
        m_doc.SetRoiCircular(false);
    }
    repaint(fx);
    return fx;
}

// ---- editing commands

ToolEffects ImageTools::OnEditDelete() {
    const int32_t i = currentDim;
    // All stored indices are cleared first, because removals shift the list under them.
    currentDim = dimInProgress = m_drawn = -1;
    rubberBandKind = 0;
    capture = false;
    CDimList& list = m_doc.CurrentList();
    if (i >= 0 && i < list.GetCount()) {
        list.RemoveAt(i);
        m_doc.SetModifiedFlag();
        m_doc.UpdateAllViews(0);
    }
    // Selected items are deleted as well, after the current one.
    list.DeleteSelected();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(0);
    return {};
}

ToolEffects ImageTools::OnEditCopy() {
    const CDim* dim = currentDimension();
    if (dim == nullptr) return {};
    try {
        // The record is built before SetClipboard runs, so running out of memory leaves the
        // clipboard as it was.
        ui().SetClipboard(kDimClipboardFormat, dimClipboardBytes(*dim));
    } catch (const std::bad_alloc&) {
        LogPrintf("copy: out of memory\n");
        ui().MessageBox(kStrInternalFailure, MB_OK | MB_ICONSTOP);
    }
    return {};
}

ToolEffects ImageTools::OnEditPaste() {
    ToolEffects fx;
    const std::optional<std::vector<uint8_t>> bytes = ui().GetClipboard(kDimClipboardFormat);
    // No data under the format means there is nothing to paste.
    if (!bytes) return fx;
    std::unique_ptr<CDim> dim;
    try {
        dim = dimFromClipboardBytes(*bytes);
    } catch (const CArchiveException& e) {
        LogPrintf("paste: %s\n", e.what());
        ui().MessageBox(std::string("Unexpected file format.\nThe dimension on the clipboard is damaged: ") +
                            e.what() + ".",
                        MB_OK | MB_ICONEXCLAMATION);
        return fx;
    } catch (const std::bad_alloc&) {
        LogPrintf("paste: out of memory\n");
        ui().MessageBox(kStrInternalFailure, MB_OK | MB_ICONSTOP);
        return fx;
    }
    if (dim == nullptr) return fx;
    CDimList& list = m_doc.CurrentList();
    // A negative index means the list took nothing, which is logged as an item without points.
    if (list.AddCopy(dim.get()) < 0) {
        LogPrintf("paste: a dimension without points\n");
        return fx;
    }
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(0);
    return fx;
}

ToolEffects ImageTools::OnRotateDimensions() {
    if (currentDimension() == nullptr) return {};
    CInputDlg dlg;
    dlg.m_prompt = LoadStringText(kStrRotationPrompt);
    dlg.m_value = rotationProposal();
    // atof gives 0 for text that is not a number, so such input rotates by 0 degrees.
    if (dlg.DoModal() == IDOK) return RotateSelectedBy(std::atof(dlg.m_value.c_str()));
    // A cancelled dialog still refreshes the view.
    return refreshed();
}

ToolEffects ImageTools::OnSetLineWidth() {
    if (currentDimension() == nullptr) return {};
    CInputDlg dlg;
    dlg.m_prompt = LoadStringText(kStrLineWidthPrompt);
    dlg.m_value = lineWidthProposal();
    // atoi gives 0 for text that is not a number, and SetLineWidth refuses 0.
    if (dlg.DoModal() == IDOK) return SetLineWidth(std::atoi(dlg.m_value.c_str()));
    return refreshed();
}

std::string ImageTools::rotationProposal() {
    char buf[64];
    RotationSettings last;
    // The proposal is the last angle used, as saved by RotateSelectedBy.
    loadSettings(rotationSettingsTable(), last);
    std::snprintf(buf, sizeof buf, "%.2f", last.angle);
    return buf;
}

ToolEffects ImageTools::RotateSelectedBy(double degrees) {
    if (currentDimension() == nullptr) return {};
    // Degrees times pi/180: 90 degrees becomes about 1.5708 radians.
    m_doc.CurrentList().RotateSelection(currentDim, degrees * 0.017453292519444445);
    // The items moved: a close without saving must ask.
    m_doc.SetModifiedFlag();
    // Saved as the proposal for the next rotation.
    saveSettings(rotationSettingsTable(), RotationSettings{degrees});
    return refreshed();
}

std::string ImageTools::lineWidthProposal() {
    const CDim* dim = currentDimension();
    // No current item gives an empty proposal.
    return dim != nullptr ? std::to_string(dim->width) : std::string();
}

ToolEffects ImageTools::SetLineWidth(int32_t width) {
    CDim* dim = currentDimension();
    // Widths from 1 to 399 are taken; any other value leaves the item as it is but still
    // refreshes.
    if (dim != nullptr && width >= 1 && width < 400) {
        dim->width = width;
        dim->Recalc();
        // The width is also stored as the current list's width.
        m_doc.SetCurrentListWidth(width);
        m_doc.SetModifiedFlag();
    }
    return refreshed();
}
