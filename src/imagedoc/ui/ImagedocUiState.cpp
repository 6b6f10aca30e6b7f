// No printer of our own set up. The dimension canvas keeps the texts it laid out: a layout
// depends on its text and font alone.

#include "imagedoc/ui/ImagePrintQt.h"
#include "platform/base/ProgramState.h"

namespace {

void resetImagedocUiState() {
    forgetOwnPrinter();
}

} // namespace

VANTREL_STATE_RESET(imagedoc_ui, resetImagedocUiState);
