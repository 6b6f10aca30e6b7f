/*
 * Draws and drives the chart's two ruler widgets. CAxisWnd owns a CAxis, feeds it text metrics
 * from the widget's font and paints it through QtAxisCanvas, an adapter that maps the axis's lines
 * and anchored texts onto a QPainter. A left press on a zoom button shows its pressed bitmap, and
 * the release point picks which code is posted to the view, queued so the view acts after the
 * click. On the value ruler, a press off the buttons starts a drag whose moves are sent at once as
 * shifts; otherwise moves only place the cursor mark.
 */
#include "charts/ui/AxisRulerQt.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "shell/res/commands.h"

namespace {

constexpr int kButtonSize = 22;

// The magnifying glass with "+" or "-", raised, or sunken while pressed.
QPixmap buttonBitmap(bool plus, bool pressed, const QPalette& palette) {
    QPixmap pm(kButtonSize, kButtonSize);
    pm.fill(palette.color(QPalette::Button));
    QPainter p(&pm);
    // Pressed swaps the edge colours, so the top-left edge turns dark and the bevel looks sunken.
    const QColor light = pressed ? QColor(Qt::black) : QColor(Qt::white);
    const QColor dark = pressed ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(light);
    p.drawLine(0, 0, kButtonSize - 1, 0);
    p.drawLine(0, 0, 0, kButtonSize - 1);
    p.setPen(dark);
    p.drawLine(kButtonSize - 1, 0, kButtonSize - 1, kButtonSize - 1);
    p.drawLine(0, kButtonSize - 1, kButtonSize - 1, kButtonSize - 1);
    // The glyph shifts one pixel down and right while pressed.
    const int d = pressed ? 1 : 0;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(13 + d, 13 + d, 18 + d, 18 + d); // the handle
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // Lens from 3 to 14; the handle from 13 to 18 starts at its lower-right rim.
    p.drawEllipse(QRect(3 + d, 3 + d, 11, 11));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The horizontal bar makes "-"; "+" adds the vertical one through its middle.
    p.drawLine(6 + d, 8 + d, 11 + d, 8 + d);
    if (plus) p.drawLine(8 + d, 6 + d, 8 + d, 11 + d);
    return pm;
}

// The ruler's device context: lines in the ruler's pen, texts in its font,
// placed by their corner the way the ruler's alignments name it.
class QtAxisCanvas : public CAxisCanvas {
public:
    // Metrics of the painter's font at construction; a later font change on the painter is not
    // seen.
    explicit QtAxisCanvas(QPainter& painter) : m_p(painter), m_fm(painter.font()) {}
    QtAxisCanvas(QPainter& painter, const QFontMetrics& fm) : m_p(painter), m_fm(fm) {}
    void Line(CPoint from, CPoint to) override { m_p.drawLine(from.x, from.y, to.x, to.y); }
    int32_t TextWidth(const std::string& text) override {
        return m_fm.horizontalAdvance(QString::fromStdString(text));
    }
    void Text(CPoint p, Align align, const std::string& text) override {
        const QString s = QString::fromStdString(text);
        switch (align) {
        case LeftTop:
            // drawText places the baseline, so adding the ascent puts the text's top at p.y.
            m_p.drawText(p.x, p.y + m_fm.ascent(), s);
            break;
        case LeftBottom:
            m_p.drawText(p.x, p.y - m_fm.descent(), s);
            break;
        case RightBottom:
            // Right edge at p.x: text 30 wide anchored at x 100 starts at 70.
            m_p.drawText(p.x - m_fm.horizontalAdvance(s), p.y - m_fm.descent(), s);
            break;
        }
    }

private:
    QPainter& m_p;
    QFontMetrics m_fm;
};

AxisTextMetrics metricsOf(const QFontMetrics& fm, const QFont& font) {
    AxisTextMetrics tm;
    tm.avgCharWidth = fm.averageCharWidth();
    tm.height = fm.height();
    // A negative leading counts as none.
    tm.externalLeading = std::max(0, fm.leading());
    tm.variablePitch = !QFontInfo(font).fixedPitch();
    return tm;
}

AxisTextMetrics metricsOf(const QFont& font) {
    return metricsOf(QFontMetrics(font), font);
}

} // namespace

AxisTextMetrics axisMetricsOn(QPainter& painter) {
    return metricsOf(painter.fontMetrics(), painter.font());
}

AxisTextMetrics axisMetricsOn(QPaintDevice& device) {
    // The application font resolved for the device, so its metrics match the device's resolution.
    const QFont font(QGuiApplication::font(), &device);
    return metricsOf(QFontMetrics(font, &device), font);
}

void drawAxisOn(CAxis& axis, QPainter& painter, bool printing) {
    QtAxisCanvas canvas(painter, painter.fontMetrics());
    axis.Draw(canvas, printing);
}

namespace {

// The sunken-looking frame round the ruler: black outside, white inside, the shadow last.
void drawFrame3D(QPainter& p, const QRect& r, const QColor& shadow) {
    // right and bottom lie one past the rectangle, hence the -1 and -2 offsets below.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    p.setPen(Qt::black);
    const QPoint outer[] = {
        {right - 1, top}, {left, top}, {left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, top}};
    p.drawPolyline(outer, 5);
    p.setPen(Qt::white);
    const QPoint inner[] = {{right - 2, top + 1}, {left + 1, top + 1}, {left + 1, bottom - 1}};
    p.drawPolyline(inner, 3);
    p.setPen(shadow);
    const QPoint shade[] = {{right - 2, top + 2}, {right - 2, bottom - 2}, {left + 1, bottom - 2}};
    p.drawPolyline(shade, 3);
}

} // namespace

void CRulerButton::Draw(QPainter& painter) const {
    painter.drawPixmap(rect.topLeft(), normal);
}

CAxisWnd::CAxisWnd(QWidget* parent, std::unique_ptr<CAxis> axis, const char* name, IAxisRulerView* view)
    : QWidget(parent), m_axis(std::move(axis)), m_view(view) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // Both buttons start at the origin; resizeEvent places them.
    for (auto [button, plus] : {std::pair{&m_zoomIn, true}, std::pair{&m_zoomOut, false}}) {
        button->normal = buttonBitmap(plus, false, palette());
        button->pressed = buttonBitmap(plus, true, palette());
        button->rect = QRect(0, 0, kButtonSize, kButtonSize);
    }
    m_axis->SetTextMetrics(metricsOf(font()));
    m_axis->unitsMargin = 2;
}

CAxisWnd::~CAxisWnd() = default;

void CAxisWnd::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        m_axis->SetTextMetrics(metricsOf(font()));
        update();
    }
}

void CAxisWnd::SetOrigin(int32_t origin, bool redraw) {
    m_axis->origin = origin;
    if (redraw) update();
}

void CAxisWnd::SetScale(double s, bool redraw) {
    m_axis->setScale(s);
    if (redraw) update();
}

void CAxisWnd::moveCursorMark(int32_t position, const QRect& oldLine, const QRect& newLine) {
    m_cursorMark = position;
    update(oldLine);
    update(newLine);
}

void CAxisWnd::post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam, lParam] {
            // The view is checked when the queued call runs, not when it is posted.
            if (m_view) m_view->OnRulerMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    // Focus goes back to the parent at once, before the queued message runs.
    if (parentWidget()) parentWidget()->setFocus();
}

void CAxisWnd::send(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (m_view) m_view->OnRulerMessage(message, wParam, lParam);
}

void CAxisWnd::paintRuler(QPainter& p, QPoint axisOrigin) {
    p.fillRect(rect(), palette().color(QPalette::Button));
    drawFrame3D(p, rect(), palette().color(QPalette::Dark));
    p.setPen(palette().color(QPalette::ButtonText));
    p.save();
    p.translate(axisOrigin);
    QtAxisCanvas canvas(p);
    m_axis->Draw(canvas);
    p.restore();
    for (const CRulerButton* b : {&m_zoomIn, &m_zoomOut})
        p.drawPixmap(b->rect.topLeft(), b == m_pressedButton ? b->pressed : b->normal);
    // Left set for the caller: the mark line drawn next inverts the pixels under it.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
}

void CAxisWnd::releaseButtons(QPoint p, unsigned message, uintptr_t zoomInCode, uintptr_t zoomOutCode) {
    // The released button's area is repainted with its normal bitmap.
    if (m_pressedButton) update(m_pressedButton->rect);
    m_pressedButton = nullptr;
    // Only the release point picks the code; a release off both buttons posts nothing.
    if (m_zoomIn.HitTest(p))
        post(message, zoomInCode, 0);
    else if (m_zoomOut.HitTest(p))
        post(message, zoomOutCode, 0);
}

void CAxisWnd::pressButtons(QPoint p) {
    m_pressedButton = m_zoomIn.HitTest(p) ? &m_zoomIn : m_zoomOut.HitTest(p) ? &m_zoomOut : nullptr;
    if (m_pressedButton) update(m_pressedButton->rect);
}

// ---------------------------------------------------------------- time ruler

CXAxisWnd::CXAxisWnd(QWidget* parent, IAxisRulerView* view)
    : CAxisWnd(parent, std::make_unique<CXAxis>(), "XAXIS", view) {}

void CXAxisWnd::SetCursorMark(int32_t x) {
    const int32_t t = GetThickness();
    // Both one-pixel columns span the ruler's thickness: the old mark is erased, the new one
    // drawn.
    moveCursorMark(x, QRect(m_cursorMark, 0, 1, t), QRect(x, 0, 1, t));
}

void CXAxisWnd::SetXUnits(const std::string& xUnits, bool time) {
    static_cast<CXAxis&>(*m_axis).SetXUnits(xUnits, time);
    update();
}

void CXAxisWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRuler(p, QPoint(0, 0));
    p.drawLine(m_cursorMark, 0, m_cursorMark, GetThickness());
}

void CXAxisWnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_axis->length = width();
    // Zoom-in sits 2 pixels from the right and bottom edges, zoom-out just left of it: width 400,
    // thickness 30 puts them at x 376 and 354, y 6.
    m_zoomIn.MoveTo(width() - 2 - m_zoomIn.rect.width(), GetThickness() - 2 - m_zoomIn.rect.height());
    m_zoomOut.MoveTo(m_zoomIn.rect.left() - m_zoomOut.rect.width(), m_zoomIn.rect.top());
}

void CXAxisWnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressButtons(e->position().toPoint());
}

void CXAxisWnd::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    releaseButtons(e->position().toPoint(), WM_USER_X_RULER, IAxisRulerView::kTimeZoomIn,
                   IAxisRulerView::kTimeZoomOut);
}

void CXAxisWnd::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking is on, so the mark follows every move, pressed or not.
    SetCursorMark(e->position().toPoint().x());
}

// ---------------------------------------------------------------- value ruler

CYAxisWnd::CYAxisWnd(QWidget* parent, IAxisRulerView* view)
    : CAxisWnd(parent, std::make_unique<CYAxis>(), "YAXIS", view) {}

void CYAxisWnd::SetHeight(int32_t h) {
    m_height = h;
    m_axis->length = h;
}

void CYAxisWnd::SetCursorMark(int32_t y) {
    const int32_t t = GetThickness();
    moveCursorMark(y, QRect(0, m_cursorMark, t, 1), QRect(0, y, t, 1));
}

void CYAxisWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The axis origin is the chart's bottom, so values are drawn upwards from m_height.
    paintRuler(p, QPoint(0, m_height));
    p.drawLine(0, m_cursorMark, GetThickness(), m_cursorMark);
}

void CYAxisWnd::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Zoom-in at the bottom-left corner, 2 pixels in; zoom-out right after it at x 24.
    m_zoomIn.MoveTo(2, height() - 2 - m_zoomIn.rect.height());
    m_zoomOut.MoveTo(m_zoomIn.rect.left() + m_zoomIn.rect.width(), m_zoomIn.rect.top());
}

void CYAxisWnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    pressButtons(p);
    // A press off both buttons starts a drag instead.
    if (!m_pressedButton) {
        m_dragging = true;
        m_lastY = p.y(); // the press already holds the mouse until the release
    }
}

void CYAxisWnd::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Ending a drag posts no zoom.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    releaseButtons(e->position().toPoint(), WM_USER_Y_RULER, IAxisRulerView::kValueZoomIn,
                   IAxisRulerView::kValueZoomOut);
}

void CYAxisWnd::mouseMoveEvent(QMouseEvent* e) {
    const int32_t y = e->position().toPoint().y();
    if (!m_dragging) {
        SetCursorMark(y);
        return;
    }
    // The shift is the rise since the last move: y from 100 to 95 sends +5.
    send(WM_USER_Y_RULER, IAxisRulerView::kValueShift, m_lastY - y);
    m_lastY = y;
    // Painted at once rather than queued, so the ruler keeps up with the drag.
    repaint();
}
