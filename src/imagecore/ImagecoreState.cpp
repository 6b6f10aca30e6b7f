// The block-match sample points drawn again from seed 1.
// The encoder list, the grey-conversion tables and the kernels' scratch are worked out
// from the machine and their inputs alone.

#include "imagecore/RandomPointTable.h"
#include "imagecore/ZZimage.h"
#include "platform/base/ProgramState.h"

namespace {

void resetImagecoreState() {
    crtSrand(1);
}

} // namespace

VANTREL_STATE_RESET(imagecore, resetImagecoreState);
