// Loads the fuzzer's bytes as the dust-mask file through the image document, as an image
// opening with the dust filter on does, and repairs an image with what loaded. A damaged
// file leaves list 8 empty; a mask that loads is hidden, and repairing with it changes
// neither the image's size nor anything outside the mask's rectangles.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "FuzzBackReferences.h"
#include "FuzzContext.h"
#include "FuzzTempFolder.h"
#include "imagedoc/DustMaskLogic.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/profile/ProfileIni.h"

namespace {

std::unique_ptr<CZZimage> grey(int32_t w, int32_t h) {
    auto image = std::make_unique<CZZimage>(w, h, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image->row(y)[x] = uint8_t(x * 7 + y * 13);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTempFolder& folder = fuzzTempFolder("fuzz_dustmask");
    static const bool configured = [&] {
        theProfile.SetPath(folder.file("settings.ini"));
        theProfile.WriteString("dustmask", "filename", folder.file("mask.dm").c_str());
        return true;
    }();
    (void)configured;
    const std::string path = folder.file("mask.dm");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<ZBasicDoc>(); // deletes itself on close
    doc->m_quiet = 1;
    doc->m_image = grey(40, 30);
    doc->m_image->setOrigin(-5, 3);
    // Inputs of one size written within one tick of the file clock look like the file
    // refused before; each input is read.
    DustMaskLogic::forgetRefusal();
    doc->LoadDustMask();
    const CDimList& mask = doc->List(ZBasicDoc::kDustMaskList);
    if (!mask.IsEmpty() && !mask.hidden) __builtin_trap();
    doc->ApplyDustMask();
    if (doc->m_image->width() != 40 || doc->m_image->height() != 30) __builtin_trap();
    // Repairing changes only what lies inside a rectangle, never its border: the corner
    // pixels of the image stay as they were.
    const std::unique_ptr<CZZimage> before = grey(40, 30);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 29}, std::pair{39, 29}})
        if (doc->m_image->row(y)[x] != before->row(y)[x]) __builtin_trap();
    doc->EditDustMask();
    doc->RemoveDustMarks();
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
