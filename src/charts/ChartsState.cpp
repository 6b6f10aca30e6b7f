// The charts' program-wide values as before start-up: no marker text held for the main
// window. The chart windows' choices, the marker labels' count, the laser and the modeless
// chart dialogs are the application context's, which its own reset puts back.

#include "charts/ChartMarker.h"
#include "platform/base/ProgramState.h"

namespace {

void resetChartsState() {
    markermsg::releaseHeldAtoms();
}

} // namespace

VANTREL_STATE_RESET(charts, resetChartsState);
