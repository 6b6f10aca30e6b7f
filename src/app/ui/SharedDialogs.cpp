/*
 * Registers the Qt runners for the input and result-prompt dialogs with the dialog registry.
 */
#include "app/ui/SharedDialogs.h"

#include "app/ui/InputDlgQt.h"
#include "app/ui/ResultPromptDlgQt.h"
#include "platform/framework/qt/QtUi.h"

void registerSharedDialogs() {
    registerDialog<CInputDlg>(&CInputDlgQt::run);
    registerDialog<CResultPromptDlg>(&CResultPromptDlgQt::run);
}
