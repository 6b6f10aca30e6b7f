#pragma once
// The modeless Qt window of the threshold dialog over CThresholdDlg. At most one exists:
// the context's modeless windows hold it while its window lives and let it go as it
// closes (thresholdDlgIn). Close, the close box and Esc destroy the window; the next
// opening makes a new one. An owner that goes first clears the data's view.

#include <QDialog>

#include "imagedoc/ThresholdDlg.h"
#include "shell/ModelessWindows.h"

class QPushButton;
class QSlider;
class QSpinBox;

class CThresholdDlgQt : public QDialog, public ModelessWindow {
    Q_OBJECT
public:
    // The window at once, on parent, not yet shown; view none, value 0. It is the threshold
    // dialog of windows unless another is.
    explicit CThresholdDlgQt(ModelessWindows& windows, QWidget* parent = nullptr);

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
    void showControls();
    void apply();

    CThresholdDlg m_data;
    QSlider* m_slider = nullptr;
    QSpinBox* m_value = nullptr; // the edit 4373 and its spin button 4375 in one control
    QPushButton* m_apply = nullptr;
    QPushButton* m_close = nullptr;
};

// The one threshold dialog of windows while its window exists, else null.
inline CThresholdDlgQt* thresholdDlgIn(const ModelessWindows* windows) {
    return modelessWindowIn<CThresholdDlgQt>(windows, ModelessSlot::Threshold);
}

// The dialog of windows that exists, or a new one on parent; shown either way.
CThresholdDlgQt* OpenThresholdDlg(ModelessWindows& windows, QWidget* parent);
