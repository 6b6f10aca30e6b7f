// Reads the fuzzer's bytes as a grid metafile, as Settings/Grid... and the Chalkley grid
// do. A damaged file must give no grid and a reason, never a read past its bytes; a grid
// that loads has points, a frame with room, and maps every point into the target square
// as a finite position.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imagedoc/MetafileGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const std::optional<MetafileGrid> grid = MetafileGrid::Read(data, size, &why);
    if (!grid) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (grid->shapes.empty() || grid->frame.Width() == 0 || grid->frame.Height() == 0) __builtin_trap();
    const CRect square = MetafileGrid::TargetSquare(2048, 1536);
    for (const MetafileShape& s : grid->shapes) {
        if (s.points.empty()) __builtin_trap();
        for (const CPoint& p : s.points) {
            double x = 0, y = 0;
            grid->Map(p, square, &x, &y);
            if (!std::isfinite(x) || !std::isfinite(y)) __builtin_trap();
        }
    }
    return 0;
}
