#pragma once
// The Qt form of dialog 8077 "Trace Properties" (CTracePropertiesDlg); its colour
// comes from the system colour dialog.

// Call once at start-up (registerChartViews does).
void registerTracePropertiesDialog();
