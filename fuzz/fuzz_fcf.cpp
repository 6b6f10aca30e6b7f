// Opens the fuzzer's bytes as an FCF document (".zzfcf") with its raw planes
// (".zzrawfcf") through the document, as File > Open does: the first two bytes give the
// length of the document's part, the rest is the planes file; the image the document
// names lies beside them ("in.bmp", 8 x 6). A damaged file is refused; planes of any size
// or content are read, shown, measured and saved; nothing may crash or leak. A document
// that opens has planes of its image's size, and what it saves opens again with the same
// planes, bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzContext.h"
#include "FuzzTempFolder.h"
#include "imagecore/ZZimage.h"
#include "video/FcfDoc.h"

namespace {

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool samePlane(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

const FuzzTempFolder& folder() {
    static const FuzzTempFolder& f = []() -> const FuzzTempFolder& {
        const FuzzTempFolder& made = fuzzTempFolder("fuzz_fcf");
        CZZimage image(8, 6, -1, 0, ZZ_GREY);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                image.row(y)[x] = uint8_t(x * 30 + y);
        if (!image.save(made.file("in.bmp"), 0, 0, 8, 6, DisplayContrast{})) __builtin_trap();
        return made;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t docBytes = std::min(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const std::string path = folder().file("in.zzfcf");
    const std::string raw = folder().file("in.zzrawfcf");
    if (!writeFile(path, data + 2, docBytes) || !writeFile(raw, data + 2 + docBytes, size - 2 - docBytes))
        return 0;

    auto* doc = newFuzzDoc<fcfdoc>(); // deletes itself on close
    doc->m_quiet = 1;
    if (doc->OnOpenDocument(path)) {
        const CZZimage* image = doc->GetImage();
        const FcfPlanes& p = doc->Planes();
        if (image == nullptr) __builtin_trap();
        if (p.complete() && (p.width != image->width() || p.height != image->frameheight())) __builtin_trap();
        for (int32_t plane = kPlaneFcf; plane <= kPlaneMask; ++plane)
            doc->DisplayPlane(plane);
        (void)doc->Statistics();
        doc->m_autoThreshold = 0;
        const std::string saved = folder().file("out.zzfcf");
        if (p.complete() && doc->OnSaveDocument(saved)) {
            auto* back = newFuzzDoc<fcfdoc>();
            back->m_quiet = 1;
            back->m_autoThreshold = 0;
            if (!back->OnOpenDocument(saved)) __builtin_trap();
            const FcfPlanes& q = back->Planes();
            if (!samePlane(p.flux, q.flux) || !samePlane(p.conc, q.conc)) __builtin_trap();
            // An old document's MASK is never read back.
            if (!back->m_useConc && !samePlane(p.mask, q.mask)) __builtin_trap();
            back->OnCloseDocument();
        }
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    unlink(raw.c_str());
    return 0;
}
