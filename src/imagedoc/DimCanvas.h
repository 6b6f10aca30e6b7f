#pragma once
// What the dimensions need of a device context to draw themselves, in image
// coordinates (the view sets up the mapping). The model draws through it; the
// painter of the ui library implements it.

#include <string>

#include "platform/framework/Geometry.h"

class CDimCanvas {
public:
    enum PenStyle { solid, dotted };

    virtual ~CDimCanvas() = default;
    // A pen one pixel wide for every following line, ellipse and rectangle.
    virtual void SetPen(COLORREF colour, PenStyle style) = 0;
    virtual void MoveTo(CPoint p) = 0;
    // A line from the current position to p, which becomes the current position.
    virtual void LineTo(CPoint p) = 0;
    // Outlines only (hollow brush), of the box as given: it may be drawn up or left.
    virtual void Ellipse(const CRect& box) = 0;
    virtual void Rectangle(const CRect& box) = 0;
    // Text with its top-left corner at p, on a transparent background, not clipped;
    // "\n" starts a new line below the first.
    virtual void TextAt(CPoint p, const std::string& text, COLORREF colour) = 0;
    // Whether an item can show anything here: its lines lie within strokes (right and
    // bottom inclusive) and its text, when not empty, is what TextAt lays at textAt. A
    // canvas that shows everything (the default) answers true.
    virtual bool Shows(const CRect& /*strokes*/, CPoint /*textAt*/, const std::string& /*text*/) const {
        return true;
    }
};
