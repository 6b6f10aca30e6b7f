#pragma once
// Holder of the modeless "Processing" window with its Stop button. Long work opens
// it, reports each step with Message and ends when Message or IsStopped says so:
//
//   CProgressWindow progress;
//   progress.Open("Averaging");
//   for (int i = 0; i < n; ++i) {
//       if (progress.Message("frame %d of %d", i + 1, n)) break;
//       ...
//   }
//   progress.Close();
//
// Asking lets pending events run, so Stop takes effect between steps. Stop takes
// the window down at once; the holder keeps the stopped window object until Close.

#include <memory>

class Progress;

class CProgressWindow {
public:
    CProgressWindow();
    ~CProgressWindow();
    CProgressWindow(const CProgressWindow&) = delete;
    CProgressWindow& operator=(const CProgressWindow&) = delete;

    // Opens the window with this caption; a window already open is left as it is.
    void Open(const char* title);
    // Shows the formatted text (at most 1023 characters) while the window is up;
    // true when the work should end (stopped, or no window).
    bool Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // True when no window is open or Stop was pressed.
    bool IsStopped();
    // Takes the window down (unless Stop already did) and lets go of it.
    void Close();

private:
    std::unique_ptr<Progress> m_window;
};
