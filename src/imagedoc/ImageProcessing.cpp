/*
 * Runs pixel operations on one image, confined to a rectangle, and parses and checks the values
 * typed for them. Operations the image can confine itself receive m_roi directly. Whole-image
 * routines run through onRoiView on a child view from childROI, so they see the ROI as a complete
 * image and work in the view's own coordinates. Results found in view coordinates, such as minima
 * lists, are shifted back by the view's origin. The check helpers log a refusal and return the
 * text to show, or nullopt when the input is accepted.
 */
#include "imagedoc/ImageProcessing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "imagedoc/DimList.h"
#include "imagedoc/Formatted.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/Log.h"

void ImageProcessing::equalise() {
    m_image.equalise(m_roi);
}

void ImageProcessing::negative() {
    m_image.negativeROI(m_roi);
}

void ImageProcessing::threshold(int32_t level) {
    m_image.thresholdROI(m_roi, level);
}

void ImageProcessing::windowFilter(bool highPass, int32_t size, CZZimage* before) {
    // The earlier pixels are used only when they exist and match in width, height and colour mode;
    // otherwise the filter reads the image itself.
    const bool same = before != nullptr && before->hasPixels() && before->width() == m_image.width() &&
                      before->height() == m_image.height() && before->colourMode() == m_image.colourMode();
    m_image.windowfilter(highPass, same ? before : &m_image, m_roi, size);
}

void ImageProcessing::filter(Neighbourhood kind) {
    // kind is captured by value; an enumerator without a case here would run nothing.
    onRoiView([kind](CZZimage& view) {
        switch (kind) {
        case Neighbourhood::laplacian:
            view.laplacian();
            break;
        case Neighbourhood::modifiedLaplacian:
            view.modifiedlaplacian();
            break;
        case Neighbourhood::l3:
            view.lulul3();
            break;
        case Neighbourhood::u3:
            view.luluu3();
            break;
        case Neighbourhood::mlulu:
            view.mlulu();
            break;
        case Neighbourhood::min3x3:
            view.min3x3();
            break;
        }
    });
}

void ImageProcessing::customFilter(const CustomFilterSettings& filter) {
    // The weights are copied into a local array because customfilter takes a pointer, and the
    // array must live for the whole call.
    const std::array<int32_t, 9> weights = filter.weights();
    onRoiView(
        [&](CZZimage& view) { view.customfilter(weights.data(), filter.customfactor, filter.customoffset); });
}

void ImageProcessing::blur(float sigma) {
    onRoiView([sigma](CZZimage& view) { view.blur(sigma); });
}

void ImageProcessing::sumModifiedLaplacian(int32_t size) {
    onRoiView([size](CZZimage& view) { view.summodifiedlaplacian(size); });
}

std::optional<CPoint> ImageProcessing::traceSeed(int32_t x, int32_t y) const {
    const std::unique_ptr<CZZchildimage> view = m_image.childROI(m_roi);
    const int64_t cx = int64_t(x) - view->originX();
    int64_t cy = int64_t(y) - view->frameoriginy();
    // A field view has half the rows of the frame, so a row offset is halved: y 101 with frame
    // origin 1 gives 100, then row 50. An offset of 0 stays 0.
    if (cy > 0 && view->isField()) cy /= 2;
    // The bounds are checked in 64 bits after the subtraction, so a point left of or above the ROI
    // is refused instead of wrapping.
    if (cx < 0 || cy < 0 || cx >= view->width() || cy >= view->height()) return std::nullopt;
    return CPoint(int32_t(cx), int32_t(cy));
}

void ImageProcessing::traceCapillary(CPoint seed, const TraceSettings& trace) {
    // The seed must be in view pixels, as traceSeed gives them; image coordinates would misplace
    // it whenever the ROI does not start at the image's origin.
    onRoiView(
        [&](CZZimage& view) { view.tracecapillary(trace.tracethreshold, seed.x, seed.y, trace.tracewin); });
}

void ImageProcessing::findMinima(CDimList& list, const MinimaWindow& window) {
    // The list is emptied first so earlier results are never mixed in.
    list.RemoveAll();
    onRoiView([&](CZZimage& view) {
        view.findminima(&list, window.width, window.height, window.threshold, nullptr, nullptr);
        // The shift is made inside the lambda, while the view that holds the origin still exists.
        toImageCoordinates(list, view);
    });
}

void ImageProcessing::findMinimaTolerance(CDimList& list, int32_t threshold, int32_t tolerance) {
    list.RemoveAll();
    onRoiView([&](CZZimage& view) {
        view.findminima8(&list, threshold, tolerance, nullptr, nullptr);
        toImageCoordinates(list, view);
    });
}

void ImageProcessing::toImageCoordinates(CDimList& list, const CZZimage& view) const {
    // With an empty ROI no shift is applied, since the view is then the whole image.
    if (!m_roi.IsRectEmpty()) list.OffsetAll(CSize(view.originX(), view.frameoriginy()));
}

int32_t ImageProcessing::leadingInt(const std::string& text) {
    // strtoll where atoi would overflow.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // "12px" gives 12, "abc" gives 0, and "99999999999" is clamped to 2147483647.
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

float ImageProcessing::blurSigma(const std::string& text) {
    // strtod where atof would overflow; the kernel grows with sigma.
    const double value = std::strtod(text.c_str(), nullptr);
    // "2.5" gives 2.5, while "1e9", "inf" and "nan" give 0; negative values under 1e6 in magnitude
    // pass through unchanged.
    return std::isfinite(value) && std::fabs(value) < 1e6 ? float(value) : 0.0f;
}

std::optional<std::string> ImageProcessing::minimaWindowProblem(const MinimaWindow& window) {
    // A window below one pixel finds nothing sensible.
    if (window.width >= 1 && window.height >= 1) return std::nullopt;
    LogPrintf("find minima refused: window %i x %i\n", window.width, window.height);
    return formatted(
        "The minima window must be at least 1 x 1 pixels; %i x %i was given. Nothing was searched.",
        window.width, window.height);
}

std::optional<std::string> ImageProcessing::walkStartProblem(const CZZimage& image, int32_t x, int32_t y) {
    // A start point is accepted only in 0..width-1 and 0..height-1 of the whole image, not just
    // the ROI.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) return std::nullopt;
    LogPrintf("walk to minima refused: start (%i,%i) outside %ix%i\n", x, y, image.width(), image.height());
    return formatted("The start point (%i, %i) lies outside the image (%i x %i pixels).", x, y, image.width(),
                     image.height());
}

std::optional<std::string> ImageProcessing::subtractProblem(const CZZimage& image, const CZZimage& other,
                                                            const std::string& otherPath) {
    // Only width and height are compared; the colour mode is not checked.
    if (other.width() == image.width() && other.height() == image.height()) return std::nullopt;
    LogPrintf("subtract: %s is %ix%i, the image %ix%i; nothing subtracted\n", otherPath.c_str(),
              other.width(), other.height(), image.width(), image.height());
    return formatted("%s is %i x %i pixels and this image %i x %i. Only an image of the same size "
                     "can be subtracted; nothing was changed.",
                     otherPath.c_str(), other.width(), other.height(), image.width(), image.height());
}
