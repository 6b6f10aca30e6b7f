// Reads the fuzzer's bytes as a TIFF file through libtiff, from memory, into a grey, a
// colour and a Bayer image. An image that loads must write and load again unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSupport.h"
#include "imagecore/ZZimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    for (int32_t mode : {ZZ_GREY, ZZ_RGB, ZZ_BAYER}) {
        CMemStream in(bytes);
        CZZimage image(1, 1, -1, 0, mode);
        if (!image.loadtiff(&in, ColourWeights{})) continue;
        CMemStream out;
        if (!image.savetiff(&out)) __builtin_trap();
        out.rewind();
        CZZimage again(1, 1, -1, 0, image.colourMode());
        if (!again.loadtiff(&out, ColourWeights{}) || !sameRows(image, again)) __builtin_trap();
    }
    return 0;
}
