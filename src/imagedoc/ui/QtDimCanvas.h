#pragma once
// Dimensions drawn with a QPainter in image coordinates: the view sets up the
// painter's transform, the pens stay one screen pixel wide at any zoom.

#include <QPainter>

#include "imagedoc/DimCanvas.h"

class QtDimCanvas : public CDimCanvas {
public:
    // The painter's state is saved here and restored when the canvas goes.
    explicit QtDimCanvas(QPainter& painter);
    ~QtDimCanvas() override;
    QtDimCanvas(const QtDimCanvas&) = delete;
    QtDimCanvas& operator=(const QtDimCanvas&) = delete;

    void SetPen(COLORREF colour, PenStyle style) override;
    void MoveTo(CPoint p) override;
    void LineTo(CPoint p) override;
    void Ellipse(const CRect& box) override;
    void Rectangle(const CRect& box) override;
    void TextAt(CPoint p, const std::string& text, COLORREF colour) override;

private:
    QPainter& m_painter;
    QPoint m_at;
};
