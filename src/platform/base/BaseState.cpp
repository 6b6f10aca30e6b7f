// The log's name and switch as before start-up set them, and every folder due a sweep for
// stale temporaries again. The temporary-file serial of FileReplacement is left counting: a
// name it gives is only ever tried with O_EXCL.

#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramState.h"

namespace {

void resetBaseState() {
    theLogFileName = "zz.log";
    theLogEnabled = false;
    FileReplacement::forgetSweptFolders();
}

} // namespace

VANTREL_STATE_RESET(base, resetBaseState);
