#pragma once
// The modeless Qt window of the threshold dialog over CThresholdDlg. At most one exists:
// theThresholdDlg holds it while its window lives and is cleared as it closes. Close, the
// close box and Esc destroy the window; the next opening makes a new one. An owner that
// goes first clears the data's view.

#include <QDialog>

#include "imagedoc/ThresholdDlg.h"

class QPushButton;
class QSlider;
class QSpinBox;

class CThresholdDlgQt : public QDialog {
    Q_OBJECT
public:
    // The window at once, on parent, not yet shown; view none, value 0.
    explicit CThresholdDlgQt(QWidget* parent = nullptr);
    ~CThresholdDlgQt() override;

    // What the owner fills (view, value, maximum) before showFields.
    CThresholdDlg& data() { return m_data; }
    // The value into the number, the slider from it.
    void showFields();
    // The number, as typed, into the value.
    void takeFields();

    QSlider* slider() const { return m_slider; }
    QSpinBox* valueBox() const { return m_value; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* closeButton() const { return m_close; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void release();
    void showControls();
    void apply();

    CThresholdDlg m_data;
    QSlider* m_slider = nullptr;
    QSpinBox* m_value = nullptr; // the edit 4373 and its spin button 4375 in one control
    QPushButton* m_apply = nullptr;
    QPushButton* m_close = nullptr;
};

// The one threshold dialog while its window exists, else null.
extern CThresholdDlgQt* theThresholdDlg;

// The dialog that exists, or a new one on parent; shown either way.
CThresholdDlgQt* OpenThresholdDlg(QWidget* parent);
