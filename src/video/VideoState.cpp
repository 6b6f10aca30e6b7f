// The video documents' program-wide values as before start-up: the temporary folder not
// read yet and the export dialogs' base rate at its default.

#include "platform/base/ProgramState.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

namespace {

void resetVideoState() {
    theTempFolder.clear();
    CAviExportDlg::baseRate = CAviExportDlg{}.m_rate;
}

} // namespace

VANTREL_STATE_RESET(video, resetVideoState);
