#pragma once
// The chart view's editing commands on its active trace: Copy, Cut, Delete and Paste
// through the clipboard record of TraceClipboard.h, and Trace Properties. Each works
// on the view's logic (active trace, selection, screen traces) and its document, so
// it runs without a screen; the Qt view only routes the commands here.

#include <cstdint>

class ChartViewLogic;
class ZZTrace;

// Copy: the selection of the active trace (or the whole trace) with the markers of
// its range. True only when the clipboard took a trace.
bool copyActiveTrace(ChartViewLogic& logic);

struct CutOrDeleteParams {
    bool cut = false;
    unsigned selectionMessage = 0;  // asked when there is a selection
    unsigned wholeTraceMessage = 0; // asked otherwise
};
// After Yes: with a selection its samples become 0 (the trace keeps its length),
// otherwise the trace leaves the document. A cut changes nothing unless its copy
// reached the clipboard. True when the data changed.
bool cutOrDelete(ChartViewLogic& logic, const CutOrDeleteParams& params);
// Delete: a selected marker goes alone; otherwise, unless the document forbids it,
// the selection is cleared or the trace deleted after asking.
void deleteSelection(ChartViewLogic& logic);
// Paste: the clipboard's trace as a new trace of the document, placed at the
// selection's start (or at 0 s) with its markers; the new trace, or null.
ZZTrace* pasteTrace(ChartViewLogic& logic);
// Trace Properties on the active trace; true when OK changed it.
bool editTraceProperties(ChartViewLogic& logic);

// The update rules: Copy needs an active trace; Cut and Delete also a document
// that allows editing; Paste a document that allows it and a trace on the clipboard;
// Trace Properties is enabled explicitly when there is an active trace and the
// chart is not running (otherwise the default enables it).
bool canCopy(const ChartViewLogic& logic);
bool canEditTrace(const ChartViewLogic& logic);
bool canPaste(const ChartViewLogic& logic);
bool enablesTraceProperties(const ChartViewLogic& logic);
