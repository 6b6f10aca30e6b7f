// Reads the fuzzer's bytes as a BMP file into a grey and a colour image, and as a
// packed DIB from the clipboard. An image that loads must survive being saved as a
// bitmap and loaded again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Dib.h"
#include "image/ZZimage.h"

namespace {

bool sameRows(const CZZimage& a, const CZZimage& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.rowBytes() != b.rowBytes()) return false;
    if (a.rowBytes() == 0) return true;
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.rowBytes())) != 0) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    for (int32_t mode : {ZZ_GREY, ZZ_RGB}) {
        CMemStream in(bytes);
        CZZimage image(1, 1, -1, 0, mode);
        if (!image.loadbmp(&in)) continue;
        AutoContrastOn = 0; // a grey image's table must give its indices back
        CMemStream out;
        if (!image.savebmp(&out)) __builtin_trap();
        out.rewind();
        CZZimage again(1, 1, -1, 0, image.colourMode());
        if (!again.loadbmp(&out) || !sameRows(image, again)) __builtin_trap();
    }
    {
        CZZimage pasted(1, 1, -1, 0, ZZ_RGB);
        int32_t direction = 0;
        pasted.pastedib(bytes, &direction);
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
