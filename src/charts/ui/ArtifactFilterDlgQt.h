#pragma once
// The Qt forms of the chart calculations' dialogs: the modeless "Artifact
// Filter" (CArtifactFilterDlg), "Apply Smoothing" (CSmoothingDlg) and "FIR
// Filter" (CFirFilterDlgData).

class CArtifactFilterDlg;
class ModelessWindows;
class QWidget;

// Makes and shows the modeless dialog over parent, the Artifact Filter dialog of windows
// until it closes; it deletes itself when closed.
CArtifactFilterDlg* openArtifactFilterDlg(ModelessWindows& windows, QWidget* parent);

// Call once at start-up (registerChartViews does).
void registerChartCalculationDialogs();
