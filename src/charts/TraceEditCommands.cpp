/*
 * Carries out Copy, Cut, Delete, Paste and Trace Properties on the view logic's active trace and
 * its document. Copy builds a record of the selection (or of the whole trace) plus its markers and
 * puts it on the clipboard. Cut and Delete ask first, then either zero the selected samples or
 * remove the trace; a cut goes ahead only after its copy has succeeded. Paste decodes the
 * clipboard record, adds the trace to the document, moves the trace and its markers to the
 * selection's start and merges the markers. Format and memory failures are logged and shown to the
 * user, not passed up.
 */
#include "charts/TraceEditCommands.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "charts/ChartViewLogic.h"
#include "charts/ScreenTrace.h"
#include "charts/TraceClipboard.h"
#include "charts/TracePropertiesDlg.h"
#include "charts/ZchartDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"

namespace {

constexpr unsigned kLowMemory = 11052;
constexpr unsigned kQuestion = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;

// Either flag alone forbids editing; both must be clear.
bool editingAllowed(const ZchartDoc& doc) {
    return (doc.flags & (ZchartDoc::kNoTraceEditing | ZchartDoc::kNoCutPaste)) == 0;
}

// A data vector holding zero samples counts as empty, just as a missing data vector does.
bool hasData(const ZZTrace& t) {
    return t.data != nullptr && t.data->count > 0;
}

// The copy's record, or nothing after telling the user why.
std::optional<std::vector<uint8_t>> activeTraceRecord(ChartViewLogic& logic) {
    ZZTrace* active = logic.activeTrace;
    if (active == nullptr) return std::nullopt;
    std::unique_ptr<ZZTrace> range;
    const ZZTrace* source = active;
    // With a selection, a fresh empty trace of the same kind receives only first..last, and the
    // record is made from that copy. The unique_ptr frees the copy on return. Without a selection,
    // the active trace itself is recorded.
    if (logic.hasSelection()) {
        int32_t first = 0, last = 0;
        if (!logic.GetSelection(active, &first, &last)) return std::nullopt;
        range.reset(active->createEmpty());
        range->copyRangeFrom(*active, first, last);
        source = range.get();
    }
    // The markers of the range, in absolute pixels of the view's time axis.
    double from = 0.0, to = 0.0;
    if (const CScreenTrace* st = logic.screenTraces.Lookup(active)) {
        const bool selected = logic.hasSelection();
        // A selection starting left of the trace's first pixel is cut back to it: selection
        // 40..120 on a trace starting at pixel 60 gives from 60, to 120. With no screen trace,
        // both stay 0, and the empty range takes no markers.
        from = selected ? std::max(logic.selectionStart, st->firstPixel) : st->firstPixel;
        to = selected ? logic.selectionEnd : st->lastPixel;
    }
    if (!hasData(*source)) {
        // Nothing to copy; memory is not short.
        LogPrintf("copy trace: %s holds no samples\n", source->name.c_str());
        ui().MessageBox("The trace " + source->name + " holds no samples: nothing was copied.",
                        MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    // Pixels become seconds here: at 0.01 s per pixel, pixels 60..120 take the markers from 0.6 s
    // up to 1.2 s.
    return traceClipboardBytes(*source, logic.document().content.markers, from * logic.secondsPerPixel,
                               to * logic.secondsPerPixel);
}

// Ring indexes first .. last - 1 in ring order, so a cut clears what its copy took.
void clearRange(ZZTrace& trace, int32_t first, int32_t last) {
    if (trace.data == nullptr) return;
    const auto n = int64_t(trace.data->count);
    // Ends outside the data do nothing. If first equals last, there are zero steps and nothing is
    // cleared.
    if (first < 0 || last < 0 || first >= n || last > n) return;
    int64_t steps = int64_t(last) - first;
    if (steps < 0) {
        // Only a ring wraps: its range runs over the end back to the start.
        if (trace.wrap == 0) return;
        // For example, with 100 samples, first 90 and last 10: steps = -80 + 100 = 20, which
        // clears 90..99 and then 0..9.
        steps += n;
    }
    for (int64_t k = 0; k < steps; ++k)
        trace.clearSample(uint32_t((first + k) % n));
}

} // namespace

bool copyActiveTrace(ChartViewLogic& logic) {
    if (logic.activeTrace == nullptr) return false;
    // The wait cursor covers both building the record and writing the clipboard; a bad_alloc from
    // either ends in the low-memory message.
    CWaitCursor wait;
    try {
        std::optional<std::vector<uint8_t>> record = activeTraceRecord(logic);
        // No record means activeTraceRecord either told the user why or had no selection to take,
        // so nothing more is shown here.
        if (!record) return false;
        ui().SetClipboard(kTraceClipboardFormat, *record);
        return true;
    } catch (const std::bad_alloc&) {
        LogPrintf("copy trace: out of memory\n");
        ui().MessageBox(kLowMemory, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

bool cutOrDelete(ChartViewLogic& logic, const CutOrDeleteParams& params) {
    ZZTrace* active = logic.activeTrace;
    if (active == nullptr) return false;
    const bool selected = logic.hasSelection();
    // The question is loaded by the caller's message id, picked by whether there is a selection,
    // and the trace name is formatted into it.
    const std::string question = FormatString1(
        LoadStringText(selected ? params.selectionMessage : params.wholeTraceMessage), active->name);
    // The default button is the second one (No), so pressing Enter cancels.
    if (ui().MessageBox(question, kQuestion) != IDYES) return false;
    // The data goes only once the clipboard holds it.
    if (params.cut && !copyActiveTrace(logic)) return false;
    ZchartDoc& doc = logic.document();
    {
        CWaitCursor wait;
        if (selected) {
            int32_t first = 0, last = 0;
            if (logic.GetSelection(active, &first, &last)) clearRange(*active, first, last);
            doc.SetModifiedFlag();
        } else {
            // The view's source and result pointers are dropped before the trace is deleted, so
            // neither is left pointing at it.
            if (logic.sourceTrace == active) logic.sourceTrace = nullptr;
            if (logic.resultTrace == active) logic.resultTrace = nullptr;
            doc.DeleteTrace(active, false);
        }
    }
    doc.UpdateAllViews(nullptr);
    return true;
}

void deleteSelection(ChartViewLogic& logic) {
    // A selected marker takes precedence. It is removed and the traces are untouched, even in a
    // document that forbids cut and paste.
    if (CMarkerItem* item = logic.markerItems.GetSelected()) {
        logic.document().DeleteMarker(item->marker, true);
        return;
    }
    if ((logic.document().flags & ZchartDoc::kNoCutPaste) != 0) return;
    // The cut field is false, so nothing goes to the clipboard and the user's Yes alone removes
    // the data.
    cutOrDelete(logic, {false, 11020, 11021});
}

ZZTrace* pasteTrace(ChartViewLogic& logic) {
    const std::optional<std::vector<uint8_t>> bytes = ui().GetClipboard(kTraceClipboardFormat);
    // With no data in the trace format on the clipboard, the command does nothing and shows
    // nothing.
    if (!bytes) return nullptr;
    CWaitCursor wait;
    PastedTrace pasted;
    try {
        // On a throw, pasted keeps nothing from the read, because traceFromClipboardBytes never
        // returns.
        pasted = traceFromClipboardBytes(*bytes);
    } catch (const CArchiveException& e) {
        LogPrintf("paste trace: %s\n", e.what());
        ui().MessageBox(std::string("Unexpected file format.\nThe trace on the clipboard is damaged: ") +
                            e.what() + ".",
                        MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    } catch (const std::bad_alloc&) {
        LogPrintf("paste trace: out of memory\n");
        ui().MessageBox(kLowMemory, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // A record holding a null object is dropped without a message.
    if (!pasted.trace) return nullptr;
    if (!hasData(*pasted.trace)) {
        // Memory is not short here: the record itself holds no samples (copied from an empty
        // trace, or made so by another program).
        LogPrintf("paste trace: the trace on the clipboard holds no samples\n");
        ui().MessageBox("The trace on the clipboard holds no samples: nothing was pasted.",
                        MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    ZchartDoc& doc = logic.document();
    ZZTrace* trace = pasted.trace.get();
    // A failed add has told the user; the trace is still ours and goes.
    if (!doc.AddTrace(trace, false)) return nullptr;
    pasted.trace.release();
    // The selection's ends may be in either order, so the smaller one is its left edge. For
    // example, a selection dragged from pixel 200 to 50 at 0.02 s per pixel places the trace at
    // 1.0 s and shifts its markers by the same 1.0 s.
    const int32_t start = std::min(logic.selectionStart, logic.selectionEnd);
    if (logic.hasSelection() && start >= 0) {
        const double at = start * logic.secondsPerPixel;
        trace->setStartTime(at);
        pasted.markers->ShiftPositions(at);
    } else {
        trace->setStartTime(0.0);
    }
    // Markers are merged only after the shift, so they land in the same time frame as the trace.
    doc.content.markers.Merge(*pasted.markers);
    doc.UpdateAllViews(nullptr);
    return trace;
}

bool editTraceProperties(ChartViewLogic& logic) {
    ZZTrace* trace = logic.activeTrace;
    CScreenTrace* st = logic.activeScreenTrace();
    if (trace == nullptr || st == nullptr) return false;
    CTracePropertiesDlg dlg(*trace, logic.secondsPerPixel, *st);
    if (ui().DoModal(dlg) != IDOK) return false;
    // The form is checked only after OK; a refused form changes nothing, because Apply is never
    // reached.
    if (std::optional<std::string> problem = dlg.validate()) {
        LogPrintf("trace properties: %s\n", problem->c_str());
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    dlg.Apply(*trace, *st);
    logic.document().SetModifiedFlag();
    logic.document().UpdateAllViews(nullptr);
    return true;
}

bool canCopy(const ChartViewLogic& logic) {
    return logic.activeTrace != nullptr;
}

bool canEditTrace(const ChartViewLogic& logic) {
    return logic.activeTrace != nullptr && editingAllowed(logic.document());
}

bool canPaste(const ChartViewLogic& logic) {
    return editingAllowed(logic.document()) && ui().HasClipboard(kTraceClipboardFormat);
}

bool enablesTraceProperties(const ChartViewLogic& logic) {
    // Unlike canEditTrace, this rule ignores the document's flags but requires the chart not to be
    // running.
    return logic.activeTrace != nullptr && !logic.running();
}
