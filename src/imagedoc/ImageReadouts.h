#pragma once
// What an image view computes for its companion windows and readouts: the grey-level
// profile along a line and the histogram of the ROI, written into live charts (reached
// through ILiveChart, shell/Neighbours.h), the focus readout, and the vignette check's
// diagonals, statistics and "vignette.csv". The views route their commands here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "platform/framework/Geometry.h"

struct Registrations;
class CDim;
class CView;
class CZZimage;
class CdataVect;
class ILiveChart;

// A view that goes: neither registered chart (the grey-level profile and the
// histogram) counts it as its source any more, so a view made later at the same address
// is not taken for it.
void forgetChartSource(Registrations& registered, const CView* view);

// ---- the grey-level profile

// The pixels along the profile's line and the sampler that lists them.
struct ProfileSampling {
    CPolylineSampler sampler;
    CPixelOffsetList offsets;
};

struct ProfileRequest {
    CView* view = nullptr; // the filling view: the chart keeps it as its source
    const CZZimage* image = nullptr;
    std::string title; // the document's
    std::string units; // the document's unit name
    double sx = 1.0, sy = 1.0;
};

// Lists the pixels along line and prepares the chart's trace for them (one byte a
// sample, step sx, in units, "level"); the list is cut to what the chart holds. Returns
// the samples prepared, 0 when none were.
int32_t sampleProfile(ILiveChart& chart, const ProfileRequest& request, const CDim& line, ProfileSampling& p);
// The mean of each listed entry into the chart's data, and its views redrawn; false
// without data.
bool fillProfile(ILiveChart& chart, const CZZimage& image, const CPixelOffsetList& offsets);

// ---- the histogram

inline constexpr int32_t kHistogramBins = 256;
// A trace of 256 counts of the levels, named after the document, its views' source view.
void prepareHistogram(ILiveChart& chart, CView* view, const std::string& title);
// The counts of the ROI's levels (the whole image when the ROI is empty) into the
// chart's data, and its views redrawn; false when there is no trace of 256 counts.
bool fillHistogram(ILiveChart& chart, const CZZimage& image, CRect roi);

// ---- status line 3

std::string focusStatus(double focus);

// ---- the vignette check

struct ImageLine {
    CPoint from, to;
};
// The two diagonals, 5 pixels in from the corners: rising, then falling.
std::array<ImageLine, 2> vignetteDiagonals(int32_t width, int32_t frameHeight);

// Mean, minimum and maximum of a profile; a value the samples do not give is missing.
struct ProfileStats {
    std::optional<double> mean, min, max;
};
// Null or empty data gives no value at all.
ProfileStats profileStats(const CdataVect* data);

inline constexpr const char* kVignetteHeader = "file,device,av1,min1,max1,%,av2,min2,max2,%,captured,now";

struct VignetteRowInput {
    std::string file;   // the image path
    std::string device; // the capture source
    ProfileStats first, second;
    int32_t captured = 0; // seconds since 1970
    int64_t now = 0;
};
// One row of the log; a missing value, and a percentage without both of its values or
// with a maximum of 0, is an empty field.
std::string vignetteRow(const VignetteRowInput& in);

// "vignette.csv" in the recording folder (the working folder while none is set).
std::string vignetteLogPath(const std::string& recordFolder);
// Appends the row, after the header when the file is new, each line ended by CR LF. The
// file is replaced whole, so a write that fails leaves it as it was; false, logged, then.
bool appendVignetteRow(const std::string& path, const std::string& row);
