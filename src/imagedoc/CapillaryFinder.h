#pragma once
// Capillary finding over an image document: the region enhanced (equalise, the band-pass
// preprocessing windows of capillaryFindArgs, the Gaussian "apex" filter), the dark blobs
// of capillary size found and marked as circles of equal area in the current list, and the
// density per area in the result text and the notes. Also the document's row of the image
// results. The document asks for the parameters, marks itself, redraws and tells the user.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Geometry.h"

class CResultRecord;
class CZZimage;
class ZBasicDoc;
struct ResultColumnDesc;

// The apex filter's kernel, side x side entries row by row (side = 2 x (apexw / 2) + 1);
// empty when apexw gives no kernel.
std::vector<int32_t> apexKernel(const ApexFilterSettings& s, int32_t* side);
// The diameter of the circle of a found capillary's area at its centroid: horizontal,
// or vertical where the circle would leave the image on the left.
std::pair<CPoint, CPoint> capillaryDiameter(uint32_t area, double x, double y);

// What a search works with besides the preprocessing windows and the accepted areas,
// which are the program-wide capillaryFindArgs the kernels read.
struct CapillarySearchParameters {
    ApexFilterSettings apex; // "ProcessingArgs", read before each command
    int32_t maxCount = 1000; // the search stops here: more may lie in the image

    bool operator==(const CapillarySearchParameters&) const = default;
};

struct CapillarySearchResult {
    int32_t count = 0;
    bool capReached = false; // stopped at maxCount
};

class CapillaryFinder {
public:
    CapillaryFinder(ZBasicDoc& doc, const CapillarySearchParameters& parameters)
        : m_doc(doc), m_parameters(parameters) {}

    // The apex filter over the whole image; only a log line when its settings give no kernel.
    void apexFilter(CZZimage& image) const;
    // Enhances rect of image (empty: all of it) in place and marks each capillary found as a
    // circle of its area in the current list; a search stopped at the cap says so in the
    // notes, and the density goes to the result text and the notes. Nothing, and nullopt,
    // when rect leaves no pixels to search.
    std::optional<CapillarySearchResult> find(CZZimage& image, CRect rect);
    // The result text "density, capillary density, area, area" (count per square millimetre
    // of calibrated units), also into the notes; nothing for a negative count.
    void noteDensity(int32_t count, int32_t width, int32_t height);

private:
    ZBasicDoc& m_doc;
    CapillarySearchParameters m_parameters;
};

// The rectangle the capillary commands measure: the ROI, or the whole image without one;
// empty without an image.
CRect measuredRect(ZBasicDoc& doc);

// The image results' 21 columns, and the document's row of them: the ROI's size and grey
// levels and the current list's counts, lengths, areas and tortuosity inside it.
std::span<const ResultColumnDesc> imageResultColumns();
CResultRecord imageMeasurementRow(ZBasicDoc& doc);
