/*
 * Paints the display bits that CZZimage::preparedraw produces. DrawZZimage wraps those bits in a
 * QImage without copying and lets QPainter stretch them into the target rectangle without
 * smoothing. DrawZZimageZoomed instead maps each device column and row through the zoom fraction
 * num/den and the window origin to a stored pixel. It builds only the visible part as an RGB32
 * image and keeps the bits, the column map and that image in a ZoomedImageCache between calls.
 */
#include "imagecore/ui/ZZimageQt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QList>
#include <QPainter>

#include "imagecore/ZZimage.h"

// The QImage is built on the caller's buffer without copying, so it is valid only while the
// ImageDisplayBits keep their memory. Three-byte pixels are shown as BGR888; indexed pixels get a
// 256-entry table from the RGBQUAD colours.
QImage ZZimageToQImage(const ImageDisplayBits& bits) {
    if (bits.bits == nullptr || bits.width <= 0 || bits.height <= 0) return QImage();
    if (!bits.indexed)
        return QImage(bits.bits, bits.width, bits.height, bits.bytesPerLine, QImage::Format_BGR888);
    QImage image(bits.bits, bits.width, bits.height, bits.bytesPerLine, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = bits.colours[size_t(i)];
        colours[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    image.setColorTable(colours);
    return image;
}

void DrawZZimage(QPainter& painter, CZZimage& image, const DisplayContrast& contrast,
                 ImageDisplayBits* reuse) {
    ImageDisplayBits own;
    // With reuse the display buffer survives between paints; otherwise it lives only in this call,
    // which is long enough since the wrapped image is drawn before returning.
    ImageDisplayBits& bits = reuse ? *reuse : own;
    if (!image.preparedraw(&bits, contrast)) return;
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

namespace {

// C++ division truncates toward zero, so the quotient is lowered when the remainder is non-zero
// and the signs differ: floorDiv(-7, 2) gives q = -3, remainder -1, result -4.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The stored pixel (column or row) that client position d shows; -1 outside the image.
int32_t sourceIndex(int64_t d, int32_t num, int32_t den, int32_t origin, int32_t targetStart,
                    int32_t targetLength, int32_t stored) {
    // Client position to frame position is origin plus floor(d * den / num), then the offset in
    // the target is scaled to the stored count. With num 2, den 1, origin 0, a target from 0 of
    // length 100 and 50 stored pixels, d = 7 gives frame 3, then 3 * 50 / 100 = 1.
    const int64_t frame = origin + floorDiv(d * den, num);
    const int64_t inside = frame - targetStart;
    if (inside < 0 || inside >= targetLength) return -1;
    return int32_t(inside * stored / targetLength);
}

} // namespace

void DrawZZimageZoomed(QPainter& painter, CZZimage& image, const DisplayContrast& contrast, int32_t num,
                       int32_t den, QPoint windowOrigin, const QRect& device, ZoomedImageCache& cache) {
    if (num <= 0 || den <= 0 || device.isEmpty()) return;
    ImageDisplayBits& bits = cache.bits;
    if (!image.preparedraw(&bits, contrast) || bits.bits == nullptr || bits.width <= 0 || bits.height <= 0)
        return;
    const CRect& t = bits.target;
    if (t.Width() <= 0 || t.Height() <= 0) return;

    // The client columns and rows that show the image form one run each, since the
    // mapping is monotonic.
    cache.columns.resize(size_t(device.width()));
    int32_t x0 = -1, x1 = -1;
    for (int32_t i = 0; i < device.width(); ++i) {
        const int32_t c = sourceIndex(int64_t(device.left()) + i, num, den, windowOrigin.x(), t.left,
                                      t.Width(), bits.width);
        cache.columns[size_t(i)] = c;
        if (c >= 0) {
            if (x0 < 0) x0 = i;
            x1 = i + 1;
        }
    }
    if (x0 < 0) return;
    int32_t y0 = -1, y1 = -1;
    for (int32_t j = 0; j < device.height(); ++j) {
        if (sourceIndex(int64_t(device.top()) + j, num, den, windowOrigin.y(), t.top, t.Height(),
                        bits.height) < 0)
            continue;
        if (y0 < 0) y0 = j;
        y1 = j + 1;
    }
    if (y0 < 0) return;

    // The output image only grows and is never shrunk, so a smaller area reuses the larger buffer;
    // only its top-left w x h part is drawn.
    const int32_t w = x1 - x0, h = y1 - y0;
    if (cache.out.width() < w || cache.out.height() < h || cache.out.format() != QImage::Format_RGB32)
        cache.out =
            QImage(std::max(w, cache.out.width()), std::max(h, cache.out.height()), QImage::Format_RGB32);
    std::array<QRgb, 256> lut{};
    if (bits.indexed) {
        for (size_t i = 0; i < 256; ++i)
            lut[i] = qRgb(bits.colours[i].rgbRed, bits.colours[i].rgbGreen, bits.colours[i].rgbBlue);
    }
    // Shifted by x0 so out[i] belongs to device column x0 + i. Every entry in the run is
    // non-negative because the visible columns are contiguous.
    const int32_t* columns = cache.columns.data() + x0;
    int32_t previousRow = -1;
    for (int32_t j = 0; j < h; ++j) {
        auto* out = reinterpret_cast<QRgb*>(cache.out.scanLine(j));
        const int32_t row = sourceIndex(int64_t(device.top()) + y0 + j, num, den, windowOrigin.y(), t.top,
                                        t.Height(), bits.height);
        // Zoomed in, client rows repeat the row above.
        if (row == previousRow) {
            std::memcpy(out, cache.out.scanLine(j - 1), size_t(w) * sizeof(QRgb));
            continue;
        }
        previousRow = row;
        const uint8_t* src = bits.bits + size_t(row) * size_t(bits.bytesPerLine);
        if (bits.indexed) {
            for (int32_t i = 0; i < w; ++i)
                out[i] = lut[src[columns[i]]];
        } else {
            for (int32_t i = 0; i < w; ++i) {
                const uint8_t* p = src + size_t(columns[i]) * 3;
                // The display bits store blue, green, red, so the bytes are swapped into qRgb's
                // red, green, blue order.
                out[i] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    // The partial image is placed at the device position of its first visible column and row.
    painter.drawImage(QPoint(device.left() + x0, device.top() + y0), cache.out, QRect(0, 0, w, h));
}
