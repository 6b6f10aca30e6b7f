// Reads the fuzzer's bytes as a BMP file into a grey and a colour image, and as a
// packed DIB from the clipboard. An image that loads must survive being saved as a
// bitmap and loaded again unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSupport.h"
#include "imagecore/Dib.h"
#include "imagecore/ZZimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    for (int32_t mode : {ZZ_GREY, ZZ_RGB}) {
        CMemStream in(bytes);
        CZZimage image(1, 1, -1, 0, mode);
        if (!image.loadbmp(&in, ColourWeights{})) continue;
        CMemStream out;
        // Without the stretch a grey image's table gives its indices back.
        if (!image.savebmp(&out, DisplayContrast{.autoContrast = false})) __builtin_trap();
        out.rewind();
        CZZimage again(1, 1, -1, 0, image.colourMode());
        if (!again.loadbmp(&out, ColourWeights{}) || !sameRows(image, again)) __builtin_trap();
    }
    {
        CZZimage pasted(1, 1, -1, 0, ZZ_RGB);
        int32_t direction = 0;
        pasted.pastedib(bytes, &direction, ColourWeights{});
    }
    {
        CMemStream in(bytes);
        ReadDIBFile(&in);
        CMemStream again(bytes);
        std::vector<uint8_t> bits;
        ReadDIBHeaderBits(&again, &bits);
    }
    return 0;
}
