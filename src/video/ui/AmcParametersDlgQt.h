#pragma once
// "Movement correction Parameters" on Qt: the edits, the method, region-mode and
// reference-image buttons and the three switches of a movement-correction run.

#include "platform/framework/qt/DataDialogQt.h"
#include "video/AmcCommands.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

class AmcParametersDlgQt : public DataDialogQt<CAmcParametersDlg> {
public:
    AmcParametersDlgQt(CAmcParametersDlg& data, QWidget* parent);

private:
    bool take(CAmcParametersDlg& data) override;

    QLineEdit* m_range;
    QLineEdit* m_resolution;
    QLineEdit* m_step;
    QLineEdit* m_window;
    QLineEdit* m_limit;
    QLineEdit* m_lowpass;
    QLineEdit* m_threshold;
    QLineEdit* m_ref;
    QButtonGroup* m_method;
    QButtonGroup* m_regionMode;
    QButtonGroup* m_basemethod;
    QCheckBox* m_restart;
    QCheckBox* m_autothreshold;
    QCheckBox* m_showProgress;
};

// Registers the dialog with QtUi; call once at start-up.
void registerAmcParametersDialog();
