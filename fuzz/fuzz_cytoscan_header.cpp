// Reads the fuzzer's bytes as a Cytoscan header: listed, then its values taken. Nothing
// may crash; a header that is taken has a frame size and count the limits allow and a
// magnification above 0.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagecore/XmlHeader.h"
#include "video/CytoscanHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string listing;
    XmlFlatten(text, &listing);
    const std::string* const inputs[] = {&listing, &text};
    for (const std::string* s : inputs) {
        CytoscanHeader h;
        const CytoscanLimits limits;
        if (parseCytoscanHeader(*s, &h, limits)) continue;
        if (h.width < 1 || h.width > limits.maxSide || h.height < 1 || h.height > limits.maxSide)
            std::abort();
        if (h.frames > limits.maxFrames) std::abort();
        if (h.magnification && !(std::isfinite(*h.magnification) && *h.magnification > 0)) std::abort();
    }
    return 0;
}
