// A decoded frame into the image's pixels: through the DIB reader, as a 24-bit bitmap
// turns grey; planar YUV of neutral chroma as its luma; grey RGB as its levels.

#include <cstring>

#include "imagecore/AviFile_readerParts.h"
#include "platform/base/Log.h"

bool CAviReader::Impl::deliver(const AVFrame* f, CZZimage* image, const ColourWeights& weights) {
    if (f->width != width || f->height != height || f->data[0] == nullptr) {
        LogPrintf("frame size %ix%i differs from the stream's %ix%i\n", f->width, f->height, width, height);
        return false;
    }
    if (isEightBit(f->format)) {
        // Indices go through the stream's palette as a bitmap's through its table: a grey
        // ramp keeps the bytes, any other palette gives the grey its colours show.
        if (!dib.shape(width, height, 8)) return false;
        const uint8_t* palette = f->format == AV_PIX_FMT_PAL8 ? f->data[1] : nullptr;
        // A decoder that was never handed the palette holds an empty one (a file read
        // without its index may give it none).
        if (palette && !formatPalette.empty() &&
            std::all_of(palette, palette + AVPALETTE_SIZE, [](uint8_t b) { return b == 0; }))
            palette = formatPalette.data();
        dib.setTable(palette);
        for (int y = 0; y < height; ++y)
            std::memcpy(dib.bits() + size_t(y) * size_t(dib.rowBytes()),
                        f->data[0] + ptrdiff_t(y) * f->linesize[0], size_t(width));
    } else {
        const AVPixFmtDescriptor* d = planarYuv8(f->format);
        const bool full = f->color_range == AVCOL_RANGE_JPEG || (d && std::strncmp(d->name, "yuvj", 4) == 0);
        if (d && chromaNeutral(f, d)) {
            makeLumaTable(full);
            return deliverLuma(f, image);
        }
        if (!dib.shape(width, height, 24)) return false;
        sws.reset(sws_getCachedContext(sws.release(), width, height, AVPixelFormat(f->format), width, height,
                                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) {
            LogPrintf("no conversion from pixel format %i\n", f->format);
            return false;
        }
        if (d) {
            // The matrix and range the stream declares; unmarked: BT.601, limited.
            const int* matrix = sws_getCoefficients(
                f->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(f->colorspace));
            sws_setColorspaceDetails(sws.get(), matrix, full, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                     1 << 16, 1 << 16);
        }
        // The converter writes rows in blocks of pixels and leaves a row's last block out
        // when the stride has no room for all of it, which a bitmap's rows need not have
        // (the last 2 to 6 pixels of frames 82, 102, 130 ... wide stayed black): such
        // frames are converted into rows with room for blocks of 16 and copied.
        const int wide = ((width + 15) & ~15) * 3;
        const bool roomy = wide <= dib.rowBytes();
        if (!roomy) bgr.resize(size_t(wide) * size_t(height) + 64);
        uint8_t* planes[4] = {roomy ? dib.bits() : bgr.data(), nullptr, nullptr, nullptr};
        const int lines[4] = {roomy ? dib.rowBytes() : wide, 0, 0, 0};
        if (sws_scale(sws.get(), f->data, f->linesize, 0, height, planes, lines) != height) return false;
        if (!roomy)
            for (int y = 0; y < height; ++y)
                std::memcpy(dib.bits() + size_t(y) * size_t(dib.rowBytes()),
                            bgr.data() + size_t(y) * size_t(wide), size_t(width) * 3);
        // An RGB frame whose every pixel is grey (a grey export through a lossless RGB
        // coder) is its levels, as a neutral YUV frame is its luma: the bitmap reader's
        // weighting truncates at every step and gives some levels one or two less.
        if (!d && greyThroughout())
            return deliverGrey(
                [&](uint8_t* out, ptrdiff_t stride) {
                    for (int y = 0; y < height; ++y)
                        std::memcpy(out + ptrdiff_t(y) * stride, greys.data() + size_t(y) * size_t(width),
                                    size_t(width));
                },
                image);
    }
    return image->readdib(dib.dib(), false, weights);
}

bool CAviReader::Impl::greyThroughout() {
    greys.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = dib.bits() + size_t(y) * size_t(dib.rowBytes());
        uint8_t* o = greys.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2]) return false;
            o[x] = p[0];
        }
    }
    return true;
}

// Luma as grey: as it is at full range, else 16..235 spread over 0..255.
void CAviReader::Impl::makeLumaTable(bool full) {
    if (lumaRange == int(full)) return;
    for (int y = 0; y < 256; ++y)
        lumaGrey[y] = uint8_t(full ? y : std::clamp((y - 16) * 255 * 2 / 219 + 1, 0, 511) / 2);
    lumaPairs.resize(65536);
    for (size_t i = 0; i < lumaPairs.size(); ++i)
        lumaPairs[i] = uint16_t(lumaGrey[i & 255] | lumaGrey[i >> 8] << 8);
    lumaRange = int(full);
}

bool CAviReader::Impl::deliverLuma(const AVFrame* f, CZZimage* image) {
    const auto mapRows = [&](uint8_t* out, ptrdiff_t stride) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = f->data[0] + ptrdiff_t(y) * f->linesize[0];
            uint8_t* o = out + ptrdiff_t(y) * stride;
            int x = 0;
            for (; x + 2 <= width; x += 2) {
                uint16_t two;
                std::memcpy(&two, in + x, 2);
                two = lumaPairs[two];
                std::memcpy(o + x, &two, 2);
            }
            for (; x < width; ++x)
                o[x] = lumaGrey[in[x]];
        }
    };
    return deliverGrey(mapRows, image);
}

bool CAviReader::Impl::deliverGrey(const std::function<void(uint8_t*, ptrdiff_t)>& mapRows, CZZimage* image) {
    // Straight into an image that is already a grey frame of this size (a movie's work
    // image); any other through the DIB reader, which makes it one.
    if (image->colourMode() == ZZ_GREY && image->interlace() == 0 && image->resize(width, height, 1)) {
        mapRows(image->row(0), image->stride());
        image->setFieldNumber(0);
        return true;
    }
    if (!dib.shape(width, height, 8)) return false;
    dib.setTable(nullptr);
    mapRows(dib.bits(), dib.rowBytes());
    return image->readdib(dib.dib(), false, ColourWeights{});
}
