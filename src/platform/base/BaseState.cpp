// The log's name and switch as before start-up set them, the system's memory figures,
// every folder due a sweep for stale temporaries again, and every kernel free to take its
// best copy. The temporary-file serial of FileReplacement is left counting: a name it
// gives is only ever tried with O_EXCL.

#include "platform/base/FileReplacement.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramState.h"

namespace {

void resetBaseState() {
    theLogFileName = "zz.log";
    theLogEnabled = false;
    SetMemoryStatusSource(nullptr);
    FileReplacement::forgetSweptFolders();
    LimitKernelCopies(KernelCopy::Avx2);
}

} // namespace

VANTREL_STATE_RESET(base, resetBaseState);
