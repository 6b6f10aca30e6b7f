/*
 * Runs the dialog through the framework's ui().DoModal and returns its answer.
 */
#include "shell/InputDlg.h"

int CInputDlg::DoModal() {
    return ui().DoModal(*this);
}
