/*
 * Routes Set trace as linescan to the shared command functions with the view's current active
 * trace, and enables it only when CanSetTraceAsLinescan accepts that trace.
 */
#include "linescan/ui/ScanBandCommands.h"

#include "charts/ChartViewLogic.h"
#include "linescan/LineScanViewCommands.h"
#include "shell/res/commands.h"

BEGIN_MESSAGE_MAP(ScanBandCommands, CCmdTarget)
ON_COMMAND(ID_SET_TRACE_AS_LINESCAN, OnSetTraceAsLinescan)
ON_UPDATE_COMMAND_UI(ID_SET_TRACE_AS_LINESCAN, OnUpdateSetTraceAsLinescan)
END_MESSAGE_MAP()

void ScanBandCommands::OnSetTraceAsLinescan() {
    SetTraceAsLinescanAsked(m_scan, m_logic.activeTrace);
}

void ScanBandCommands::OnUpdateSetTraceAsLinescan(CCmdUI* cmd) {
    cmd->Enable(CanSetTraceAsLinescan(m_logic.activeTrace));
}
