#pragma once
// The Qt dialog "Magnification" over CMagnificationDlg: the image's scale set above, the
// magnification table with its buttons below, and the current default.

#include <QDialog>

#include "imagedoc/MagnificationDlg.h"

class QLabel;
class QLineEdit;
class QListWidget;

class CMagnificationDlgQt : public QDialog {
    Q_OBJECT
public:
    CMagnificationDlgQt(CMagnificationDlg& data, QWidget* parent = nullptr);

    QLineEdit* xScaleEdit() const { return m_xscale; }
    QLineEdit* yScaleEdit() const { return m_yscale; }
    QLineEdit* nameEdit() const { return m_name; }
    QLabel* dateLabel() const { return m_date; }
    QListWidget* list() const { return m_list; }
    QLabel* defaultLabel() const { return m_default; }

    // Takes the fields into the data when they pass its validation.
    void accept() override;
    void reject() override;

    static int run(CMagnificationDlg& data, QWidget* parent);

private:
    void add();
    void select();
    void setDefault();
    void remove();

    // Reads the edits into the data; false, with a message, when a scale is no number.
    bool takeFields();
    void takeSelection();
    void showFields();
    void fillList();

    CMagnificationDlg& m_data;
    QLineEdit* m_xscale;
    QLineEdit* m_yscale;
    QLineEdit* m_name;
    QLabel* m_date;
    QListWidget* m_list;
    QLabel* m_default;
};

// Registers the dialog with QtUi; call once at start-up.
void registerMagnificationDialog();
