#pragma once
// The New Exam dialog: the measurement site and a comment for a CNewExamDlg.

#include <QDialog>

class CNewExamDlg;
class QLineEdit;

class NewExamDlgQt : public QDialog {
    Q_OBJECT
public:
    NewExamDlgQt(CNewExamDlg& data, QWidget* parent = nullptr);

    // Start: the data's own check first; a site that cannot name a folder is
    // reported and the dialog stays open.
    void accept() override;
    void reject() override;

private:
    CNewExamDlg& m_data;
    QLineEdit* m_site;
    QLineEdit* m_comment;
};
