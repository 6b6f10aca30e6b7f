/*
 * Ties the Input and Result data types to the run functions of their Qt dialogs.
 */
#include "shell/ui/SharedDialogs.h"

#include "platform/framework/qt/QtUi.h"
#include "shell/ui/InputDlgQt.h"
#include "shell/ui/ResultPromptDlgQt.h"

void registerSharedDialogs() {
    registerDialog<CInputDlg>(&CInputDlgQt::run);
    registerDialog<CResultPromptDlg>(&CResultPromptDlgQt::run);
}
