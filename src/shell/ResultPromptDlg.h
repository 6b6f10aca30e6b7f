#pragma once
// Shows a measured result and lets the user accept it, reject it or skip it.

#include <string>

#include "platform/framework/Ui.h"

class CResultPromptDlg : public DialogData {
public:
    // What DoModal returns for "Reject Value" (the button's id).
    static constexpr int IDREJECT = 4316;

    CResultPromptDlg() = default;

    std::string m_result; // the result text shown

    // IDOK for Accept, IDREJECT for Reject Value, IDCANCEL for Skip Use or closing.
    int DoModal();
};
