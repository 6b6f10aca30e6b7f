#pragma once
// The simple threshold, one logic for a still image and for every frame of a sequence: the
// Level dialog asks for the parameters with a preview on the image shown (grey levels below
// the level red), and each image is thresholded within its ROI, above the level 255, else 0.
// The document holds the parameters; the dialog works on a copy and gives it back whole.

#include <cstdint>
#include <functional>
#include <optional>

#include "imagecore/DisplayContrast.h"

class CZZimage;
class ImageProcessing;

struct SimpleThresholdParameters {
    int32_t level = 128; // 0-255

    bool operator==(const SimpleThresholdParameters&) const = default;
};

// The Level dialog over a copy of params, previewing on shown and redrawing through redraw:
// the copy as accepted on OK, nullopt on Cancel. Either way the preview goes when the dialog
// closes: shown's display colours are rebuilt at palette, through contrast.
std::optional<SimpleThresholdParameters> askSimpleThreshold(CZZimage& shown, const DisplayContrast& contrast,
                                                            const SimpleThresholdParameters& params,
                                                            int32_t palette, std::function<void()> redraw);

// The threshold on pixels (an image and its ROI).
void applySimpleThreshold(ImageProcessing& pixels, const SimpleThresholdParameters& params);
