// Pastes the fuzzer's bytes as a "CDim" clipboard record, as another program
// may have left them. Every refusal must be a CArchiveException; whatever is
// accepted is added to a list, dragged and turned far across the image without
// overflow (UndefinedBehaviorSanitizer), and copied out again to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imagedoc/DimList.h"
#include "imagedoc/ImageTools.h"
#include "platform/framework/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<CDim> dim;
    try {
        dim = dimFromClipboardBytes(bytes);
    } catch (const CArchiveException&) {
        return 0;
    }
    if (!dim) return 0;
    const std::vector<uint8_t> copied = dimClipboardBytes(*dim);
    if (dimFromClipboardBytes(copied)->points != dim->points) std::abort();

    CDimList list;
    const int32_t i = list.AddCopy(dim.get());
    if (i < 0) return 0;
    list.MoveWithSelection(i, {1 << 24, -(1 << 24)});
    list.RotateToPoint(i, {-(1 << 24), 1 << 24});
    list.RotateSelection(i, 2.5);
    return 0;
}
