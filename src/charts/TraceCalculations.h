#pragma once
// The chart's calculations on traces, screen-free: smoothing and filtering a
// selection in place, the statistics of a selection as a results row, traces
// derived from the active one (derivative, sum, difference, square, power
// spectrum, halved spectrum), spectrum clean-up, normalising, the picture made
// from a spectrum and one row of a spectrum copied into a profile trace. The
// chart view gathers each command's parameters (its selection, its scale) and
// calls these; tests call them on a document of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/ResultDoc.h"
#include "signal/ArtifactFilter.h"

class C2DTrace;
class ZchartDoc;
class ZZTrace;
struct DopplerSettings;

namespace tracecalc {

// A selection of ring indexes as a start and a count: last - first when last
// lies after first, otherwise the range passes the ring's end.
int32_t selectionCount(int32_t first, int32_t last, uint32_t samples);

// ---- smoothing ("Apply Smoothing")
// The time constants of the four fixed choices; index 4 is the typed one.
inline constexpr float kSmoothingChoices[4] = {0.1f, 0.5f, 1.0f, 3.0f};
inline constexpr int kSmoothingOther = 4;
// The constant a choice stands for; the typed value for "other".
float smoothingTimeConstant(int choice, float typed);

struct SmoothingParams {
    const ArtifactFilterSettings* filter = nullptr; // null: every sample is used
    int32_t first = 0, last = 0;
    float timeConstant = 1.0f;
};
void smoothSelection(ZZTrace& trace, const SmoothingParams& p);

// ---- the selection's statistics, one row of "Chart Results"
struct SelectionAverageParams {
    const ArtifactFilterSettings* filter = nullptr;
    int32_t first = 0, last = 0;
    double startSeconds = 0, endSeconds = 0; // the selection's edges on the time axis
    std::string documentTitle;
};
CResultRecord selectionAverageRow(ZZTrace& trace, const SelectionAverageParams& p);
// Its columns: "filename", "trace", "start", "end", "average", "max", "min", "% used", "Sum".
extern const ResultColumnDesc kChartResultsColumns[9];

// ---- derived traces, added to the document (null when nothing was added)
ZZTrace* addDerivative(ZchartDoc& doc, const ZZTrace& active);
// subtract: active - other, named "active-other"; else active + other, "active+other".
ZZTrace* addCombination(ZchartDoc& doc, const ZZTrace& active, const ZZTrace& other, bool subtract);
ZZTrace* addSquare(ZchartDoc& doc, const ZZTrace& active);

struct PowerSpectrumParams {
    double secondsPerPixel = 1.0; // the view's, for the new trace's time axis
};
inline constexpr int kSpectrumBins = 256;
inline constexpr int kSpectrumBlock = 2 * kSpectrumBins;
// "Calculated PSD": one 256-bin spectrum per 512 samples; null for fewer samples.
C2DTrace* addPowerSpectrum(ZchartDoc& doc, ZZTrace& active, const PowerSpectrumParams& p);

// Rows of width W >= 5 binned by pairs into a new trace; the source leaves the
// document. Null (nothing changes) for narrower or one-dimensional traces.
C2DTrace* halveRowWidth(ZchartDoc& doc, ZZTrace& source);

// ---- in place on a selection
// The selection is smoothed in place over kNormaliseSmoothing seconds (no
// artifact filter), then every sample is scaled so that the selection's mean
// becomes 1000 (not when that mean is 0 or not a number). False, and nothing
// changes, when the trace has no data or first lies outside it.
inline constexpr float kNormaliseSmoothing = 3.0f;
bool normaliseToSelection(ZZTrace& trace, int32_t first, int32_t last);

enum class Cleanup { CutToAverage, CutPedestal, CutPsdArtifacts, DpsHistogram };
// The spectrum clean-up commands; the last three need a two-dimensional trace. The pedestal
// cut takes its threshold ("minThreshold") and parameters from doppler.
void cleanupSelection(ZZTrace& trace, Cleanup what, int32_t first, int32_t last,
                      const DopplerSettings& doppler);

// ---- a picture of a spectrum: rows top to bottom, each element x factor
struct SpectrumPicture {
    std::vector<uint16_t> pixels; // rows x width
    int32_t width = 0, rows = 0;
    double factor = 0;
};
// Empty rows are cleared first; factor 255 / the largest element (0 for an
// all-zero spectrum, which stays black).
SpectrumPicture spectrumPicture(C2DTrace& trace);
// "<chart title>-<trace name>" with every blank a "-".
std::string spectrumPictureTitle(const std::string& chartTitle, const std::string& traceName);

// ---- the row profile of a spectrum
// The row under absolute pixel `pixel` is copied into profile's data (its
// length must be the row width) and the profile's sample interval set so its
// x axis is in the spectrum's value units. False when nothing was copied.
bool copySpectrumRow(const C2DTrace& spectrum, int32_t row, ZZTrace& profile);

} // namespace tracecalc
