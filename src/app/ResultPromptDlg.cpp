/*
 * Shows the dialog modally through ui() and returns the code it gives.
 */
#include "app/ResultPromptDlg.h"

int CResultPromptDlg::DoModal() {
    return ui().DoModal(*this);
}
