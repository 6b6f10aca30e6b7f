#pragma once
// The Doppler review's commands on a chart view's logic and its Doppler document, without a
// screen: the view (charts/ui/ReView) asks its dialogs through the Ui seam here and only
// repaints and runs the Threshold dialog. The review state is the logic's: resultTrace (the
// trace being filled), sourceTrace (the trace it comes from) and sourceSelectionStart/End
// (the selection the last command started with).

#include <cstdint>
#include <optional>
#include <string>

#include "signal/DopplerSettings.h"

class ChartViewLogic;
class ZcommonTAVDoc;
class ZZTrace;

namespace review {

// The threshold of a document, put back as it was when this goes, however the command that
// changed it ends.
class ThresholdGuard {
public:
    explicit ThresholdGuard(ZcommonTAVDoc& doc);
    ~ThresholdGuard();
    ThresholdGuard(const ThresholdGuard&) = delete;
    ThresholdGuard& operator=(const ThresholdGuard&) = delete;

private:
    ZcommonTAVDoc& m_doc;
    int m_threshold;
};

// Velocities of the source spectrum over the review range into the result trace, by the
// given settings (the first form: the program's). False (nothing written) without both, or
// when the range maps onto no common samples.
bool CalculateCbv(ChartViewLogic& logic, ZcommonTAVDoc& doc);
bool CalculateCbv(ChartViewLogic& logic, ZcommonTAVDoc& doc, const DopplerSettings& settings);

// Calculate CBV up to the run: dialog 8052, then a new "CBV" trace over the selection of
// the active spectrum or the trace the user picks to update. The result trace when there is
// one to fill (source and result set, the new trace not yet shown), else null.
ZZTrace* PrepareCbvTarget(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// A new single-precision trace of the active spectrum's row sums (bins 1 ..), named and
// coloured from section "PowerTrace". The new trace, null when none was made.
ZZTrace* SignalStrength(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// Contour traces of the active spectrum: one per level, each filled by CalculateCbv with the
// level as threshold and the program's settings but for the given method. The threshold is
// back as it was afterwards; the program's method is never changed. Returns the traces made.
struct ContourRun {
    int method = 2;
    int first = 95; // the first level
    int step = -5;  // and the next ones
    int count = 10;
    bool percent = true; // names "%0i%% contour", else "%3u contour", with the level
};
int Contours(ChartViewLogic& logic, ZcommonTAVDoc& doc, const ContourRun& run);
// Power contour: levels 95 % down to 50 % of the total power.
int PowerContour(ChartViewLogic& logic, ZcommonTAVDoc& doc);
// Level contour: dialog 8015, then maximum-frequency contours at its levels; the three
// settings are written on OK even when no trace is asked for. -1 when cancelled.
int LevelContour(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// Pulsatility (or resistance) index of the active velocity trace over its selection:
// "systolic peak", "diastolic min" (and "mean") traces, dialog 8083 for the window, then
// the index trace, made active. The index trace, null when none was made.
ZZTrace* PulseIndex(ChartViewLogic& logic, ZcommonTAVDoc& doc, bool pulsatility);

// The built-in 21-tap low-pass in place over the active trace's selection (all of it
// without one). False when there is nothing to filter.
bool RemovePulse(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// Recalculate Doppler shift: the active raw trace into the spectrum the user picks, over the
// selection. False when nothing was recomputed; a spectrum width the FFT cannot take is told.
bool RecalculateDopplerShift(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// The velocity by FFT of the active two-dimensional trace over its selection: "real", its FFT
// trace and "cbv", each shown when made. The "cbv" trace, null when it was not reached.
ZZTrace* CalculateCbvUsingFft(ChartViewLogic& logic, ZcommonTAVDoc& doc);

// What the top of the Threshold dialog's slider stands for: 100 (percent of the power) for
// method 2, else the intensity full scale of the source's screen trace (0 when it has none).
// Nothing without a source trace.
std::optional<double> ThresholdMaximum(const ChartViewLogic& logic, const DopplerSettings& settings);

} // namespace review
