#pragma once
// Dimensions drawn with a QPainter in image coordinates: the view sets up the
// painter's transform, the pens stay one screen pixel wide at any zoom. Given the
// part of the device a paint covers, the canvas passes over the items that cannot
// reach it, labels included.

#include <array>
#include <string>

#include <QPainter>
#include <QRectF>

#include "imagedoc/DimCanvas.h"

class QtDimCanvas : public CDimCanvas {
public:
    // The painter's state is saved here and restored when the canvas goes. shown is
    // the part of the device being painted, in device pixels; null: all of it, every
    // item drawn.
    explicit QtDimCanvas(QPainter& painter, const QRect& shown = QRect());
    ~QtDimCanvas() override;
    QtDimCanvas(const QtDimCanvas&) = delete;
    QtDimCanvas& operator=(const QtDimCanvas&) = delete;

    void SetPen(COLORREF colour, PenStyle style) override;
    void MoveTo(CPoint p) override;
    void LineTo(CPoint p) override;
    void Ellipse(const CRect& box) override;
    void Rectangle(const CRect& box) override;
    void TextAt(CPoint p, const std::string& text, COLORREF colour) override;
    bool Shows(const CRect& strokes, CPoint textAt, const std::string& text) const override;

private:
    // At least as wide as the line of text laid out, in device pixels.
    qreal lineWidthBound(const std::string& line) const;

    QPainter& m_painter;
    QPoint m_at;
    QRect m_shown;
    // What the text bound needs, measured on first use.
    mutable bool m_measured = false;
    mutable qreal m_lineSpacing = 0;
    mutable std::array<qreal, 95> m_advance{}; // printable ASCII, ' ' to '~'
};
