#pragma once
// The modeless Qt window of the Edit Marker dialog over CEditMarkerDlg: label,
// text, width, height and pole, and the default button "Update". Escape puts
// back what was last shown and keeps the window; closing applies, tells the
// view and destroys the window and the dialog.

#include <QDialog>

#include "charts/ChartMarkerEditor.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class MarkerEditDlgQt : public QDialog, public IEditMarkerWindow {
    Q_OBJECT
public:
    MarkerEditDlgQt(CEditMarkerDlg& dlg, QWidget* parent);
    ~MarkerEditDlgQt() override;

    void ShowFields() override;
    void TakeFields() override;
    void DestroyWindow() override;

    QLineEdit* labelEdit() const { return m_label; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    QSpinBox* poleBox() const { return m_pole; }
    QPushButton* updateButton() const { return m_update; }

    void reject() override;
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CEditMarkerDlg* m_dlg;
    QLineEdit* m_label = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QSpinBox* m_pole = nullptr;
    QPushButton* m_update = nullptr;
};

// Makes the Edit Marker dialog open its Qt window; called once at start-up.
void registerMarkerEditDialog();
