#pragma once
// The pixel operations behind the image document's processing commands, over one image and
// its region of interest (the whole image when the rectangle is empty), and the checks of
// what the user typed for them. The document asks for the parameters, keeps the undo copy,
// runs one of these, then notes, flags and redraws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imagecore/ZZchildimage.h"
#include "imagecore/ZZimage.h"
#include "platform/framework/Geometry.h"

class CDimList;
struct CustomFilterSettings;
struct TraceSettings;

// The window form of the minima search.
struct MinimaWindow {
    int32_t threshold = 128;
    int32_t width = 50;
    int32_t height = 50;
};

class ImageProcessing {
public:
    ImageProcessing(CZZimage& image, CRect roi) : m_image(image), m_roi(roi) {}

    // ---- on the ROI of the image
    void equalise();
    void negative();
    void threshold(int32_t level);
    // A window mean (low pass) or the difference from it (high pass). before: the pixels
    // before the step; when they match the image the filter reads them instead of a copy.
    void windowFilter(bool highPass, int32_t size, CZZimage* before);

    // ---- on a view over the ROI, as if it were the whole image
    enum class Neighbourhood { laplacian, modifiedLaplacian, l3, u3, mlulu, min3x3 };
    void filter(Neighbourhood kind);
    void customFilter(const CustomFilterSettings& filter);
    void blur(float sigma);
    void sumModifiedLaplacian(int32_t size);
    // Any other operation of a whole image, run on the view over the ROI.
    template <class Op> void onRoiView(Op op) {
        const std::unique_ptr<CZZchildimage> view = m_image.childROI(m_roi);
        op(static_cast<CZZimage&>(*view));
    }
    // The seed of a capillary trace at an image point, in the pixels of the view over the
    // ROI; nullopt outside the ROI.
    std::optional<CPoint> traceSeed(int32_t x, int32_t y) const;
    // Grows a capillary from the seed within the ROI and marks it black.
    void traceCapillary(CPoint seed, const TraceSettings& trace);
    // The minima of the ROI into list, emptied first, in image coordinates.
    void findMinima(CDimList& list, const MinimaWindow& window);
    void findMinimaTolerance(CDimList& list, int32_t threshold, int32_t tolerance);

    // ---- what the user typed, and what the commands refuse: the text to show, logged
    // (nullopt: accepted)
    // The leading whole number of a text, 0 when there is none, clamped to 32 bits.
    static int32_t leadingInt(const std::string& text);
    // A blur sigma from its text: 0, which blurs nothing, for no number and for a sigma no
    // kernel could hold.
    static float blurSigma(const std::string& text);
    static std::optional<std::string> minimaWindowProblem(const MinimaWindow& window);
    // A walk to the minima starts on the image.
    static std::optional<std::string> walkStartProblem(const CZZimage& image, int32_t x, int32_t y);
    // Only an image of the same size is subtracted.
    static std::optional<std::string> subtractProblem(const CZZimage& image, const CZZimage& other,
                                                      const std::string& otherPath);

private:
    // The minima finders work in the view's own pixels.
    void toImageCoordinates(CDimList& list, const CZZimage& view) const;

    CZZimage& m_image;
    CRect m_roi;
};
