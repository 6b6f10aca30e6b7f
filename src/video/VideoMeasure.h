#pragma once
// What the video measurement tools compute along the lines drawn over a sequence: the
// capillary width across each line in every frame, the line-scan band each line gives
// over the frames and the red-cell velocity in it, the capillary measurement table's
// row per line (diameter, velocity and the flow they give) and its summary, the
// functional capillary density of a region and the flying spot's walk along a line.
// No window: the document and the view hand these their frames, lines and answers.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagedoc/CapillaryWidth.h"
#include "platform/framework/Geometry.h"

class CDim;
class CDimList;
class CDynaCapDoc;
class CResultRecord;
struct ResultColumnDesc;
class ZZTrace;

// ---- the capillary measurement table

// The nine values of a line's row, in order.
enum VelocityValue : size_t {
    vvLine,
    vvLength,
    vvDiameter,
    vvVelocity,
    vvFlow,
    vvX,
    vvY,
    vvCorrelation,
    vvGood,
    kVelocityValues
};
// A value the user skipped or that could not be measured: never a measured zero. Only this
// exact value is no value; a measured velocity of -1 is kept one ulp towards zero
// (linescan::StoredVelocity), and reversed flow is a negative velocity and flow.
inline constexpr double kNotMeasured = -1.0;

// The eleven columns of "Capillary Measurement Results" (title, units, the nine values).
std::span<const ResultColumnDesc> velocityResultColumns();
// Volume flow of a round vessel: pi d^2 v / 4.
double capillaryFlow(double diameter, double velocity);
// A row for title and units with every value not measured.
CResultRecord velocityLineRecord(const std::string& title, const std::string& units);
// The velocity accepted for a row, and the flow it gives with the row's diameter (a
// diameter not measured gives no flow).
void acceptVelocity(CResultRecord& row, double velocity, double correlation, double percentGood);
// The summary under the rows: every value 0 but the mean velocity and mean flow of the rows
// that have them, signs kept (not measured when none has).
CResultRecord velocitySummaryRecord(const std::string& title, const std::string& units,
                                    std::span<const CResultRecord> rows);
// The row as the table shows it: a diameter, velocity, flow, correlation or share of good
// rows not measured becomes the table's empty cell (NaN), never a -1 that reads as a value.
CResultRecord velocityTableRow(const CResultRecord& row);

// ---- functional capillary density

// The region measured: the ROI when there is one, else the whole image.
CRect densityRegion(const CRect& roi, CSize image);
// Summed calibrated length of the list's lines inside region x 1000 / the region's
// calibrated area; 0 for a region without area.
double functionalCapillaryDensity(const CDimList& list, const CRect& region, double sx, double sy);
// "functional capillary density = %.1f ".
std::string densityText(double density);

// ---- the flying spot

// Distance of the spot from the line's start one frame on: value units/s at fps frames/s
// moves it value / fps; past the end it starts again from the start, and is held at the end
// when still beyond. 0 on a line without length or without a frame rate.
double flyingSpotDistance(double distance, double value, double fps, double length);
// The slider's automatic maximum: half of what a cell crossing the line in one frame does.
int32_t flyingSpotMaximum(double length, double fps);

// The chart of the flying spot's values: the document's path without its extension and
// " Flying spot velocity", every blank a "-".
std::string flyingSpotChartName(const std::string& path);

// ---- traces of the charts these fill

// A trace of doubles over time (x units "secs"), one sample every interval seconds.
std::unique_ptr<ZZTrace> secondsTrace(std::span<const double> values, double interval,
                                      const std::string& units, const std::string& name);

// ---- width versus time

struct WidthVsTimeParams {
    CapWidthSettings settings;
    double sx = 1.0, sy = 1.0; // units per pixel
    int32_t first = -1;        // the selected frames [first, last); -1 the start or end
    int32_t last = -1;
};
// One trace of samples per line, as many as the movie has frames: sample j is the
// calibrated width across the line in frame first + j (a band not found is stored as
// measured, 0 or -1), -1 where the line leaves the frame at its offset; samples past the
// range stay 0. The document ends on its first frame. Empty without frames.
std::vector<std::vector<double>> widthsVsTime(CDynaCapDoc& doc, std::span<const CDim* const> lines,
                                              const WidthVsTimeParams& params);

// ---- velocity per line

// The frames a velocity run samples: [first, first + count).
struct FrameSpan {
    int32_t first = 0;
    int32_t count = 0;
};
// The selected range (-1 the start or end) as far as it lies in the movie, or the whole
// movie when that holds no frame or more frames than the document has; never a frame
// past the movie's end.
FrameSpan velocityFrames(int32_t firstSelected, int32_t lastSelected, int32_t movieFrames,
                         int32_t documentFrames);

// The pixels of a line in every frame of a span: one row per frame of points x lineWidth
// samples (points along the line, lineWidth across it), copied without averaging.
struct LineScanBand {
    int32_t points = 0;
    int32_t lineWidth = 1;
    int32_t rows = 0;
    std::vector<uint16_t> values; // row after row
};
// The widest row (points x lineWidth samples) the line scan takes.
constexpr int64_t kMaxScanRowWidth = 65535;
// The bands of every line, sampled from the frames of span at aspect sx / sy; a line whose
// row would be wider than kMaxScanRowWidth keeps an empty band. The document ends on its
// first frame.
std::vector<LineScanBand> lineScanBands(CDynaCapDoc& doc, std::span<const CDim* const> lines, FrameSpan span,
                                        double aspect);

// The velocity of a line: the mean of the accepted row velocities in units/s (signed:
// negative against the line's direction), the share of rows accepted and the mean
// correlation (0 to 1).
struct LineVelocity {
    double velocity = kNotMeasured;
    double percentGood = 0.0;
    double correlation = 0.0;
    // Said instead of a velocity the method cannot resolve ("below resolution: ...") or a
    // reversing flow does not have ("flow reverses: ..."); beside one, that the flow stopped.
    std::string note;
};
