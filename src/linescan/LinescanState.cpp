// The line scans' program-wide values as before start-up: no limit chart open and the
// shared field count at its start.

#include "charts/ZliveChartDoc.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/ProgramState.h"

namespace {

void resetLinescanState() {
    theCbvLimitChart = nullptr;
    theLineScanFieldCounter = 0;
}

} // namespace

VANTREL_STATE_RESET(linescan, resetLinescanState);
