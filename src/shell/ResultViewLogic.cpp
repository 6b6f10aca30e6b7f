/*
 * Keeps a results view's scroll position, mouse and keyboard selection without touching the
 * screen, in units of the document's character width and line height. Scroll requests clamp
 * positions through Move. Device points become logical ones by adding Origin, are hit-tested in
 * the document, and reach InvalidateSelection as anchor and current cells. A mouse selection runs
 * from ButtonDown through MouseMove while captured to ButtonUp.
 */
#include "shell/ResultViewLogic.h"

#include <algorithm>

int ResultViewLogic::VisibleRows() const {
    // One line goes to the heading row: a 100-pixel client at line height 8 shows 12 - 1 = 11
    // rows.
    return m_clientHeight / m_doc.LineHeight() - 1;
}

int ResultViewLogic::VisibleChars() const {
    return m_clientWidth / m_doc.CharWidth();
}

CPoint ResultViewLogic::Origin() const {
    return {m_hpos * m_doc.CharWidth(), m_vpos * m_doc.LineHeight()};
}

bool ResultViewLogic::Move(int& pos, int target, int total, int visible) {
    // The upper bound is applied first, so when everything fits (total <= visible) the position
    // ends at 0; total 50, visible 11, target 45 gives 39.
    const int limited = std::max(0, std::min(target, total - visible));
    if (limited == pos) return false;
    pos = limited;
    return true;
}

bool ResultViewLogic::ScrollVertical(int code, int thumb) {
    const int total = m_doc.RowCount();
    const int visible = VisibleRows();
    // A page step keeps one row of the old page in view and is never less than one row.
    const int page = std::max(1, visible - 1);
    switch (code) {
    case SB_LINEUP:
        return Move(m_vpos, m_vpos - 1, total, visible);
    case SB_LINEDOWN:
        return Move(m_vpos, m_vpos + 1, total, visible);
    case SB_PAGEUP:
        return Move(m_vpos, m_vpos - page, total, visible);
    case SB_PAGEDOWN:
        return Move(m_vpos, m_vpos + page, total, visible);
    case SB_THUMBTRACK:
        return Move(m_vpos, thumb, total, visible);
    case SB_TOP:
        return Move(m_vpos, 0, total, visible);
    case SB_BOTTOM:
        return Move(m_vpos, total - visible, total, visible);
    default:
        return false;
    }
}

bool ResultViewLogic::ScrollHorizontal(int code, int thumb) {
    const int total = m_doc.GetExtent().cx;
    const int visible = VisibleChars();
    switch (code) {
    case SB_LINEUP:
        return Move(m_hpos, m_hpos - 1, total, visible);
    case SB_LINEDOWN:
        return Move(m_hpos, m_hpos + 1, total, visible);
    case SB_PAGEUP:
        // Horizontal page steps are a fixed 10 characters.
        return Move(m_hpos, m_hpos - 10, total, visible);
    case SB_PAGEDOWN:
        return Move(m_hpos, m_hpos + 10, total, visible);
    case SB_THUMBTRACK:
        return Move(m_hpos, thumb, total, visible);
    case SB_TOP:
        return Move(m_hpos, 0, total, visible);
    case SB_BOTTOM:
        return Move(m_hpos, total - visible, total, visible);
    default:
        return false;
    }
}

void ResultViewLogic::HitCurrent(int x, int y) {
    const CPoint o = Origin();
    m_current = m_doc.HitTest(x + o.x, y + o.y, &m_currentRect);
}

bool ResultViewLogic::ButtonDown(int x, int y) {
    // The heading row and an empty table start nothing.
    if (y <= m_doc.LineHeight() || m_doc.RowCount() == 0 || m_doc.ColumnCount() == 0) return false;
    const CPoint o = Origin();
    m_anchor = m_doc.HitTest(x + o.x, y + o.y, &m_anchorRect);
    m_current = m_anchor;
    m_currentRect = m_anchorRect;
    InvalidateSelection();
    m_capturing = true;
    return true;
}

ResultViewLogic::AutoScroll ResultViewLogic::MouseMove(int x, int y) {
    if (!m_capturing) return {};
    // Outside the window the caller is asked for a one-step scroll instead of a cell change;
    // vertical is tested first, so a corner scrolls vertically.
    if (y < 0) return {true, SB_LINEUP};
    if (y >= m_clientHeight) return {true, SB_LINEDOWN};
    if (x < 0) return {false, SB_LINEUP};
    if (x >= m_clientWidth) return {false, SB_LINEDOWN};
    // Over the heading row the current cell stays where it was.
    if (y > m_doc.LineHeight()) {
        const CPoint before = m_current;
        HitCurrent(x, y);
        if (before.x != m_current.x || before.y != m_current.y) InvalidateSelection();
    }
    return {};
}

void ResultViewLogic::ButtonUp(int x, int y) {
    if (!m_capturing) return;
    m_capturing = false;
    // A release outside the cells keeps the current cell of the last move.
    if (y > m_doc.LineHeight() && y < m_clientHeight && x >= 0 && x < m_clientWidth) {
        HitCurrent(x, y);
        InvalidateSelection();
    }
}

void ResultViewLogic::InvalidateSelection() {
    m_doc.SetSelection(m_anchor.x, m_anchor.y, m_current.x, m_current.y);
    m_selRect.UnionRect(m_anchorRect, m_currentRect);
    // The heading row covers the rows scrolled under it: the highlight starts below it.
    const int top = Origin().y;
    const int lh = m_doc.LineHeight();
    // Only a highlight that reaches from the window top down past the heading is cut; with the top
    // at 80 and line height 8, 72..104 becomes 88..104.
    if (m_selRect.top <= top && m_selRect.bottom > top + lh) m_selRect.top = top + lh;
}

void ResultViewLogic::ClearSelection() {
    m_selRect.SetRectEmpty();
    m_anchorRect.SetRectEmpty();
    m_currentRect.SetRectEmpty();
    m_capturing = false;
}

std::string ResultViewLogic::CopyText() const {
    return CanCopy() ? m_doc.SelectionText() : std::string();
}

CRect ResultViewLogic::SelectionOnScreen() const {
    CRect r = m_selRect;
    const CPoint o = Origin();
    r.OffsetRect(-o.x, -o.y);
    return r;
}

bool ResultViewLogic::MoveCurrent(int dc, int dr, bool extend) {
    const int rows = m_doc.RowCount();
    const int cols = m_doc.ColumnCount();
    if (rows == 0 || cols == 0) return false;
    // Without a highlight, dc and dr are ignored and the cursor lands in the first column of the
    // first row shown, or of the last row when scrolled past the end.
    const bool fresh = !CanCopy();
    CPoint next{0, std::min(m_vpos, rows - 1)};
    if (!fresh) {
        next.x = std::clamp(m_current.x + dc, 0, cols - 1);
        next.y = std::clamp(m_current.y + dr, 0, rows - 1);
        if (next.x == m_current.x && next.y == m_current.y) return false;
    }
    const int lh = m_doc.LineHeight();
    m_current = next;
    // The heading occupies the first line, so row 0 spans lh to 2 * lh.
    m_currentRect =
        CRect(m_doc.ColumnLeft(next.x), (next.y + 1) * lh, m_doc.ColumnLeft(next.x + 1), (next.y + 2) * lh);
    if (fresh || !extend) {
        m_anchor = m_current;
        m_anchorRect = m_currentRect;
    }
    // At least one, so that a window too small for any row still scrolls to the new row.
    const int visible = std::max(1, VisibleRows());
    if (next.y < m_vpos) {
        Move(m_vpos, next.y, rows, VisibleRows());
    } else if (next.y >= m_vpos + visible) {
        Move(m_vpos, next.y - visible + 1, rows, VisibleRows());
    }
    InvalidateSelection();
    return true;
}
