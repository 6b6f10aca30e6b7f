#pragma once
// "ROI or whole image": asked before the pixels are saved, exported or imported
// while the document has a region of interest.

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CRoiOrWholeDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_ROI_OR_WHOLE;
    enum Choice : int { regionOfInterest = 0, wholeImage = 1 };
    int choice = regionOfInterest;
};
