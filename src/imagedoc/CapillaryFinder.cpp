/*
 * Runs the capillary search and turns what it finds into document marks, notes and result text.
 * searchCapillaries crops a child image to the rectangle. It equalises, preprocesses, equalises,
 * applies the apex filter from apexKernel and equalises again. It then asks the child for at most
 * maxCount blobs with their areas and centroids. CapillaryFinder::mark turns each blob into a
 * circle dimension through capillaryDiameter, notes a reached cap, and passes the count to
 * noteDensity. noteDensity writes the density into the result text and the notes.
 * imageMeasurementRow builds the image results row separately, from the ROI, its grey statistics
 * and the current list's sums.
 */
#include "imagedoc/CapillaryFinder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "shell/ResultDoc.h"

namespace {

// 1/π, so sqrt(area / π) is the radius of a circle with the blob's area.
constexpr double kOneOverPi = 0.31831;
// π/4: the area of the circle inscribed in a square, as a fraction of the square. It scales a
// circular ROI's area.
constexpr double kCircleOfSquare = 0.785398;

// The order matches imageMeasurementRow, whose values start at column 2, after filename and units.
const ResultColumnDesc kImageColumns[21] = {
    {0, 1, "filename", 20, 0, 0},
    {1, 1, "units", 6, 0, 0},
    {2, 1, "ROI w", 8, 7, 1},
    {3, 1, "ROI h", 8, 7, 1},
    {4, 1, "ROI area", 10, 7, 0},
    {5, 1, "Av. Level", 9, 7, 2},
    {6, 1, "min", 5, 4, 0},
    {7, 1, "max", 5, 4, 0},
    {8, 1, "list", 5, 2, 0},
    {9, 1, "N", 4, 4, 0},
    {10, 1, "total L", 9, 7, 1},
    {11, 1, "Av. L", 8, 7, 1},
    {12, 1, "total Area", 12, 11, 0},
    {13, 1, "Av. Area", 9, 9, 1},
    {14, 1, "density (%)", 13, 12, 2},
    {15, 1, "Count density", 15, 8, 3},
    {16, 1, "Dim count density", 21, 8, 3},
    {17, 1, "Linear density", 15, 8, 3},
    {18, 1, "Tortuosity0", 11, 8, 3},
    {19, 1, "Tortuosity1", 11, 8, 4},
    {20, 1, "Tort1 curves", 12, 8, 3},
};

// A zero count gives 0 instead of a division, for example the average length of an empty list.
double quotient(double sum, double count) {
    return count != 0.0 ? sum / count : 0.0;
}

// isCapillaryDensity recognises a density text by this same phrase.
constexpr char kDensityWords[] = ", capillary density, ";

// The result text of count capillaries in width x height pixels under doc's calibration.
std::string densityText(const ZBasicDoc& doc, int32_t count, int32_t width, int32_t height) {
    double sx = 1.0, sy = 1.0;
    doc.GetCalibration(&sx, &sy);
    // The area is in calibrated units squared, times 1e-6. Example: 1000 x 1000 pixels at scale 1
    // give area 1.0, and 25 capillaries then give a density of 25. An area of 0 gives a density of
    // 0 through quotient.
    const double area = double(width) * height * sy * sx * 1e-6;
    char text[128];
    std::snprintf(text, sizeof text, "%7.3f%s%7.3f, area", quotient(count, area), kDensityWords, area);
    return text;
}

} // namespace

std::vector<int32_t> apexKernel(const ApexFilterSettings& s, int32_t* side) {
    // h is half of apexw rounded down: apexw 7 gives h 3 and a 7 x 7 kernel, and apexw 8 gives h 4
    // and a 9 x 9 kernel.
    const int32_t h = s.apexw / 2;
    // side stays 0 unless a kernel is returned.
    if (side) *side = 0;
    // Beyond this the kernel would not fit in memory, let alone an image.
    if (h < 0 || h > 2048) return {};
    const int32_t n = 2 * h + 1;
    // The spread is scaled by the half width, so e = exp(-r² / (2(σh)²)) falls from 1 at the
    // centre. With σ 0, d is zero and each off-centre e becomes 0, so those entries equal gpeak.
    const double d = -2.0 * (s.stddev * h) * (s.stddev * h);
    std::vector<int32_t> kernel;
    kernel.reserve(size_t(n) * size_t(n));
    for (int32_t y = -h; y <= h; ++y)
        for (int32_t x = -h; x <= h; ++x) {
            const int32_t r2 = x * x + y * y;
            // The centre is gpeak - ggain whatever the spread (a spread of 0 would give 0/0).
            const double e = r2 == 0 ? 1.0 : std::exp(r2 / d);
            const double v = s.gpeak - s.ggain * e;
            // Values that are not finite or lie outside ±2e9 become 0 instead of overflowing the
            // conversion. Other values are truncated toward zero.
            kernel.push_back(std::isfinite(v) && std::fabs(v) < 2.0e9 ? int32_t(v) : 0);
        }
    if (side) *side = n;
    return kernel;
}

std::pair<CPoint, CPoint> capillaryDiameter(uint32_t area, double x, double y) {
    // Example: area 314 gives r ≈ 9.9975. A blob at x 50 then gets the horizontal diameter from
    // (40, y) to (59, y) after truncation.
    const double r = std::sqrt(area * kOneOverPi);
    if (r <= x) {
        const int32_t left = int32_t(x - r);
        return {CPoint(left, int32_t(y)), CPoint(int32_t(left + 2 * r), int32_t(y))};
    }
    // Near the left edge the diameter turns vertical. Its top is clamped to 0 when the circle
    // would also cross the top edge.
    const int32_t top = r > y ? 0 : int32_t(y - r);
    return {CPoint(int32_t(x), top), CPoint(int32_t(x), int32_t(top + 2 * r))};
}

bool applyApexFilter(CZZimage& image, const ApexFilterSettings& settings) {
    int32_t n = 0;
    const std::vector<int32_t> kernel = apexKernel(settings, &n);
    // When the settings give no kernel, apexfilter is not called at all.
    if (kernel.empty()) return false;
    image.apexfilter(n, kernel.data(), settings.apexfactor, settings.apexoffset);
    return true;
}

std::optional<CapillarySearchFindings> searchCapillaries(CZZimage& image, CRect rect,
                                                         const CapillarySearchParameters& parameters) {
    const std::unique_ptr<CZZchildimage> child = image.childROI(rect);
    // A rectangle that leaves no child, no pixels or no size gives nullopt, not an empty findings.
    if (!child || !child->hasPixels() || child->width() < 1 || child->height() < 1) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();

    CapillarySearchFindings found;
    const CRect all;
    child->equalise(all);
    child->capillarypreprocess(all, parameters.find);
    child->equalise(all);
    // A missing kernel is only recorded here; mark writes the log line on the document's side.
    found.noApexKernel = !applyApexFilter(*child, parameters.apex);
    child->equalise(all);

    // A negative maxCount is treated as 0. The three buffers are sized so findcapillaries can fill
    // at most that many entries.
    const int32_t most = std::max(parameters.maxCount, 0);
    const size_t room = size_t(most);
    std::vector<uint32_t> areas(room);
    std::vector<double> xs(room), ys(room);
    uint8_t level = 0; // automatic
    const int32_t count =
        child->findcapillaries(areas.data(), xs.data(), ys.data(), &level, most, parameters.find);
    found.capillaries.reserve(size_t(count));
    for (size_t i = 0; i < size_t(count); ++i)
        found.capillaries.push_back({areas[i], xs[i], ys[i]});
    // Finding exactly most counts as capped, so a maxCount of 0 or less marks every search capped.
    found.capReached = count >= most;
    found.width = child->width();
    // The frame height, not the image height, is what noteDensity later uses for the area.
    found.height = child->frameheight();
    found.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return found;
}

void CapillaryFinder::apexFilter(CZZimage& image) const {
    if (!applyApexFilter(image, m_parameters.apex))
        LogPrintf("apex filter: no kernel for apexw %i\n", m_parameters.apex.apexw);
}

std::optional<CapillarySearchResult> CapillaryFinder::find(CZZimage& image, CRect rect) {
    const std::optional<CapillarySearchFindings> found = searchCapillaries(image, rect, m_parameters);
    if (!found) return std::nullopt;
    return mark(*found);
}

CapillarySearchResult CapillaryFinder::mark(const CapillarySearchFindings& found) {
    if (found.noApexKernel) LogPrintf("apex filter: no kernel for apexw %i\n", m_parameters.apex.apexw);
    CapillarySearchResult result;
    result.capReached = found.capReached;
    // The document is left alone when nothing was found, no cap was reached and the zero-density
    // text equals the stored result. changed stays false, so a repeated empty search adds no
    // second note.
    if (found.capillaries.empty() && !found.capReached &&
        densityText(m_doc, 0, found.width, found.height) == m_doc.m_result) {
        LogPrintf("findcaps=%fsecs, nothing new\n", found.seconds);
        return result;
    }
    result.changed = true;
    for (const FoundCapillary& c : found.capillaries) {
        const auto [first, second] = capillaryDiameter(c.area, c.x, c.y);
        // When AddDimension returns a negative index, that circle gets no second point.
        const int32_t index = m_doc.AddDimension(first, CDimList::circle);
        if (index >= 0) m_doc.AddDimensionPoint(index, &second);
    }
    LogPrintf("findcaps=%fsecs\n", found.seconds);

    // The count is every blob found, including any whose circle the list refused.
    result.count = int32_t(found.capillaries.size());
    if (result.capReached) {
        // More may lie in the image: the count is a lower bound, and the notes say so.
        const int32_t most = std::max(m_parameters.maxCount, 0);
        LogPrintf("findcaps: stopped at %i capillaries\n", most);
        char line[96];
        std::snprintf(line, sizeof line, "capillary search stopped at %i capillaries", int(most));
        m_doc.m_notes += line;
        m_doc.EndNoteLine();
    }
    noteDensity(result.count, found.width, found.height);
    return result;
}

void CapillaryFinder::noteDensity(int32_t count, int32_t width, int32_t height) {
    // A search that finds nothing writes a density of 0: the previous value would be false.
    if (count < 0) return;
    // The same text goes to m_result and to the end of the notes. mark compares against m_result
    // to detect a repeat.
    m_doc.m_result = densityText(m_doc, count, width, height);
    m_doc.m_notes += m_doc.m_result;
    m_doc.EndNoteLine();
}

CRect measuredRect(ZBasicDoc& doc) {
    // Without an ROI, the whole image from the origin to ImageSize.
    if (!doc.m_roi.IsRectEmpty()) return doc.m_roi;
    const CSize size = doc.ImageSize();
    return CRect(0, 0, size.cx, size.cy);
}

bool isCapillaryDensity(const std::string& text) {
    return text.find(kDensityWords) != std::string::npos;
}

// The dynamic_cast skips every dimension in the list that is not a circle.
int32_t circlesIn(const CDimList& list, const CRect& rect) {
    int32_t n = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (const auto* circle = dynamic_cast<const CDimCircle*>(list.GetAt(i));
            circle != nullptr && circle->IntersectsROI(rect, false))
            ++n;
    return n;
}

std::span<const ResultColumnDesc> imageResultColumns() {
    return kImageColumns;
}

CResultRecord imageMeasurementRow(ZBasicDoc& doc, const TortuositySettings& tortuosity) {
    const CRect rect = measuredRect(doc);
    double sx = 1.0, sy = 1.0;
    doc.GetCalibration(&sx, &sy);
    // Any circular ROI other than the default rectangle makes the area and the list counts
    // circular.
    const bool circular = doc.m_circularRoi != CRect();

    CResultRecord row;
    row.m_text1 = doc.GetTitle();
    row.m_text2 = doc.GetUnits();
    // Columns 2-20.
    std::vector<double>& v = row.m_values;
    // 19 values for columns 2 to 20: index k is column k + 2, so v[12] is column 14, density (%).
    v.assign(19, 0.0);
    const double w = rect.Width() * sx, h = rect.Height() * sy;
    // Example: a 100 x 100 unit ROI has area 10000, or about 7854 when circular.
    const double area = w * h * (circular ? kCircleOfSquare : 1.0);
    v[0] = w;
    v[1] = h;
    v[2] = area;
    // The grey statistics stay 0 without pixels or with an empty rectangle.
    if (const CZZimage* image = doc.GetImage();
        image != nullptr && image->hasPixels() && !rect.IsRectEmpty()) {
        double mean = 0.0;
        uint8_t lo = 0, hi = 0;
        image->statsROI(rect, &mean, &lo, &hi);
        v[3] = mean;
        v[4] = lo;
        v[5] = hi;
    }
    // A zero area leaves every list measure at 0, so the per-area divisions below never divide by
    // zero.
    if (area != 0.0) {
        CDimList& list = doc.CurrentList();
        const int32_t n = list.CountInROI(rect, circular);
        const int32_t points = list.CountPointsInROI(rect, circular);
        const double totalLength = list.SumLengthInROI(rect, circular, sx, sy);
        const double totalArea = list.SumAreaInROI(rect, circular, sx, sy);
        v[6] = doc.GetCurrentListIndex();
        v[7] = n;
        v[8] = totalLength;
        v[9] = quotient(totalLength, n);
        v[10] = totalArea;
        v[11] = quotient(totalArea, n);
        v[12] = totalArea * 100.0 / area;
        // The density columns scale by 1e6 or 1000. Example: 5 items in an area of 1e6 give a
        // count density of 5.
        v[13] = points * 1e6 / area;
        v[14] = n * 1e6 / area;
        v[15] = totalLength * 1000.0 / area;
        v[16] = list.SumLengthToChord();
        int32_t curves = 0;
        v[17] = list.SumTortuosity(tortuosity, sx, sy, &curves);
        v[18] = curves;
    }
    return row;
}
