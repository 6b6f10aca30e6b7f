#pragma once
// What the chart view's commands do to its logic: hiding the active trace, the spectrum's
// intensity steps and palette, matching the value scales of all traces, and the enable
// rules the command tables share. The view's command families (ChartDisplayCommands,
// ChartCalculationCommands) call them and have the view repaint through its host.

#include <optional>

class ChartViewLogic;

// ---- enable rules
// An active trace.
bool hasActiveTrace(const ChartViewLogic& logic);
// An active trace that is a spectrum (two-dimensional).
bool activeIsSpectrum(const ChartViewLogic& logic);
// An active trace that is a line (not two-dimensional).
bool activeIsLine(const ChartViewLogic& logic);

// ---- Hide Trace
// Whether the active trace is hidden; nothing without an active screen trace.
std::optional<bool> activeTraceHidden(const ChartViewLogic& logic);
// Toggles the active trace's hidden flag. The flag lives in the trace, so every view of
// the document is told to draw it anew. False without an active screen trace.
bool toggleActiveTraceHidden(ChartViewLogic& logic);

// ---- spectrum intensity
enum class SpectrumStep { reduceFullScale, increaseFullScale, raiseBaseline, lowerBaseline };
// One intensity step on the active spectrum; the new full scale or baseline, nothing
// unless the active trace is a spectrum on screen. A full-scale step becomes the view's
// lastIntensityFullScale. The caller repaints unless the chart is running.
std::optional<double> stepSpectrum(ChartViewLogic& logic, SpectrumStep step);

// ---- spectrum palette
enum class PaletteToggle { colour, inverse, minimumToBackground };
// The check mark of the toggle for the active spectrum: colour is on for any palette but
// the grey ramp (type 0). Nothing when the active trace is no spectrum (the item is disabled).
std::optional<bool> paletteToggleState(const ChartViewLogic& logic, PaletteToggle toggle);
// Flips the toggle on the active spectrum's palette (colour: the spectrum from grey, grey
// from any other). False when the active trace is no spectrum.
bool flipPaletteToggle(ChartViewLogic& logic, PaletteToggle toggle);

// ---- value scales
// Every screen trace shows the raw counts per pixel the active one shows: with
// f = the active screen trace's units per pixel / its trace's y scale, each screen trace
// takes its trace's y scale x f. False (nothing changed) without an active screen trace
// or when the active trace's y scale cannot divide (zero or not finite).
bool matchValueScales(ChartViewLogic& logic);
