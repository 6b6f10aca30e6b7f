// The FTP library's program-wide values as before start-up: no password known, the
// store not chosen yet.

#include "platform/base/ProgramState.h"
#include "platform/ftp/PasswordStore.h"

VANTREL_STATE_RESET(ftp, resetPasswordStore);
