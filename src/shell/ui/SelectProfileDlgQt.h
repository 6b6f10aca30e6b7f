#pragma once
// The Qt dialog "Vantrel Select Profile": the profile list with Add copy,
// remove and reset to default over CSelectProfileDlg.

#include <QDialog>

#include "shell/SelectProfileDlg.h"

class QListWidget;
class QPushButton;

class CSelectProfileDlgQt : public QDialog {
    Q_OBJECT
public:
    CSelectProfileDlgQt(SelectProfileData& data, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    CSelectProfileDlg& logic() { return m_logic; }

    void accept() override;
    // Runs the dialog on the data: IDOK or IDCANCEL.
    static int run(SelectProfileData& data, QWidget* parent);

    void addCopy();
    void remove();
    void resetToDefault();

private:
    void takeSelection();
    void fillList();

    CSelectProfileDlg m_logic;
    QListWidget* m_list;
};

// Registers the dialog for SelectProfileData; call before the start-up path setup.
void registerSelectProfileDialog();
