#pragma once
// The arithmetic of functional capillary flow, screen-free: the four double planes of an
// FCF document (FLUX, CONC, MASK and the FCF derived from them), the FCF map, the
// statistics of a region, the raw planes file and the block plan of a flow run.
//
// Planes are row-major, width values a row. A region is a rectangle of plane elements
// (already clipped to the planes); an empty one has no elements. Values that are not
// finite (a FLUX divided by a CONC of 0, or a damaged raw file) stay in the planes as they
// are, but the means and maxima leave them out, so one such element cannot turn a whole
// row of results into "inf" or "nan".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Geometry.h"

class FileReplacement;

enum FcfPlane : int32_t { kPlaneFcf = 0, kPlaneFlux = 1, kPlaneConc = 2, kPlaneMask = 3 };

struct FcfPlanes {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> flux;
    std::vector<double> conc;
    std::vector<double> mask;
    std::vector<double> fcf;

    // Four zeroed planes of width x height; false (no planes, size 0) when they cannot be had.
    bool allocate(int32_t w, int32_t h);
    void release();
    // All four planes are there.
    bool complete() const;
    size_t elements() const { return size_t(width) * size_t(height); }
    // One of the four planes; null for another index or while it is missing.
    std::vector<double>* plane(int32_t which);
    const std::vector<double>* plane(int32_t which) const;
    // Every present plane set to 0.
    void zero();
};

// The threshold plane: CONC when useConc, else MASK.
inline int32_t thresholdPlane(bool useConc) {
    return useConc ? kPlaneConc : kPlaneMask;
}

// FCF[i] := 0 where T[i] < threshold, else FLUX[i] / CONC[i], over the whole planes.
void computeFcf(FcfPlanes& planes, bool useConc, double threshold);

// The largest finite value of a plane over region, starting from 0.0.
double planeMaximum(const std::vector<double>& plane, int32_t width, CRect region);

// The display gain for a maximum: 255 / maximum, or keep when the maximum gives no
// usable gain (0 or below: the plane holds nothing positive to scale).
double autoGainFor(double maximum, double keep);

// The level that lies as far above the histogram's mode as its dark level lies below it,
// in plane units: (2 mode - dark) / gain.
double autoThresholdFrom(int32_t mode, int32_t dark, double gain);

// One row of the FCF results table (columns 2 to 11).
struct FcfStatistics {
    double width = 0.0;  // region width x calibration x
    double height = 0.0; // region height x calibration y
    double area = 0.0;
    double meanFcf = 0.0;
    double fcdPercent = 0.0; // elements with FCF > 0
    double meanFlux = 0.0;
    double meanConc = 0.0;
    double threshold = 0.0;
    double meanMask = 0.0;
    double rmsAreaPercent = 0.0; // elements with MASK > threshold

    std::vector<double> values() const;
};

struct FcfStatisticsParameters {
    CRect region; // plane elements
    double sx = 1.0;
    double sy = 1.0;
    double threshold = 0.0;
};
FcfStatistics fcfStatistics(const FcfPlanes& planes, const FcfStatisticsParameters& p);

// The raw planes file: FLUX, CONC, MASK, width x height little-endian doubles each.
std::string rawPlanesPath(const std::string& documentPath);
// Appends the three planes to the replacement's temporary; false when a write fails.
bool writeRawPlanes(FileReplacement& file, const FcfPlanes& planes);
// Reads FLUX, CONC and MASK; a plane the file does not hold whole stays zero, and a file
// that does not open leaves every plane as it is. With maskOptional (the first version's
// files, which ended after CONC) a file without MASK is whole. False when it did not open.
bool readRawPlanes(const std::string& path, FcfPlanes& planes, bool maskOptional);

// ---- the flow run's blocks
// The block length typed by the user: a positive number of frames, or -1 for the whole
// range; nothing for text that is no whole number, for 0 and below -1 (which would never
// advance).
std::optional<int32_t> parseFlowBlockSize(const std::string& text);

struct FcfBlockPlan {
    int32_t first = 0;      // first frame of the range
    int32_t last = 0;       // end of the range, exclusive
    int32_t n = 0;          // frames per block, always positive
    int32_t blockCount = 0; // whole blocks: the FCF movie's frames
    bool makeMovie = false; // false for one block over the whole range (n entered as -1)
};
// The plan over the selected range [selFirst, selLast) of frameCount frames (-1: from
// the start, to the end) for a block length from parseFlowBlockSize.
FcfBlockPlan planFlowBlocks(int32_t selFirst, int32_t selLast, int32_t frameCount, int32_t n);
// The end (exclusive) of the block starting at current: n frames on, never past the range,
// whatever n is.
int32_t flowBlockEnd(const FcfBlockPlan& plan, int32_t current);
