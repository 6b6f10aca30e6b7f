// The charts' program-wide values as before start-up: no marker dialog open, no marker text
// held for the main window and no artifact filter dialog open. The chart windows' choices,
// the marker labels' count and the laser are the application context's, which its own reset
// puts back.

#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "platform/base/ProgramState.h"

namespace {

void resetChartsState() {
    theEditMarkerDlg = nullptr;
    markermsg::releaseHeldAtoms();
    theArtifactFilterDlg = nullptr;
}

} // namespace

VANTREL_STATE_RESET(charts, resetChartsState);
