#pragma once
// "Export as AVI" on Qt: the playback rate and the step between exported frames, with
// "Recalculate rate" dividing the base rate by the step.

#include "platform/framework/qt/DataDialogQt.h"
#include "video/DynaCapDlgs.h"

class QLineEdit;

class AviExportDlgQt : public DataDialogQt<CAviExportDlg> {
public:
    AviExportDlgQt(CAviExportDlg& data, QWidget* parent);

    void recalculateRate();

private:
    bool take(CAviExportDlg& data) override;

    // What the dialog holds between presses of "Recalculate rate", as the user last had it taken.
    CAviExportDlg m_held;
    QLineEdit* m_rate;
    QLineEdit* m_step;
};

// Registers the dialog with QtUi; call once at start-up.
void registerAviExportDialog();
