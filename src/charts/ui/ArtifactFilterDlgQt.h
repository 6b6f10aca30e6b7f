#pragma once
// The Qt forms of the chart calculations' dialogs: the modeless "Artifact
// Filter" (CArtifactFilterDlg), "Apply Smoothing" (CSmoothingDlg) and "FIR
// Filter" (CFirFilterDlgData).

class CArtifactFilterDlg;
class QWidget;

// Makes and shows the modeless dialog over parent; it deletes itself when
// closed. The caller keeps it in theArtifactFilterDlg.
CArtifactFilterDlg* openArtifactFilterDlg(QWidget* parent);

// Call once at start-up (registerChartViews does).
void registerChartCalculationDialogs();
