#pragma once
// The Qt dialogs of the instrument input document's settings: input buffers, auxiliary
// inputs, input channel and hardware. Registered for their dialog data by
// registerTav1Dialogs().

#include <QDialog>

#include "charts/Tav1Dlgs.h"
#include "platform/framework/qt/DataDialogQt.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Dialog 8070: every edit refreshes the three "Memory required" labels.
class CInputSettingsDlgQt : public DataDialogQt<CInputSettingsDlg> {
public:
    CInputSettingsDlgQt(CInputSettingsDlg& data, QWidget* parent);

    QLabel* memoryLabel(int buffer) const { return m_memory[buffer]; }

private:
    bool take(CInputSettingsDlg& data) override;
    // The fields as they stand, for the memory labels; false while one is no number.
    bool read(CInputSettingsDlg& data) const;
    void refreshMemory();

    QLineEdit* m_rate;
    QCheckBox* m_enabled[3];
    QLineEdit* m_hms[3][3];
    QLabel* m_memory[3];
    QRadioButton* m_fft64;
    QRadioButton* m_fft256;
    QButtonGroup* m_mode;
};

class CAuxInputsDlgQt : public DataDialogQt<CAuxInputsDlg> {
public:
    CAuxInputsDlgQt(CAuxInputsDlg& data, QWidget* parent);

private:
    bool take(CAuxInputsDlg& data) override;
    QCheckBox* m_boxes[7];
};

class CInputChannelDlgQt : public DataDialogQt<CInputChannelDlg> {
public:
    CInputChannelDlgQt(CInputChannelDlg& data, QWidget* parent);

private:
    bool take(CInputChannelDlg& data) override;
    QButtonGroup* m_group;
};

class CHardwareSettingsDlgQt : public DataDialogQt<CHardwareSettingsDlg> {
public:
    CHardwareSettingsDlgQt(CHardwareSettingsDlg& data, QWidget* parent);

private:
    bool take(CHardwareSettingsDlg& data) override;
    QCheckBox* m_reset;
    QLineEdit* m_address;
};

void registerTav1Dialogs();
