// The charts' program-wide values as before start-up: the chart toggles and the marker
// labels from the start, no marker dialog open, no marker text held for the main window,
// the review's pulse window of 10 samples and the laser off.

#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ChartResults.h"
#include "charts/ChartViewLogic.h"
#include "charts/ReviewCalculations.h"
#include "charts/Tav1Doc.h"
#include "charts/ZchartDoc.h"
#include "platform/base/ProgramState.h"

namespace {

void resetChartsState() {
    editNewMarks = 0;
    linkYAxes = 1;
    markerLabelCounter = 0;
    markerMode = 0;
    theEditMarkerDlg = nullptr;
    markermsg::releaseHeldAtoms();
    theTav1Laser = 0;
    theArtifactFilterDlg = nullptr;
    review::thePulseWindowHalfWidth = 10;
}

} // namespace

VANTREL_STATE_RESET(charts, resetChartsState);
