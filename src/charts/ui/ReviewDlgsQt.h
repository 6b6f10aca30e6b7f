#pragma once
// The Qt forms of the review's dialogs: 8052 "Output to...", 8015 "Doppler Contours" and
// 8083 "Window Size" (charts/ReviewCalculations.h).

// Call once at start-up (registerChartViews does).
void registerReviewDialogs();
