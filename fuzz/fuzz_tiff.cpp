// Reads the fuzzer's bytes as a TIFF file through libtiff, from memory, into a grey, a
// colour and a Bayer image. An image that loads must write and load again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
    for (int32_t mode : {ZZ_GREY, ZZ_RGB, ZZ_BAYER}) {
        CMemStream in(bytes);
        CZZimage image(1, 1, -1, 0, mode);
        if (!image.loadtiff(&in)) continue;
        CMemStream out;
        if (!image.savetiff(&out)) __builtin_trap();
        out.rewind();
        CZZimage again(1, 1, -1, 0, image.colourMode());
        if (!again.loadtiff(&out) || !sameRows(image, again)) __builtin_trap();
    }
    return 0;
}
