#pragma once
// The state of a flow computation while it runs, owned by its video document.

#include <cstdint>

#include "imagecore/Movie.h"
#include "video/FcfPlanes.h"

class fcfdoc;
class CDynaCapDoc;

struct FcfRun {
    FcfBlockPlan plan;   // first, last (exclusive) and n, the frames per block
    int32_t current = 0; // first frame of the next block
    int32_t coveringWidth = 0;
    int32_t coveringHeight = 0;
    int32_t coveringX = 0;
    int32_t coveringY = 0;
    fcfdoc* fcf = nullptr;           // receives each block's planes; not owned
    CDynaCapDoc* movieDoc = nullptr; // collects each block's FCF image as a frame; not owned
    CDifferenceWork work;            // the difference maps' planes, cleared for each block
};
