// The chart view's editing commands: each runs its logic unit on the view's logic.

#include "charts/TraceEditCommands.h"
#include "charts/ui/ZchartView.h"
#include "platform/framework/CmdTarget.h"

// Delete runs deleteSelection directly rather than going through CutOrDelete.
void ZchartView::OnEditCopy() {
    copyActiveTrace(m_logic);
}

void ZchartView::OnEditCut() {
    // Cut: the two numbers are the messages CutOrDelete asks, the first for a selection and the
    // second for the whole trace.
    CutOrDelete(true, 11018, 11019);
}

void ZchartView::OnEditDelete() {
    deleteSelection(m_logic);
}

void ZchartView::OnEditPaste() {
    pasteTrace(m_logic);
}

void ZchartView::OnTraceProperties() {
    editTraceProperties(m_logic);
}

void ZchartView::CutOrDelete(bool cut, unsigned selectionMessage, unsigned wholeTraceMessage) {
    cutOrDelete(m_logic, {cut, selectionMessage, wholeTraceMessage});
}

void ZchartView::OnUpdateEditCopy(CCmdUI* cmd) {
    cmd->Enable(canCopy(m_logic));
}

// Cut is enabled by canEditTrace, while Copy uses canCopy.
void ZchartView::OnUpdateEditCut(CCmdUI* cmd) {
    cmd->Enable(canEditTrace(m_logic));
}

void ZchartView::OnUpdateEditPaste(CCmdUI* cmd) {
    cmd->Enable(canPaste(m_logic));
}

void ZchartView::OnUpdateTraceProperties(CCmdUI* cmd) {
    // This handler only ever enables the command; when enablesTraceProperties is false it leaves
    // the command's state as it was.
    if (enablesTraceProperties(m_logic)) cmd->Enable(true);
}
