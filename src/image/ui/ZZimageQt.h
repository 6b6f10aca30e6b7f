#pragma once
// Showing images with Qt: the image's buffer wrapped in a QImage without copying.

#include <QImage>

class QPainter;
class CZZimage;
struct ImageDisplayBits;

// A QImage over the prepared bits: Indexed8 with the display colours for grey images,
// 24-bit blue-green-red otherwise. It shares their memory (the image's own pixels, or
// the converted rows held in bits), so it is valid only while both live unchanged.
QImage ZZimageToQImage(const ImageDisplayBits& bits);

// Draws the image at its frame position in the painter's logical coordinates (the
// painter's transform does the zoom); a field image is stretched to twice its stored
// rows. Nothing without pixels. A view that redraws often passes its own bits, whose
// converted rows are then reused instead of allocated for every draw.
void DrawZZimage(QPainter& painter, CZZimage& image, ImageDisplayBits* reuse = nullptr);
