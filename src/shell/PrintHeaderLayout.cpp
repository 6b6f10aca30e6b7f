#include "shell/PrintHeaderLayout.h"

PrintHeaderLayout PrintHeaderLayout::Make(const CRect& page, int32_t lineHeight, int32_t maxCharWidth,
                                          int32_t lines, int32_t columns) {
    PrintHeaderLayout l;
    l.header = page;
    l.lines = lines;
    l.lineHeight = lineHeight;
    l.header.bottom = page.top + (lines + 2) * lineHeight;
    l.fieldLeft = page.left + maxCharWidth;
    // The page's left edge counts three times here (twice through fieldLeft). Kept as
    // it is so pages lay out as they always have; on a page starting at x = 0 it is the
    // width less one widest character on each side.
    l.columnWidth = (page.right - 2 * l.fieldLeft - page.left) / (columns < 1 ? 1 : columns);
    return l;
}

CRect PrintHeaderLayout::titleBand() const {
    return {header.left, header.top, header.right, header.top + 2 * lineHeight};
}

CPoint PrintHeaderLayout::titleAnchor() const {
    return {header.CenterPoint().x, header.top + lineHeight / 2};
}

CPoint PrintHeaderLayout::fieldOrigin(int32_t line, int32_t column) const {
    return {columnWidth * column + fieldLeft, (line + 2) * lineHeight + header.top};
}

CRect PrintHeaderLayout::textBox(int32_t line, int32_t column) const {
    const CPoint origin = fieldOrigin(line, column);
    return {origin.x, origin.y, origin.x + columnWidth, header.bottom - lineHeight / 3};
}

CRect PrintHeaderLayout::textBoxInner(int32_t line, int32_t column) const {
    CRect r = textBox(line, column);
    r.InflateRect(-(lineHeight / 3), -(lineHeight / 3));
    return r;
}
