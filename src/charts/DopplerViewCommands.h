#pragma once
// What the Doppler views' unit and full-scale commands compute, on a chart view's logic.

#include <optional>

class ChartViewLogic;
class ZcommonTAVDoc;
struct DopplerSettings;

// Swap units (32925) on the active trace: "mm/s" becomes "kHz" with scale 0.001, "kHz"
// becomes "mm/s" with scale velocityPerHz, and the display full scale follows, so the trace
// keeps its height. False (nothing changed) without an active trace or for other units.
bool swapVelocityUnits(ChartViewLogic& logic, double velocityPerHz);

// Reduce (32834) or increase (32836) the active spectrum's intensity full scale by its zoom
// step; the view's lastIntensityFullScale takes the result. Nothing (no value) unless the
// active trace is a spectrum on screen.
std::optional<double> zoomSpectrumFullScale(ChartViewLogic& logic, bool reduce);

// With s.FSlinkthreshold on, the threshold := trunc(s.FSthreshold x fullScale). True when set.
bool linkThresholdToFullScale(ZcommonTAVDoc& doc, const DopplerSettings& s, double fullScale);
