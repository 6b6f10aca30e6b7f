#pragma once
// Where the parts of a printed page header go, in device units: a frame of
// lines + 2 rows (a two-row title band, then one row per line) whose fields sit
// in equal columns. Pure arithmetic, so the printer, PDF and preview agree.

#include <cstdint>

#include "platform/framework/Geometry.h"

struct PrintHeaderLayout {
    CRect header; // the frame; its bottom is where the page's own drawing starts
    int32_t lines = 0;
    int32_t lineHeight = 0;
    int32_t fieldLeft = 0; // left edge of column 0
    int32_t columnWidth = 0;

    // The header at the top of page for a font of this height and widest character.
    // Fewer than one column counts as one.
    static PrintHeaderLayout Make(const CRect& page, int32_t lineHeight, int32_t maxCharWidth, int32_t lines,
                                  int32_t columns);

    // Where the page's drawing continues below the header.
    int32_t pageTop() const { return header.bottom; }
    // The title band across the top two rows.
    CRect titleBand() const;
    // Horizontal centre and top of the title text.
    CPoint titleAnchor() const;
    // Top left of a field's text.
    CPoint fieldOrigin(int32_t line, int32_t column) const;
    // A text box's frame: its column from its line down to just above the header's bottom.
    CRect textBox(int32_t line, int32_t column) const;
    // The area inside that frame the text wraps in.
    CRect textBoxInner(int32_t line, int32_t column) const;
};
