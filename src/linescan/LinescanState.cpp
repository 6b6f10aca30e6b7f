// The line scans' program-wide values as before start-up: the shared field count at its
// start.

#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/ProgramState.h"

namespace {

void resetLinescanState() {
    theLineScanFieldCounter = 0;
}

} // namespace

VANTREL_STATE_RESET(linescan, resetLinescanState);
