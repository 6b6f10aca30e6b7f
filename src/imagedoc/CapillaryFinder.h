#pragma once
// Capillary finding over an image document: the region enhanced (equalise, the band-pass
// preprocessing windows, the Gaussian "apex" filter), the dark blobs of capillary size found
// and marked as circles of equal area in the current list, and the density per area in the
// result text and the notes. Also the document's row of the image results. The document asks
// for the parameters, marks itself, redraws and tells the user.
//
// The search itself (searchCapillaries) reads no document and no program-wide setting and
// writes only the image it is given, so several images can be searched side by side; what it
// found reaches a document through CapillaryFinder::mark, on the thread that owns the document.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/Kernels_CapillaryFind.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Geometry.h"

class CDimList;
class CResultRecord;
class CZZimage;
class ZBasicDoc;
struct ResultColumnDesc;
struct TortuositySettings;

// The apex filter's kernel, side x side entries row by row (side = 2 x (apexw / 2) + 1);
// empty when apexw gives no kernel.
std::vector<int32_t> apexKernel(const ApexFilterSettings& s, int32_t* side);
// The diameter of the circle of a found capillary's area at its centroid: horizontal,
// or vertical where the circle would leave the image on the left.
std::pair<CPoint, CPoint> capillaryDiameter(uint32_t area, double x, double y);

// Everything a search works with, taken before it starts.
struct CapillarySearchParameters {
    CapillaryFindArgs find;  // preprocessing windows and accepted areas, as the document loaded them
    ApexFilterSettings apex; // "ProcessingArgs", read before each command
    int32_t maxCount = 1000; // the search stops here: more may lie in the image

    bool operator==(const CapillarySearchParameters&) const = default;
};

struct FoundCapillary {
    uint32_t area = 0;       // pixels
    double x = 0.0, y = 0.0; // centroid, in the frame of the searched image's parent

    bool operator==(const FoundCapillary&) const = default;
};

// What one search found, before any of it reaches a document.
struct CapillarySearchFindings {
    std::vector<FoundCapillary> capillaries;
    int32_t width = 0, height = 0; // the searched region: width and frame height
    bool capReached = false;       // stopped at maxCount
    bool noApexKernel = false;     // the apex settings gave no kernel: the filter was left out
    double seconds = 0.0;          // elapsed
};

struct CapillarySearchResult {
    int32_t count = 0;
    bool capReached = false; // stopped at maxCount
    bool changed = false;    // circles, notes or result text differ from before
};

// Enhances rect of image (empty: all of it) in place and finds the capillaries in it; nullopt
// when rect leaves no pixels to search. Touches nothing but image, so it runs on any thread.
std::optional<CapillarySearchFindings> searchCapillaries(CZZimage& image, CRect rect,
                                                         const CapillarySearchParameters& parameters);
// The apex filter over the whole image; false, and the image untouched, when the settings give
// no kernel.
bool applyApexFilter(CZZimage& image, const ApexFilterSettings& settings);

class CapillaryFinder {
public:
    CapillaryFinder(ZBasicDoc& doc, const CapillarySearchParameters& parameters)
        : m_doc(doc), m_parameters(parameters) {}

    // The apex filter over the whole image; only a log line when its settings give no kernel.
    void apexFilter(CZZimage& image) const;
    // searchCapillaries, then mark.
    std::optional<CapillarySearchResult> find(CZZimage& image, CRect rect);
    // Marks each capillary found as a circle of its area in the current list; a search stopped
    // at the cap says so in the notes, and the density goes to the result text and the notes.
    // A search that found nothing and gives the density the result text holds already
    // changes nothing: the notes do not say it twice.
    CapillarySearchResult mark(const CapillarySearchFindings& found);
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
// Whether text is a result text the density note writes.
bool isCapillaryDensity(const std::string& text);
// The circles of list that reach into rect.
int32_t circlesIn(const CDimList& list, const CRect& rect);

// The image results' 21 columns, and the document's row of them: the ROI's size and grey
// levels and the current list's counts, lengths, areas and tortuosity (under the given
// settings) inside it.
std::span<const ResultColumnDesc> imageResultColumns();
CResultRecord imageMeasurementRow(ZBasicDoc& doc, const TortuositySettings& tortuosity);
