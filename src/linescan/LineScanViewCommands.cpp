/*
 * Drives slope-segment editing from mouse events through a three-state machine. In normal mode a
 * press grabs an end of an existing segment. In drawing mode a release places a new segment's
 * first end. In placing mode the rubber line follows the pointer until the next release fixes the
 * second end. SegmentPixelMap converts between client pixels, chart pixels and seconds/value units
 * at each step. After each edit the document re-sorts its segments and is marked modified. The
 * remaining functions run the CBV parameters dialog, Interpolate and Set trace as linescan, each
 * through a modal dialog and then the document.
 */
#include "linescan/LineScanViewCommands.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "linescan/ZlineScanBaseDoc.h"
#include "platform/framework/StringTable.h"
#include "shell/InputDlg.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// The search box is 20 pixels wide and high around the press. It is converted to seconds and
// values before it is handed to FindSegmentEnd.
constexpr int32_t kGrabBox = 10; // pixels either side of a segment end
constexpr unsigned kEnterNewSize = 11065;

} // namespace

// The inverse of valueAt and of LButtonUp's time conversion, truncated toward zero. For example, t
// = 2.5 s at 0.01 s per pixel with scrollOrigin 100 gives x = 150.
CPoint SegmentPixelMap::pixelOf(double t, double v) const {
    return {int32_t(std::trunc(t / secondsPerPixel - scrollOrigin)),
            int32_t(std::trunc(-(v / unitsPerPixel) - offsetPixels))};
}

// ---------------------------------------------------------------------------
// Segment editing

SlopeSegmentEditor::Outcome SlopeSegmentEditor::LButtonDown(ZlineScanBaseDoc& doc, const SegmentPixelMap* map,
                                                            CPoint client) {
    // Reset so that a drawing-mode release uses the pointer as it is, without a stale offset from
    // an earlier drag.
    grabDX = grabDY = 0;
    if (mouseMode == kDrawing) {
        down = client;
        // The segment enters the table when its first end is placed, on release.
        if (doc.segmentCount() >= SlopeSegmentTable::kCapacity) {
            mouseMode = kNormal;
            doc.selectedSegment = -1;
        }
        return {true, false};
    }
    // A press while placing is consumed, and down is not updated; the release that follows fixes
    // the second end.
    if (mouseMode == kPlacing) return {true, false};
    down = client;
    // With no map or no table, the outcome is unhandled and the chart view's own handler takes the
    // press.
    if (map == nullptr || !doc.segments.exists()) return {};
    // Chart-relative x plus the scroll origin, so multiplying by secondsPerPixel gives seconds. y
    // grows downward, so valueAt(y + kGrabBox) is the lower value, which matches FindSegmentEnd's
    // low/high order.
    const int32_t px = map->scrollOrigin - map->chartLeft + client.x;
    const int32_t y = client.y - map->chartBottom;
    const int i = doc.FindSegmentEnd((px - kGrabBox) * map->secondsPerPixel, map->valueAt(y + kGrabBox),
                                     (px + kGrabBox) * map->secondsPerPixel, map->valueAt(y - kGrabBox));
    // FindSegmentEnd swaps the ends when the first end was hit, so x2/y2 is always the grabbed end
    // and anchor is the fixed one.
    if (i >= 0) {
        const SlopeSegment& s = doc.segments.at(i);
        segmentGrabbed = true;
        doc.selectedSegment = i;
        mouseMode = kPlacing;
        end = anchor = map->pixelOf(s.x1, s.y1);
        const CPoint moving = map->pixelOf(s.x2, s.y2);
        // Records how far the press lies from the grabbed end so the drag does not jump. With
        // chartLeft 60, the end at chart x 40 and a press at client x 103, grabDX is -3, and
        // MouseMove gives 103 - 3 - 60 = 40.
        grabDX = map->chartLeft + moving.x - client.x;
        grabDY = moving.y + map->chartBottom - client.y;
        return {true, true};
    }
    // A press on an empty spot clears a selection and is consumed with a redraw; with nothing
    // selected, the chart view handles it.
    if (doc.selectedSegment != -1) {
        doc.selectedSegment = -1;
        segmentGrabbed = false;
        return {true, true};
    }
    return {};
}

bool SlopeSegmentEditor::MouseMove(const SegmentPixelMap* map, CPoint client) {
    if (mouseMode != kPlacing || map == nullptr) return false;
    const CPoint moved(client.x + grabDX - map->chartLeft, client.y + grabDY - map->chartBottom);
    // A move that lands on the same chart pixel asks for no repaint.
    if (moved == end) return false;
    end = moved;
    return true;
}

SlopeSegmentEditor::Outcome SlopeSegmentEditor::LButtonUp(ZlineScanBaseDoc& doc, const SegmentPixelMap* map,
                                                          CPoint client) {
    if (mouseMode == kNormal) return {};
    if (map == nullptr) return {true, false};
    // The release point, shifted by the grab offset, in seconds and value units. In drawing mode
    // the offsets are zero, because the press reset them.
    const double t = (map->scrollOrigin - map->chartLeft + grabDX + client.x) * map->secondsPerPixel;
    const double v = map->valueAt(client.y + grabDY - map->chartBottom);
    if (mouseMode == kDrawing) {
        // BeginSegment first drops any earlier unfinished segment, and it returns -1 when there is
        // no table or no room.
        const int i = doc.segments.BeginSegment(t, v);
        if (i < 0) {
            mouseMode = kNormal;
            doc.selectedSegment = -1;
            return {true, false};
        }
        doc.selectedSegment = i;
        // Both rubber-line ends start at the release point, so rubberShown stays false until the
        // pointer moves.
        anchor = end = CPoint(client.x - map->chartLeft, client.y - map->chartBottom);
        mouseMode = kPlacing;
        return {true, true};
    }
    // Placing the second end.
    const bool moved = !(client == down);
    if (segmentGrabbed) {
        const int i = doc.selectedSegment;
        // An unmoved grab leaves the segment as it was; a moved one changes only the grabbed end,
        // x2/y2.
        if (moved && i >= 0 && i < doc.segmentCount()) {
            doc.segments.at(i).x2 = t;
            doc.segments.at(i).y2 = v;
        }
        mouseMode = kNormal;
        segmentGrabbed = false;
    } else {
        const int i = doc.segments.unfinished();
        if (moved)
            doc.segments.FinishSegment(t, v);
        else if (i >= 0) // a click on the same spot: a segment of no length
            doc.segments.FinishSegment(doc.segments.at(i).x2, doc.segments.at(i).y2);
        // Back to drawing mode, so the next click starts another segment.
        mouseMode = kDrawing;
        doc.selectedSegment = -1;
    }
    // Sorting by centre time after every edit keeps the table ordered for saving and labels.
    doc.SortSegments();
    doc.SetModifiedFlag(true);
    return {true, true};
}

// Removes any half-drawn segment, so no unfinished entry remains.
void SlopeSegmentEditor::Cancel(ZlineScanBaseDoc& doc) {
    mouseMode = kNormal;
    doc.selectedSegment = -1;
    segmentGrabbed = false;
    doc.segments.DropUnfinished();
    doc.SortSegments();
}

void SlopeSegmentEditor::ToggleDimensionLines(ZlineScanBaseDoc& doc) {
    // From placing mode this also returns to normal, and the unfinished segment is dropped just
    // below.
    mouseMode = mouseMode == kNormal ? kDrawing : kNormal;
    doc.selectedSegment = -1;
    segmentGrabbed = false;
    doc.segments.DropUnfinished();
    // Drawing needs the segment table; when it cannot be allocated, the mode stays normal.
    if (mouseMode == kDrawing && !doc.EnsureSegmentTable()) mouseMode = kNormal;
}

void SlopeSegmentEditor::DeleteSelected(ZlineScanBaseDoc& doc) {
    segmentGrabbed = false;
    doc.DeleteSelectedSegment();
}

bool SlopeSegmentEditor::CanDelete(const ZlineScanBaseDoc& doc) const {
    // Deletion is offered only outside the drawing and placing modes.
    return mouseMode == kNormal && doc.selectedSegment != -1;
}

// ---------------------------------------------------------------------------
// CBV calculation parameters

CLineScanCbvParamsDlg::CLineScanCbvParamsDlg(const ZlineScanBaseDoc& doc) : settings(doc.settings) {}

// The ranges are written negated so that a NaN limit or smoothing fails too. The first failing
// field's message is returned.
std::optional<std::string> CLineScanCbvParamsDlg::validate() const {
    if (!(settings.coeflimit >= 0.0 && settings.coeflimit <= 1.0))
        return "Please enter a number between 0 and 1.";
    if (settings.gap < 1 || settings.gap > 600) return "Please enter an integer between 1 and 600.";
    if (!(settings.smoothing >= 0.0 && settings.smoothing <= 1.0))
        return "Please enter a number between 0 and 1.";
    if (settings.correlpeakwindow < 1 || settings.correlpeakwindow > kMaxPeakWindow)
        return "Please enter an integer between 1 and " + std::to_string(kMaxPeakWindow) + ".";
    return std::nullopt;
}

void CLineScanCbvParamsDlg::SetDoHough(bool on) {
    settings.dohough = on;
    if (on) settings.correl2velo = false;
}

void CLineScanCbvParamsDlg::SetCorrel2Velo(bool on) {
    settings.correl2velo = on;
    if (on) settings.dohough = false;
}

// The order matters: the document takes the copy, the CBV rows go to the settings file, and then
// every row is recalculated with the new values. Cancel touches none of these.
bool EditLineScanCbvParameters(ZlineScanBaseDoc& doc) {
    CLineScanCbvParamsDlg dlg(doc);
    if (ui().DoModal(dlg) != IDOK) return false;
    doc.settings = dlg.settings;
    doc.WriteCbvParameterSettings();
    doc.RecalculateAll();
    return true;
}

// ---------------------------------------------------------------------------
// Interpolate, Set trace as linescan

void InterpolateTrace(ZlineScanBaseDoc& doc, ZZTrace* active) {
    CInputDlg dlg;
    dlg.m_prompt = LoadStringText(kEnterNewSize);
    dlg.m_value = "2048";
    if (dlg.DoModal() == IDOK && active != nullptr) {
        // An empty or non-numeric entry gives 0 from atol, which the range check below rejects.
        const long n = std::atol(dlg.m_value.c_str());
        // A size of nothing, or one a row cannot hold, resamples nothing.
        if (n > 0 && n <= 65535) {
            CWaitCursor wait;
            active->interpolate(uint32_t(n));
        }
    }
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
}

bool CanSetTraceAsLinescan(const ZZTrace* active) {
    // Only a 2-D trace can become the scan's source.
    return dynamic_cast<const C2DTrace*>(active) != nullptr;
}

void SetTraceAsLinescanAsked(ZlineScanBaseDoc& doc, ZZTrace* active) {
    auto* trace = dynamic_cast<C2DTrace*>(active);
    // Returns before asking anything when trace editing is off or the active trace is not 2-D.
    if ((doc.flags & ZchartDoc::kNoTraceEditing) != 0 || trace == nullptr) return;
    CInputDlg dlg;
    dlg.m_prompt = "Line width";
    dlg.m_value = "1";
    if (dlg.DoModal() != IDOK) return;
    // The text goes through atoi, so non-numeric text gives a width of 0.
    doc.SetTraceAsLinescan(trace, std::atoi(dlg.m_value.c_str()));
    doc.UpdateAllViews(nullptr);
}
