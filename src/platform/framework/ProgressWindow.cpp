#include "platform/framework/ProgressWindow.h"

#include <cstdarg>
#include <cstdio>

#include "platform/base/CLocale.h"
#include "platform/framework/Ui.h"

CProgressWindow::CProgressWindow() = default;

CProgressWindow::~CProgressWindow() = default;

void CProgressWindow::Open(const char* title) {
    if (m_window) return;
    m_window = ui().OpenProgress(title != nullptr ? title : "");
}

bool CProgressWindow::Message(const char* format, ...) {
    // After Stop the window is gone: nothing more is shown.
    if (m_window && !m_window->Stopped() && format != nullptr) {
        char text[1024];
        {
            // Numbers in messages read as everywhere else in the program.
            CLocaleScope cLocaleNumbers;
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
        }
        m_window->SetText(text);
    }
    // Asking again lets the new text paint and a press of Stop arrive.
    return IsStopped();
}

bool CProgressWindow::IsStopped() {
    return !m_window || m_window->Stopped();
}

void CProgressWindow::Close() {
    m_window.reset();
}
