#pragma once
// The ruler windows of a chart view: "XAXIS", the time ruler under the chart,
// and "YAXIS", the value ruler at its left. Each owns its scale (charts/
// AxisRuler.h), draws it with a cursor mark that follows the chart's
// crosshair, and carries a zoom-in and a zoom-out button whose releases are
// posted to the view; dragging the value ruler shifts the active trace.

#include <cstdint>
#include <memory>
#include <string>

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "charts/AxisRuler.h"

class QPaintDevice;
class QPainter;

// A stand-alone ruler on any painter (a printed page): its text metrics from
// the painter's font on its device, and the drawing.
AxisTextMetrics axisMetricsOn(QPainter& painter);
// The same for a device no painter is open on yet (a printer before its dialog).
AxisTextMetrics axisMetricsOn(QPaintDevice& device);
void drawAxisOn(CAxis& axis, QPainter& painter, bool printing);

// A 22 x 22 bitmap button drawn into the ruler.
struct CRulerButton {
    QRect rect;
    QPixmap normal, pressed;

    void Draw(QPainter& painter) const;
    bool HitTest(QPoint p) const { return rect.contains(p); }
    void MoveTo(int x, int y) { rect.moveTo(x, y); }
};

class CAxisWnd : public QWidget {
public:
    ~CAxisWnd() override;

    int32_t GetThickness() const { return m_axis ? m_axis->thickness : 0; }
    void SetOrigin(int32_t origin, bool redraw);
    void SetScale(double s, bool redraw);
    void SetUnits(const std::string& text) { m_axis->units = text; }
    // The view that gets the ruler's messages (none: they go nowhere).
    void SetView(IAxisRulerView* view) { m_view = view; }
    CAxis& Axis() const { return *m_axis; }
    int32_t CursorMark() const { return m_cursorMark; }
    const CRulerButton& ZoomInButton() const { return m_zoomIn; }
    const CRulerButton& ZoomOutButton() const { return m_zoomOut; }

protected:
    CAxisWnd(QWidget* parent, std::unique_ptr<CAxis> axis, const char* name, IAxisRulerView* view);

    // The mark line moves: the old and the new line are repainted.
    void moveCursorMark(int32_t position, const QRect& oldLine, const QRect& newLine);
    // Queued, so the view acts after the click is over; then the view has the focus.
    void post(unsigned message, uintptr_t wParam, intptr_t lParam);
    // Sent at once.
    void send(unsigned message, uintptr_t wParam, intptr_t lParam);
    // Frame, background, the axis with its origin at `axisOrigin`, buttons; the mark is the caller's.
    void paintRuler(QPainter& painter, QPoint axisOrigin);
    // The pressed bitmap while the press lies on a button.
    void pressButtons(QPoint p);
    // A new font gives the scale new tick lengths and spacings.
    void changeEvent(QEvent* e) override;
    // The released button, if the release lies on one, posts its code.
    void releaseButtons(QPoint p, unsigned message, uintptr_t zoomInCode, uintptr_t zoomOutCode);

    std::unique_ptr<CAxis> m_axis;
    int32_t m_cursorMark = 0;
    CRulerButton m_zoomIn, m_zoomOut;
    IAxisRulerView* m_view = nullptr;
    const CRulerButton* m_pressedButton = nullptr;
};

class CXAxisWnd : public CAxisWnd {
public:
    static constexpr int kChildId = 33044;
    explicit CXAxisWnd(QWidget* parent, IAxisRulerView* view = nullptr);
    void SetCursorMark(int32_t x);
    // The first trace's x units (CXAxis::SetXUnits); the ruler is redrawn.
    void SetXUnits(const std::string& xUnits, bool time);
    QSize sizeHint() const override { return QSize(100, GetThickness()); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
};

class CYAxisWnd : public CAxisWnd {
public:
    static constexpr int kChildId = 33047;
    explicit CYAxisWnd(QWidget* parent, IAxisRulerView* view = nullptr);
    void SetCursorMark(int32_t y);
    // The chart's bottom: the axis is drawn upwards from there.
    void SetHeight(int32_t h);
    void SetFromScreenTrace(const CScreenTrace* trace) { m_axis->SetFromScreenTrace(trace); }
    QSize sizeHint() const override { return QSize(GetThickness(), 100); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    int32_t m_height = 0;
    bool m_dragging = false;
    int32_t m_lastY = 0;
};
