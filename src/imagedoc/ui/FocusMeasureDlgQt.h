#pragma once
// The Qt dialog "Focus Measurement" over CFocusMeasureDlg: the Enable box and four whole
// numbers, taken as typed on OK.

#include <QDialog>

#include "imagedoc/FocusMeasureDlg.h"

class QCheckBox;
class QLineEdit;

class CFocusMeasureDlgQt : public QDialog {
    Q_OBJECT
public:
    CFocusMeasureDlgQt(CFocusMeasureDlg& data, QWidget* parent = nullptr);

    QCheckBox* enableBox() const { return m_enable; }
    QLineEdit* gapEdit() const { return m_gap; }
    QLineEdit* thresholdEdit() const { return m_threshold; }
    QLineEdit* boxEdit() const { return m_box; }
    QLineEdit* methodEdit() const { return m_method; }

    // Takes the fields into the data; a field that is no whole number keeps the dialog open.
    void accept() override;
    void reject() override;

    static int run(CFocusMeasureDlg& data, QWidget* parent);

private:
    CFocusMeasureDlg& m_data;
    QCheckBox* m_enable;
    QLineEdit* m_gap;
    QLineEdit* m_threshold;
    QLineEdit* m_box;
    QLineEdit* m_method;
};

// Registers the dialog with QtUi; call once at start-up.
void registerFocusMeasureDialog();
