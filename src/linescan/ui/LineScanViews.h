#pragma once
// The line-scan documents in the program: a stored line scan (".zzl") opens in a chart
// window, which shows its scan and velocity traces and routes its commands.

// Call once at start-up.
void registerLineScanViews();
