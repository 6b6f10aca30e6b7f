#pragma once
// What the results view does that needs no screen: scroll positions and their
// limits, the mouse selection, the copy command and printed pages. The Qt view
// feeds it device coordinates and client sizes and draws what it says.

#include "platform/framework/Geometry.h"
#include "shell/ResultDoc.h"

enum ResultScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};

class ResultViewLogic {
public:
    explicit ResultViewLogic(CResultDoc& doc) : m_doc(doc) {}

    CResultDoc& doc() const { return m_doc; }

    // The drawing area in device pixels (without scroll bars).
    void SetClientSize(int width, int height) {
        m_clientWidth = width;
        m_clientHeight = height;
    }
    int VisibleRows() const;
    int VisibleChars() const;
    // Logical coordinates of the window's top-left corner.
    CPoint Origin() const;

    // A scroll request; true when the position changed.
    bool ScrollVertical(int code, int thumb = 0);
    bool ScrollHorizontal(int code, int thumb = 0);

    // Mouse in device coordinates. Down returns true when a selection starts
    // (the mouse is captured until up).
    bool ButtonDown(int x, int y);
    // What a move outside the window asks for: a scroll step (vertical or
    // horizontal code), or nothing.
    struct AutoScroll {
        bool vertical = false;
        int code = -1;
    };
    AutoScroll MouseMove(int x, int y);
    void ButtonUp(int x, int y);
    bool Capturing() const { return m_capturing; }

    // Keyboard: moves the current cell by (dc, dr) within the table; extend keeps
    // the anchor, otherwise the anchor follows. Without a selection it starts at
    // the first visible row. Scrolls so the current row shows; false when nothing changed.
    bool MoveCurrent(int dc, int dr, bool extend);

    // Anchor and current cells into the document's selection and the highlighted rectangle.
    void InvalidateSelection();
    void ClearSelection();
    bool CanCopy() const { return !m_selRect.IsRectEmpty(); }
    // The text Copy puts on the clipboard.
    std::string CopyText() const;

    // The highlighted rectangle in device coordinates.
    CRect SelectionOnScreen() const;

    // Printing: pages for a drawing rectangle of that height.
    int PageCount(int pageHeight) const { return m_doc.PageCount(pageHeight); }

    CRect m_selRect; // logical
    CRect m_anchorRect;
    CRect m_currentRect;
    CPoint m_anchor{0, 0};
    CPoint m_current{0, 0};
    int m_vpos = 0; // first row shown
    int m_hpos = 0; // first character column shown

private:
    bool Move(int& pos, int target, int total, int visible);
    void HitCurrent(int x, int y);

    CResultDoc& m_doc;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    bool m_capturing = false;
};
