#pragma once
// The Qt form of dialog 8014 "CBV calculation parameters" (CCbvParametersDlg).

// Call once at start-up (registerChartViews does).
void registerCbvParametersDialog();
