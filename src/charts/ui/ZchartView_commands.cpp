// The chart view's trace and monitor commands. Its display and marker commands are
// the ChartDisplayCommands and ChartMarkerCommands families (src/charts).

#include "charts/ui/ZchartView.h"

void ZchartView::OnNextTrace() {
    m_logic.NextTrace();
    RefreshTraceProfile();
}

void ZchartView::OnRunMonitor() {
    StartMonitor();
}

void ZchartView::OnStopMonitor() {
    StopMonitor();
}
