// Reads the fuzzer's bytes as an own image file (".zzg"): whole, into rectangles of a
// frame and of a field image, and as raw 16-bit rows. An image that loads must write
// back and load again unchanged, and the pixel operations must cope with its size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSupport.h"
#include "imagecore/ZZimage.h"

namespace {

void exercise(CZZimage& image) {
    double mean = 0;
    uint8_t lo = 0, hi = 0, mode = 0, dark = 0, bright = 0;
    image.statsROI(CRect(1, 1, 9, 7), &mean, &lo, &hi);
    image.levels(32, &mode, &dark, &bright, 10);
    image.autolevelsROI(CRect(), &mode, &dark, &bright, 10);
    image.peakbrightness(5);
    ImageDisplayBits bits;
    image.preparedraw(&bits, DisplayContrast{});
    CMemStream bmp;
    image.savebmp(&bmp, DisplayContrast{});
    image.equalise(CRect(0, 0, 3, 3));
    image.removedust(CRect(1, 1, 6, 6));
    image.bayertogrey();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    {
        CMemStream in(bytes);
        CZZimage image;
        if (image.readfile(&in)) {
            CMemStream out;
            if (!image.writefile(&out)) __builtin_trap();
            out.rewind();
            CZZimage again;
            if (!again.readfile(&out) || !sameRows(image, again) || again.colourMode() != image.colourMode())
                __builtin_trap();
            exercise(image);
        }
    }
    for (int32_t interlace : {0, 2}) {
        CMemStream in(bytes);
        CZZimage target(16, 16, -1, interlace, ZZ_GREY);
        target.readROI(&in, 3, 2, 10, 10);
    }
    {
        CMemStream in(bytes);
        CZZimage raw(7, 3, -1, 0, ZZ_GREY);
        raw.readraw16(&in);
    }
    {
        CMemStream in(bytes);
        CZZimage image;
        if (image.loadheader(&in) > 0) image.readpixels(&in);
    }
    return 0;
}
