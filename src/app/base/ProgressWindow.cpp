#include "app/base/ProgressWindow.h"

#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "platform/framework/Ui.h"

namespace {

// Numbers in messages read as everywhere else in the program, whatever locale Qt set.
locale_t cLocale() {
    static locale_t loc = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

}  // namespace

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
        locale_t loc = cLocale();
        locale_t previous = loc ? ::uselocale(loc) : locale_t(nullptr);
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (previous) ::uselocale(previous);
        m_window->SetText(text);
    }
    // Asking again lets the new text paint and a press of Stop arrive.
    return IsStopped();
}

bool CProgressWindow::IsStopped() { return !m_window || m_window->Stopped(); }

void CProgressWindow::Close() { m_window.reset(); }
