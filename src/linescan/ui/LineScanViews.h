#pragma once
// The line-scan windows in the program: a stored line scan (".zzl") opens in a
// ZlineScanBaseView, which shows its scan, velocity traces and slope segments and routes
// its commands; ZlineScanView is the live scan's.

// Call once at start-up.
void registerLineScanViews();
// Dialog 8016 (registerLineScanViews does it).
void registerLineScanCbvParamsDialog();
