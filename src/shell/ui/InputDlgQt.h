#pragma once
// The Qt dialog of CInputDlg ("Input"): the prompt above an edit line, OK and Cancel.

#include <QDialog>

#include "shell/InputDlg.h"

class QLabel;
class QLineEdit;

class CInputDlgQt : public QDialog {
    Q_OBJECT
public:
    CInputDlgQt(CInputDlg& data, QWidget* parent = nullptr);

    QLineEdit* valueEdit() const { return m_value; }

    // Takes the edited value into the data.
    void accept() override;

    // Runs the dialog on the data: IDOK or IDCANCEL.
    static int run(CInputDlg& data, QWidget* parent);

private:
    CInputDlg& m_data;
    QLabel* m_prompt;
    QLineEdit* m_value;
};
