#pragma once
// The one-line input dialog: the caller sets a prompt and a proposed value, runs
// it and reads the value back after OK (callers parse it with atoi or atof).

#include <string>

#include "platform/framework/Ui.h"

class CInputDlg : public DialogData {
public:
    CInputDlg() = default;

    std::string m_value;  // the edit line
    std::string m_prompt; // the text above it

    // IDOK or IDCANCEL.
    int DoModal();
};
