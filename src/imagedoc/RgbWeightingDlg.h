#pragma once
// Dialog 8062 "RGB weighting": the weights of red, green and blue in the grey value of a
// colour file on import. Taken as typed: neither checked nor normalised.

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CRgbWeightingDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_RGB_WEIGHTING;
    enum : int { IDC_RED = 4312, IDC_GREEN = 4199, IDC_BLUE = 4033 };

    double m_red = 0.0;   // edit 4312 "&Red weighting"
    double m_green = 0.0; // edit 4199 "&Green weighting"
    double m_blue = 0.0;  // edit 4033 "&Blue weighting"
};
