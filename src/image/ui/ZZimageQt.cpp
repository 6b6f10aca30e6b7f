/*
 * Wraps the display bits that CZZimage::preparedraw fills in a QImage over the same memory and
 * draws it into the painter's target rectangle, unsmoothed.
 */
#include "image/ui/ZZimageQt.h"

#include <QList>
#include <QPainter>

#include "image/ZZimage.h"

QImage ZZimageToQImage(const ImageDisplayBits& bits) {
    if (bits.bits == nullptr || bits.width <= 0 || bits.height <= 0) return QImage();
    if (!bits.indexed)
        return QImage(bits.bits, bits.width, bits.height, bits.bytesPerLine, QImage::Format_BGR888);
    QImage image(bits.bits, bits.width, bits.height, bits.bytesPerLine, QImage::Format_Indexed8);
    // Indexed8 needs a full table of 256 colours; qRgb makes each entry opaque.
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = bits.colours[size_t(i)];
        colours[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    image.setColorTable(colours);
    return image;
}

void DrawZZimage(QPainter& painter, CZZimage& image, ImageDisplayBits* reuse) {
    ImageDisplayBits own;
    // Bits passed in keep their buffers across draws. own lives until the function returns, which
    // is after drawImage has read wrapped, since wrapped shares its memory.
    ImageDisplayBits& bits = reuse ? *reuse : own;
    if (!image.preparedraw(&bits)) return;
    const QImage wrapped = ZZimageToQImage(bits);
    if (wrapped.isNull()) return;
    const CRect& t = bits.target;
    painter.save();
    // Pixels stay pixels when zoomed, as with a colour-on-colour stretch.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(t.left, t.top, t.Width(), t.Height()), wrapped,
                      QRect(0, 0, bits.width, bits.height));
    painter.restore();
}
