#pragma once
// The Qt forms of the data format's dialogs (DataFormatDlgs.h) and of the export's
// "Perform Action On..." choices (ChartDataExport.h).

// Call once at start-up (registerChartViews does).
void registerDataFormatDialogs();
