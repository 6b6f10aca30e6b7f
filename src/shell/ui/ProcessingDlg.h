#pragma once
// The modeless "Processing" window behind CProgressWindow: one message line and a
// Stop button. Stop (or Escape, or closing the window) takes the window down at
// once and sets the stop flag; the object keeps the flag until its holder lets go.
// A progress bar appears only when a caller gives a range.

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/framework/Ui.h"

class QDialog;
class QLabel;
class QProgressBar;

class CProcessingDlg : public Progress {
public:
    // Creates and shows the window; the main window, when there is one, owns it so
    // that it stays in front of it. Over a modal dialog, that dialog owns it and it is
    // modal too.
    explicit CProcessingDlg(const std::string& caption);
    ~CProcessingDlg() override;
    CProcessingDlg(const CProcessingDlg&) = delete;
    CProcessingDlg& operator=(const CProcessingDlg&) = delete;

    // What QtUi::OpenProgress should hand out.
    static std::unique_ptr<Progress> Open(const std::string& caption);

    void SetRange(int lo, int hi) override;
    void SetPos(int pos) override;
    // Sets the message and shows the window; nothing once Stop took it down.
    void SetText(const std::string& text) override;
    // Lets pending events run, then: Stop was pressed, or the window is gone.
    bool Stopped() override;

    // The window; null once Stop has taken it down and events have run.
    QDialog* window() const { return m_window.data(); }
    uint8_t stopFlag() const { return m_stop; }
    const std::string& message() const { return m_message; }

private:
    void OnStop();

    uint8_t m_stop = 0;
    std::string m_message;
    QPointer<QDialog> m_window;
    QLabel* m_text = nullptr;      // owned by the window
    QProgressBar* m_bar = nullptr; // owned by the window
};
