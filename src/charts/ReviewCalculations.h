#pragma once
// What the review of a Doppler chart computes over traces, without a view: velocities from
// the rows of a spectrum, spectra from raw samples, the systolic and diastolic samples of a
// velocity trace, and the data of the review's three small dialogs. Ranges are ring indexes;
// every index wraps at its own trace's count.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"
#include "shell/res/commands.h"

class C2DTrace;
class DopplerEstimator;
class ZZTrace;
struct ArtifactFilterSettings;
struct DopplerSettings;

namespace review {

// Samples first..last, both included, in ring order on a ring of count; 0 for an empty ring.
int32_t ringSpan(int32_t first, int32_t last, uint32_t count);

// One velocity per spectrum row into the target.
struct CbvRun {
    const C2DTrace* spectrum = nullptr;
    ZZTrace* target = nullptr;
    int32_t firstRow = 0, lastRow = 0;              // both included
    int32_t firstSample = 0;                        // the target's index of firstRow
    const ArtifactFilterSettings* filter = nullptr; // null: every velocity is kept
};
// Each row's velocity is the estimator's bin (by the given settings) times the row's top
// frequency / its width; from the second on the artifact filter may replace it. Returns the
// samples written.
int32_t calculateCbv(DopplerEstimator& est, const DopplerSettings& settings, const CbvRun& run);

// Spectrum rows recomputed from blocks of 2N raw samples, N the spectrum's row width.
struct DopplerShiftRun {
    const ZZTrace* raw = nullptr;
    C2DTrace* spectrum = nullptr;
    int32_t firstRow = 0, lastRow = 0; // both included
    int32_t firstRaw = 0;              // the raw index of firstRow's block
};
// Rows written; nullopt (nothing written) when the FFT or its window (windowType, the
// setting FFTwindow) refuse N. A block that passes the raw trace's end goes on at its start.
std::optional<int32_t> recalculateDopplerShift(DopplerEstimator& est, int windowType,
                                               const DopplerShiftRun& run);

// Over n samples of v from first (ring order), a window of 2 halfWidth + 1 samples slides;
// where it fits, a centre not smaller than any other sample of it goes to systolic, else one
// not larger than any other to diastolic, at the centre's offset from first. Other samples
// of the two are left as they are.
void markSystolicDiastolic(const ZZTrace& v, int32_t first, int32_t n, int32_t halfWidth, ZZTrace& systolic,
                           ZZTrace& diastolic);

// Level k of a run of contours from first by step, worked out wide and held within the int
// range: counts and steps from the settings file must not wrap a level round.
int contourLevel(int first, int step, int k);

// Dialog 8052 "Output to...": a new trace or an existing one.
class COutputToDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_OUTPUT_TO;
    enum Choice : int { kNewTrace = 0, kUpdateExisting = 1 };
    int choice = kNewTrace;
};

// Section "ContoursDlg" of dialog 8015 "Doppler Contours".
struct ContoursSettings {
    int tracenumber = 10;
    int min = 50;
    int interval = 50;

    bool operator==(const ContoursSettings&) const = default;
};
SettingsTable<ContoursSettings> contoursSettingsTable();

// Dialog 8015 "Doppler Contours": a number of levels from a minimum at an interval, with the
// maximum they reach shown and editable.
class CDopplerContoursDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_DOPPLER_CONTOURS;
    explicit CDopplerContoursDlg(const ContoursSettings& s) : settings(s) {}

    // minimum + interval x number.
    int64_t Maximum() const;
    // interval := (maximum - minimum) / number; with no traces there is no interval to
    // derive, and it stays as it was.
    void SetMaximum(int64_t maximum);
    // A typed maximum: sets the interval as above and gives nullopt, or leaves the settings
    // as they were and says why when it is no finite number or its levels leave the int range.
    std::optional<std::string> TakeMaximum(double maximum);
    // Whether every level, minimum up to minimum + (number - 1) x interval, is an int.
    bool LevelsFit() const;
    // The number of traces within 0 to 100, and levels that fit.
    std::optional<std::string> validate() const override;
    // Level k: minimum + k x interval.
    int Level(int k) const { return contourLevel(settings.min, settings.interval, k); }

    ContoursSettings settings;
};

// Dialog 8083 "Window Size": the half-width of the window that finds systolic and
// diastolic samples, 0 to 100; it offers the one last given (the chart user settings'
// pulseWindowHalfWidth, 10 at start).
class CWindowSizeDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_WINDOW_SIZE;
    static constexpr int kMax = 100;
    explicit CWindowSizeDlg(int n) : halfWidth(n) {}
    std::optional<std::string> validate() const override;
    int halfWidth;
};

// Section "PowerTrace": what the signal strength trace is called and drawn in.
struct PowerTraceSettings {
    std::string name = "Signal strength";
    std::string units;
    int red = 0;
    int green = 255;
    int blue = 0;

    bool operator==(const PowerTraceSettings&) const = default;
};
SettingsTable<PowerTraceSettings> powerTraceSettingsTable();

} // namespace review
