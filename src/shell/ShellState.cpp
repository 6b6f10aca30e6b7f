// The shell's program-wide values as before start-up: settings at their defaults, no
// neighbour installed, no results or examination window open, no templates, no batch run
// and no database behind the application. The view attachers and the examination window's
// factory are registries the ui libraries fill with the same entries each time.

#include "platform/base/ProgramState.h"
#include "shell/Neighbours.h"
#include "shell/ResultOpeners.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"

namespace {

void resetShellState() {
    ResetSettingsGlobals();
    theLiveView = nullptr;
    theAutoLoadView = nullptr;
    theTav1 = nullptr;
    theTav1Doc = nullptr;
    theRecordingDoc = nullptr;
    theCameraLayer = nullptr;
    theCameraControllers = nullptr;
    useDustMask = 0;
    for (CResultDoc** results : {&theDiameterResults, &theImageResults, &theVoronoiResults, &theLoopResults,
                                 &theSlopeVelocityResults, &theMeasurementResults, &theFcfResults})
        *results = nullptr;
    theSelectExamDlg = nullptr;
    ReleaseTemplateHolders();
    theBatchMode = 0;
    theBatchAutoSave = 0;
    theBatchFailed = 0;
    theDatabaseOpener = nullptr;
    theDatabaseCloser = nullptr;
    theUnfiledSaveTold = false;
}

} // namespace

VANTREL_STATE_RESET(shell, resetShellState);
