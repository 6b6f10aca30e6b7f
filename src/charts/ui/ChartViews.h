#pragma once
// The chart documents in the program: each chart template gets its windows, and the Doppler
// views' parameter dialog its Qt form.

// Call once at start-up.
void registerChartViews();
