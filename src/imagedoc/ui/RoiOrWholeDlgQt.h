#pragma once
// The Qt dialog "ROI or whole image" over CRoiOrWholeDlg: two choices, the region of
// interest selected when it opens.

#include <QDialog>

#include "imagedoc/RoiOrWholeDlg.h"

class QRadioButton;

class CRoiOrWholeDlgQt : public QDialog {
public:
    CRoiOrWholeDlgQt(CRoiOrWholeDlg& data, QWidget* parent = nullptr);

    QRadioButton* roiButton() const { return m_roi; }
    QRadioButton* wholeButton() const { return m_whole; }

    void accept() override;

    static int run(CRoiOrWholeDlg& data, QWidget* parent);

private:
    CRoiOrWholeDlg& m_data;
    QRadioButton* m_roi = nullptr;
    QRadioButton* m_whole = nullptr;
};

void registerRoiOrWholeDialog();
