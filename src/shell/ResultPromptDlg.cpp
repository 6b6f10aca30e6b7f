/*
 * Shows the prompt through the platform UI and returns the button's code.
 */
#include "shell/ResultPromptDlg.h"

int CResultPromptDlg::DoModal() {
    return ui().DoModal(*this);
}
