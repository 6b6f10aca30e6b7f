#pragma once
// The Qt dialog of CResultPromptDlg ("Result"): the result text and the buttons
// Accept (IDOK, the default), Reject Value (IDREJECT) and Skip Use (IDCANCEL,
// also Escape and the close box).

#include <QDialog>

#include "shell/ResultPromptDlg.h"

class QPushButton;

class CResultPromptDlgQt : public QDialog {
    Q_OBJECT
public:
    CResultPromptDlgQt(const CResultPromptDlg& data, QWidget* parent = nullptr);

    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* rejectValueButton() const { return m_rejectValue; }
    QPushButton* skipButton() const { return m_skip; }

    // The DoModal result of how the dialog ended.
    int code() const;

    static int run(CResultPromptDlg& data, QWidget* parent);

private:
    QPushButton* m_accept;
    QPushButton* m_rejectValue;
    QPushButton* m_skip;
};
