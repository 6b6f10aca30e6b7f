#pragma once
// The status box: a small floating tool window of nine text lines in which the
// active view shows its live readouts (cursor, pixel value, focus, frame, time...).
// One instance, made and owned by the main frame and kept in the context's modeless
// windows, where the views find it (statusBoxIn).

#include <array>
#include <string>

#include <QDialog>

#include "shell/ModelessWindows.h"

class CView;
class QLabel;

class CStatusDlg : public QDialog, public ModelessWindow {
    Q_OBJECT
public:
    static constexpr int kLines = 9;

    explicit CStatusDlg(QWidget* parent = nullptr);

    // Builds the box as a tool window of parent (not shown yet) and makes it the status
    // box of windows, in place of any box there; false when it exists already.
    bool Create(QWidget* parent, ModelessWindows& windows);

    // A line outside 0 to 8 changes nothing.
    void SetLine(int line, const std::string& text);
    std::string GetLine(int line) const;
    void ClearLines();

    // The view whose readouts the box shows: a view makes itself the owner when
    // it is activated and writes lines only while IsOwner says so.
    void SetOwner(CView* view) { m_owner = view; }
    CView* Owner() const { return m_owner; }
    bool IsOwner(const CView* view) const { return view != nullptr && view == m_owner; }
    // For a view that goes away: the box forgets it when it was the owner, and its readouts
    // with it, which no longer describe any window.
    void ReleaseOwner(const CView* view) {
        if (!IsOwner(view)) return;
        m_owner = nullptr;
        ClearLines();
    }

    // The label of a line (control id 4350 + line); null outside 0 to 8.
    QLabel* lineLabel(int line) const;

private:
    std::array<QLabel*, kLines> m_lines{};
    CView* m_owner = nullptr;
    bool m_created = false;
};

// The one status box of windows; null before the main frame creates it, after it is gone
// and for no windows (a view of no program).
inline CStatusDlg* statusBoxIn(const ModelessWindows* windows) {
    return modelessWindowIn<CStatusDlg>(windows, ModelessSlot::StatusBox);
}
