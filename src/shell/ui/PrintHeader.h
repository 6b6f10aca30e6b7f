#pragma once
// The header at the top of printed pages: a framed title band and rows of fields
// or word-wrapped text boxes, in the font of "settings"/"headerfont" and
// "settings"/"headerptsz". The same code draws on a printer, a PDF writer and
// the print preview: everything is laid out in the painter's device pixels with
// the font sized in points for the device's resolution.

#include <optional>
#include <string>

#include <QFont>

#include "platform/framework/Geometry.h"
#include "shell/PrintHeaderLayout.h"

class QPainter;

class CPrintHeader {
public:
    CPrintHeader() = default;

    // Makes the font for the painter's device and lays out a header of lines + 2
    // rows and columns equal columns at the top of page (in the painter's current
    // coordinates), then moves page->top below the header. False, with page left
    // alone and no header, when there is no font to make.
    bool CreateFont(QPainter& dc, CRect* page, int lines, int columns);
    // The frame, the two-row title band and the title centred in it.
    void DrawFrame(QPainter& dc, const std::string& title);
    // Text left-aligned at the top of its cell.
    void DrawField(QPainter& dc, int line, int column, const std::string& text);
    // A framed box from the cell down to the header's bottom, the text wrapped inside.
    void DrawTextBox(QPainter& dc, int line, int column, const std::string& text);

    // Only meaningful after CreateFont succeeded.
    const PrintHeaderLayout& layout() const { return m_layout; }
    const std::optional<QFont>& font() const { return m_font; }

private:
    std::optional<QFont> m_font;
    PrintHeaderLayout m_layout;
};
