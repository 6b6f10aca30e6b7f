#pragma once
// The modeless Qt dialog "Auto Brightness" over CAutoBrightnessDlg. The window owns its
// data; closing it (Esc or the close box) hands the focus back to its parent, the live
// view, and deletes the window. While it is shown a timer refreshes the readouts.

#include <QDialog>
#include <QTimer>

#include "imagedoc/AutoBrightnessDlg.h"

class QLabel;
class QLineEdit;

class CAutoBrightnessDlgQt : public QDialog {
    Q_OBJECT
public:
    explicit CAutoBrightnessDlgQt(QWidget* parent = nullptr, CAutoFlashControl& control = theFlashControl);

    QLineEdit* targetEdit() const { return m_target; }
    QLineEdit* goodErrorEdit() const { return m_goodError; }
    QLineEdit* noTissueEdit() const { return m_noTissue; }
    QLineEdit* flashMinEdit() const { return m_flashMin; }
    QLineEdit* flashMaxEdit() const { return m_flashMax; }
    QLineEdit* timeConstantEdit() const { return m_timeConstant; }
    QLineEdit* gainEdit() const { return m_gain; }
    QLineEdit* rowsEdit() const { return m_rows; }
    QLabel* brightnessLabel() const { return m_brightness; }
    QLabel* lastGoodLabel() const { return m_lastGood; }
    QLabel* flashLabel() const { return m_flash; }
    const QTimer& refreshTimer() const { return m_timer; }

    // The timer's work: the readouts, and the fields again when the maximum changed.
    void refresh();
    // Takes the edits into the data and applies them; false, with a message, when they do not pass.
    bool apply();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showFields();
    void showReadouts();

    CAutoBrightnessDlg m_data;
    QTimer m_timer;
    QLineEdit* m_target;
    QLineEdit* m_goodError;
    QLineEdit* m_noTissue;
    QLineEdit* m_flashMin;
    QLineEdit* m_flashMax;
    QLineEdit* m_timeConstant;
    QLineEdit* m_gain;
    QLineEdit* m_rows;
    QLabel* m_brightness;
    QLabel* m_lastGood;
    QLabel* m_flash;
};

// Opens the dialog over the program's flash controller for the live view, which keeps the
// returned window (a QPointer) while it exists; the window deletes itself when closed.
CAutoBrightnessDlgQt* showAutoBrightnessDialog(QWidget* liveView);
