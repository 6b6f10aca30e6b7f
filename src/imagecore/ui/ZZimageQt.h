#pragma once
// Showing images with Qt: the image's buffer wrapped in a QImage without copying.

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "imagecore/ZZimage.h"

class QPainter;

// A QImage over the prepared bits: Indexed8 with the display colours for grey images,
// 24-bit blue-green-red otherwise. It shares their memory (the image's own pixels, or
// the converted rows held in bits), so it is valid only while both live unchanged.
QImage ZZimageToQImage(const ImageDisplayBits& bits);

// Draws the image at its frame position in the painter's logical coordinates (the
// painter's transform does the zoom); a field image is stretched to twice its stored
// rows. Nothing without pixels. A view that redraws often passes its own bits, whose
// converted rows are then reused instead of allocated for every draw.
void DrawZZimage(QPainter& painter, CZZimage& image, const DisplayContrast& contrast,
                 ImageDisplayBits* reuse = nullptr);

// What a view keeps between zoomed draws so that a paint allocates nothing.
struct ZoomedImageCache {
    ImageDisplayBits bits;
    QImage out;
    std::vector<int32_t> columns;
};

// Paints the part of the image that falls into the client rectangle 'device' at zoom
// num/den, the window origin (image units) at client (0, 0): device = (image - origin)
// x num / den, as the screen mapping of the image views has it. Each client pixel takes
// the image pixel it lies in (a stretch without smoothing); only visible pixels are
// converted, so the cost follows the client area, not the image. The painter must
// have no transform. Nothing without pixels or with a zoom of 0.
void DrawZZimageZoomed(QPainter& painter, CZZimage& image, const DisplayContrast& contrast, int32_t num,
                       int32_t den, QPoint windowOrigin, const QRect& device, ZoomedImageCache& cache);
