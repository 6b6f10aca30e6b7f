/*
 * Shows the dialog modally through ui() and returns the code it gives.
 */
#include "app/InputDlg.h"

int CInputDlg::DoModal() {
    return ui().DoModal(*this);
}
