/*
 * A Qt chart widget that places a value ruler, a time ruler and a horizontal scroll bar around a
 * chart area. It hands chart state and input to a ChartViewLogic, m_logic, and acts as that
 * logic's host for redraws, rulers, status lines and live scrolling. Traces and markers are
 * rendered into an off-screen image, m_picture, the size of the chart area; only m_pictureDirty is
 * redrawn, and paintEvent copies the image out and inverts pixels for the selection and crosshair
 * on top. Live scrolling shifts the image in place and renders only the new strip. Mouse, key and
 * scroll-bar input go to m_logic, and command families route menu commands to the calculation,
 * display, marker and file helpers.
 */
#include "charts/ui/ZchartView.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "charts/ChartResults.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ScreenTraceQt.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StandardIds.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "signal/ArtifactFilter.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(ZchartView, CView)

BEGIN_MESSAGE_MAP(ZchartView, CViewQt)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
ON_COMMAND(ID_EDIT_DELETE, OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, OnUpdateEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_TRACE_PROPERTIES, OnTraceProperties)
ON_UPDATE_COMMAND_UI(ID_TRACE_PROPERTIES, OnUpdateTraceProperties)
ON_COMMAND(ID_NEXT_DIMENSION, OnNextTrace)
ON_COMMAND(ID_RUN_MONITOR, OnRunMonitor)
ON_COMMAND(ID_STOP_MONITOR, OnStopMonitor)
ON_COMMAND_FAMILY(m_calculations)
ON_COMMAND_FAMILY(m_display)
ON_COMMAND_FAMILY(m_markers)
ON_COMMAND_FAMILY(m_files)
END_MESSAGE_MAP()

namespace {

// Maps the navigation keys to the logic's own key codes and everything else to 0. Plus and minus
// count only from the keypad, so the main-keyboard keys return 0.
int32_t chartKey(const QKeyEvent* event) {
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Down:
        return kKeyDown;
    case Qt::Key_Plus:
        return keypad ? kKeyPadPlus : 0;
    case Qt::Key_Minus:
        return keypad ? kKeyPadMinus : 0;
    case Qt::Key_Tab:
        return kKeyTab;
    case Qt::Key_PageUp:
        return kKeyPageUp;
    case Qt::Key_PageDown:
        return kKeyPageDown;
    case Qt::Key_End:
        return kKeyEnd;
    case Qt::Key_Home:
        return kKeyHome;
    default:
        return 0;
    }
}

} // namespace

ZchartView::ZchartView(ZchartDoc& doc, QWidget* parent)
    : CViewQt(parent), m_doc(doc), m_registrations(registrationsIfAny(doc)), m_metrics(nullptr, font()),
      m_logic(doc, *this, *this, *this), m_calculations(m_logic, *this, *this), m_display(m_logic, *this),
      m_markers(m_logic, *this), m_files(m_logic, *this, *this) {
    // Each new view resets the document's artifact-filter settings to their defaults.
    userSettingsOf(doc).artifactFilter = ArtifactFilterSettings{};
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_xRuler = new CXAxisWnd(this, this);
    m_yRuler = new CYAxisWnd(this, this);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    // The bar's range is 0 to 1000 here and again in OnInitialUpdate; setScrollBarPos later moves
    // it to the logic's scrollPos.
    m_scrollBar->setRange(0, 1000);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) { scrollBarAction(action); });
    // Seeds the time ruler with the logic's scale without a redraw, before the view has a size.
    m_xRuler->SetScale(m_logic.secondsPerPixel, false);
}

ZchartView::~ZchartView() {
    // Both the destructor and OnDestroy drop this view from the artifact-filter dialog and the
    // trace-profile source, so this happens whichever of the two runs.
    forgetArtifactFilterDlg();
    if (m_registrations != nullptr) ForgetTraceProfileSource(*m_registrations, static_cast<CView*>(this));
    if (CStatusDlg* box = statusBoxIn(modelessWindows())) box->ReleaseOwner(this);
}

ModelessWindows* ZchartView::modelessWindows() const {
    // Returns null when the document has no registrations.
    return m_registrations != nullptr ? &m_registrations->modeless : nullptr;
}

QRect ZchartView::chartArea() const {
    const CRect& r = m_logic.chartRect;
    // The QRect is built from width and height, so it covers the same pixels as the CRect.
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// ---------------------------------------------------------------------------
// Framework

void ZchartView::OnInitialUpdate() {
    m_scrollBar->setRange(0, 1000);
    CViewQt::OnInitialUpdate();
}

void ZchartView::OnUpdate(CView*, intptr_t, CObject* hintObject) {
    m_logic.OnUpdate(hintObject);
}

void ZchartView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    CViewQt::OnActivateView(activate, activateView, deactiveView);
    // Refills an open artifact-filter dialog each time this view becomes active.
    if (activate && artifactFilterDlgIn(modelessWindows()) != nullptr) fillArtifactFilterDlg();
    CStatusDlg* box = statusBoxIn(modelessWindows());
    if (!activate || box == nullptr) return;
    // Taking over the status box clears the previous owner's lines before every line is written
    // for this view. setStatusLine writes only while this view is the owner.
    box->SetOwner(this);
    box->ClearLines();
    ShowTraceStatus();
    ShowXStatus();
    ShowYStatus();
    ShowDxStatus();
    ShowScaleStatus();
    ShowAuxStatus();
}

void ZchartView::OnDestroy() {
    forgetArtifactFilterDlg();
    if (m_registrations != nullptr) ForgetTraceProfileSource(*m_registrations, static_cast<CView*>(this));
    // Stops a running monitor before the window goes away.
    if (m_doc.running) StopMonitor();
}

std::optional<WindowPlacement> ZchartView::defaultPlacement() const {
    return lowerHalfPlacement();
}

QSize ZchartView::sizeHint() const {
    return QSize(m_yRuler->GetThickness() + kReadableChartWidth,
                 kReadableChartHeight + m_xRuler->GetThickness() + bottomRowHeight());
}

int ZchartView::ShowWindow(int nCmdShow) {
    // Shows or hides the enclosing frame when there is one, so the whole window toggles and not
    // just the chart. It returns 1 if the window was visible before and 0 otherwise.
    QWidget* window = parentWidget() != nullptr ? parentWidget() : this;
    const bool wasVisible = window->isVisible();
    window->setVisible(nCmdShow != 0);
    return wasVisible ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Messages

intptr_t ZchartView::OnRulerMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // The rulers report through these messages, with wParam and lParam carrying the two ints that
    // the logic takes as a scroll request or a value-ruler change.
    if (message == WM_USER_X_RULER)
        m_logic.Scroll(int32_t(wParam), int32_t(lParam));
    else if (message == WM_USER_Y_RULER)
        m_logic.OnValueRuler(int32_t(wParam), int32_t(lParam));
    return 0;
}

void ZchartView::OnMarkerChanged() {
    // Not while the chart runs: the run owns its redrawing and has marked it modified.
    if (m_doc.running) return;
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void ZchartView::FocusView() {
    setFocus();
}

void ZchartView::scrollBarAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        m_logic.Scroll(ChartViewLogic::kLineLeft);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_logic.Scroll(ChartViewLogic::kLineRight);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_logic.Scroll(ChartViewLogic::kPageLeft);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_logic.Scroll(ChartViewLogic::kPageRight);
        break;
    case QAbstractSlider::SliderMove:
        // sliderPosition follows the drag while value may not yet have changed.
        m_logic.Scroll(ChartViewLogic::kThumbTrack, m_scrollBar->sliderPosition());
        break;
    case QAbstractSlider::SliderToMinimum:
        m_logic.Scroll(ChartViewLogic::kTop);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_logic.Scroll(ChartViewLogic::kBottom);
        break;
    default:
        break;
    }
    // The bar shows the logic's position, not the one Qt moved it to.
    QMetaObject::invokeMethod(
        this, [this] { setScrollBarPos(m_logic.scrollPos); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Layout

int32_t ZchartView::bottomRowHeight() const {
    // The bottom row is as tall as the scroll bar's preferred height.
    return m_scrollBar->sizeHint().height();
}

void ZchartView::resizeEvent(QResizeEvent* event) {
    CViewQt::resizeEvent(event);
    const int32_t sb = bottomRowHeight();
    // cy is the height above the scroll bar, held at 0 when the view is shorter than the bar.
    const int32_t cx = width(), cy = std::max(height() - sb, 0);
    const int32_t h = m_xRuler->GetThickness(), w = m_yRuler->GetThickness();
    m_scrollBar->setGeometry(0, cy, cx, sb);
    // The time ruler sits just above the bar and right of the value ruler, and the value ruler
    // takes the left column above the bar. Example: a 400x300 view, a 16-pixel bar, w 40 and h 20
    // give cy 284, the time ruler at (40,264) sized 360x20, and the value ruler sized 40x284.
    m_xRuler->setGeometry(w, cy - h, std::max(cx - w, 0), h);
    m_yRuler->setGeometry(0, 0, w, cy);
    // The logic derives chartRect from these sizes, and the value ruler is then sized to end at
    // its bottom.
    m_logic.Layout(cx, cy, w, h);
    m_yRuler->SetHeight(m_logic.chartRect.bottom);
    invalidateChart();
}

// ---------------------------------------------------------------------------
// Drawing

void ZchartView::DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart,
                                 int32_t scrollOrigin, int32_t x0, int32_t x1) {
    ::DrawScreenTrace(painter, trace, chart, scrollOrigin, x0, x1);
}

void ZchartView::DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1) {
    // Two passes over the screen traces draw every C2DScreenTrace first and all other traces
    // second, so lines are painted over the spectra.
    for (bool spectra : {true, false})
        for (const auto& st : m_logic.screenTraces)
            if ((dynamic_cast<C2DScreenTrace*>(st.get()) != nullptr) == spectra)
                DrawScreenTrace(*st, painter, chart, m_logic.scrollOrigin, x0, x1);
}

void ZchartView::renderPicture(const QRect& dirty) {
    // Only the part of the dirty rectangle inside the image is painted, and an empty overlap
    // paints nothing.
    const QRect area = dirty.intersected(m_picture.rect());
    if (area.isEmpty()) return;
    QPainter p(&m_picture);
    p.setClipRect(area);
    p.fillRect(area, palette().color(QPalette::Base));
    const int32_t origin = m_logic.scrollOrigin;
    // Image column 0 is scrollOrigin, so dirty columns left to right become origin+left up to an
    // exclusive origin+right+1. Example: origin 500 with dirty columns 10 to 19 draws 510 to 520.
    DrawTraces(p, m_picture.rect(), origin + area.left(), origin + area.right() + 1);
    // Markers draw with the origin at the image's bottom-left corner, the corner that cursorY and
    // the marker boxes are measured from.
    p.translate(0, m_picture.height());
    QtMarkerCanvas canvas(&p, font());
    m_logic.markerItems.DrawAll(canvas);
}

// Turns two chart-relative columns, in either order, into a full-height rectangle clamped to the
// chart width. Equal columns give an empty rectangle. Example: 300 and 120 on a 250-wide chart
// give columns 120 to 250, which is 130 wide.
QRect ZchartView::columnsRect(int32_t a, int32_t b) const {
    const QRect chart = chartArea();
    const int32_t lo = std::clamp(std::min(a, b), 0, chart.width());
    const int32_t hi = std::clamp(std::max(a, b), 0, chart.width());
    if (lo >= hi) return QRect();
    return QRect(chart.left() + lo, chart.top(), hi - lo, chart.height());
}

void ZchartView::drawOverlay(QPainter& p) {
    const QRect chart = chartArea();
    const ChartViewLogic& l = m_logic;
    // Records what is drawn so that overlayChanged can later invalidate exactly the old and new
    // columns.
    m_shownSelA = l.chartX(l.selectionStart);
    m_shownSelB = l.chartX(l.selectionEnd);
    p.save();
    p.setClipRect(chart, Qt::IntersectClip);
    // Inverting the destination keeps the selection and crosshair visible over any trace colour.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (QRect sel = columnsRect(m_shownSelA, m_shownSelB); !sel.isEmpty()) p.fillRect(sel, Qt::black);
    // There is no crosshair while the chart runs or when no trace is active; overlayChanged tests
    // the same condition.
    m_crosshairShown = !l.running() && l.activeTrace != nullptr;
    if (m_crosshairShown) {
        m_shownCursorX = l.cursorX;
        m_shownCursorY = l.cursorY;
        QPen pen(Qt::black, 0, Qt::DotLine);
        p.setPen(pen);
        // cursorY counts from the chart's bottom edge, so the horizontal line is at top + height +
        // cursorY.
        const int32_t x = chart.left() + l.cursorX, y = chart.top() + chart.height() + l.cursorY;
        p.drawLine(x, chart.top(), x, chart.bottom());
        p.drawLine(chart.left(), y, chart.right(), y);
    }
    p.restore();
}

void ZchartView::paintEvent(QPaintEvent* event) {
    const QRect chart = chartArea();
    // With an empty chart area only the background is painted and no image is kept.
    if (chart.isEmpty()) {
        QPainter(this).fillRect(event->rect(), palette().color(QPalette::Window));
        return;
    }
    // A size change replaces the image and marks all of it dirty; expandedTo keeps the image at
    // least 1x1.
    if (m_picture.size() != chart.size()) {
        m_picture = QImage(chart.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_pictureDirty = m_picture.rect();
    }
    if (!m_pictureDirty.isEmpty()) {
        renderPicture(m_pictureDirty);
        m_pictureDirty = QRect();
    }
    QPainter p(this);
    // Each rectangle of the update region is copied from the image where it meets the chart,
    // shifted by the chart's top-left corner. The overlay is then drawn over the chart with
    // clipping.
    for (const QRect& r : event->region()) {
        const QRect inChart = r.intersected(chart);
        if (!inChart.isEmpty())
            p.drawImage(inChart.topLeft(), m_picture, inChart.translated(-chart.topLeft()));
        // Anything outside the chart that the rulers and the bar leave uncovered.
        for (const QRect& rest : QRegion(r).subtracted(chart))
            p.fillRect(rest, palette().color(QPalette::Window));
    }
    drawOverlay(p);
}

void ZchartView::OnDraw(QPainter& painter, bool printing) {
    // When printing, the traces fill the printer viewport and draw straight onto the painter, with
    // no cached image and no overlay.
    const QRect chart = printing ? painter.viewport() : chartArea();
    DrawTraces(painter, chart, m_logic.scrollOrigin, m_logic.scrollOrigin + chart.width());
    painter.save();
    painter.translate(chart.left(), chart.top() + chart.height());
    QtMarkerCanvas canvas(&painter, font(), printing);
    m_logic.markerItems.DrawAll(canvas);
    painter.restore();
}

// ---------------------------------------------------------------------------
// ChartViewHost

void ZchartView::invalidateChart() {
    // Marks the whole image dirty, so the next paintEvent renders all of it before copying it out.
    m_pictureDirty = QRect(QPoint(0, 0), chartArea().size());
    update(chartArea());
}

void ZchartView::overlayChanged() {
    const QRect chart = chartArea();
    QRegion region;
    const ChartViewLogic& l = m_logic;
    // Both the crosshair last drawn and the one about to be drawn are invalidated as one-pixel
    // lines, so the old one is erased and the new one appears.
    const bool crosshair = !l.running() && l.activeTrace != nullptr;
    auto addCrosshair = [&](int32_t x, int32_t y) {
        region += QRect(chart.left() + x, chart.top(), 1, chart.height());
        region += QRect(chart.left(), chart.top() + chart.height() + y, chart.width(), 1);
    };
    if (m_crosshairShown) addCrosshair(m_shownCursorX, m_shownCursorY);
    if (crosshair) addCrosshair(l.cursorX, l.cursorY);
    // Only the columns whose inversion changes.
    const int32_t a = l.chartX(l.selectionStart), b = l.chartX(l.selectionEnd);
    // Nothing is added while the selection stays empty or keeps both ends. When it appears or
    // vanishes, the old and new spans are added whole. Otherwise only the strip between the old
    // and new left ends and the strip between the old and new right ends are added. Example:
    // 100–200 becoming 100–230 adds columns 200 to 230.
    const bool wasEmpty = m_shownSelA == m_shownSelB, isEmpty = a == b;
    if (wasEmpty != isEmpty || (!isEmpty && (std::min(a, b) != std::min(m_shownSelA, m_shownSelB) ||
                                             std::max(a, b) != std::max(m_shownSelA, m_shownSelB)))) {
        if (wasEmpty || isEmpty) {
            region += columnsRect(m_shownSelA, m_shownSelB);
            region += columnsRect(a, b);
        } else {
            const int32_t lo0 = std::min(m_shownSelA, m_shownSelB), hi0 = std::max(m_shownSelA, m_shownSelB);
            const int32_t lo1 = std::min(a, b), hi1 = std::max(a, b);
            region += columnsRect(std::min(lo0, lo1), std::max(lo0, lo1));
            region += columnsRect(std::min(hi0, hi1), std::max(hi0, hi1));
        }
    }
    // Clipped to the chart, because the crosshair lines and spans were built in view coordinates.
    region &= chart;
    if (!region.isEmpty()) update(region);
}

void ZchartView::updateNow() {
    // repaint paints at once instead of queueing, and is skipped while the view is hidden.
    if (isVisible()) repaint(chartArea());
}

void ZchartView::setScrollBarPos(int32_t pos) {
    // Signals are blocked while the value is set, so nothing connected to the bar reacts to this
    // change.
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setValue(pos);
}

void ZchartView::setValueRuler(const CScreenTrace& trace) {
    m_yRuler->SetFromScreenTrace(&trace);
    m_yRuler->update();
}

void ZchartView::setTimeRulerScale(double secondsPerPixel, bool redraw) {
    m_xRuler->SetScale(secondsPerPixel, redraw);
}

void ZchartView::setTimeRulerOrigin(int32_t origin, bool redraw) {
    m_xRuler->SetOrigin(origin, redraw);
}

void ZchartView::setTimeRulerName(const std::string& name, bool timeFormat) {
    m_xRuler->SetXUnits(name, timeFormat);
}

void ZchartView::setRulerMarks(int32_t y, int32_t x) {
    m_yRuler->SetCursorMark(y);
    m_xRuler->SetCursorMark(x);
}

bool ZchartView::ownsStatusBox() const {
    const CStatusDlg* box = statusBoxIn(modelessWindows());
    return box != nullptr && box->IsOwner(this);
}

void ZchartView::setStatusLine(int line, const std::string& text) {
    CStatusDlg* box = statusBoxIn(modelessWindows());
    if (box != nullptr && box->IsOwner(this)) box->SetLine(line, text);
}

QRect ZchartView::markerBoxInPicture(const CRect& b) const {
    // An empty marker box gives an empty rectangle, which adds nothing when united.
    if (b.IsRectEmpty()) return QRect();
    // Marker boxes are measured from the image's bottom edge, as renderPicture draws them, so
    // adding the image height turns them into image coordinates.
    return QRect(b.left, b.top + m_picture.height(), b.right - b.left, b.bottom - b.top);
}

void ZchartView::scrollLive(const CRect& rect, int32_t n) {
    const QRect chart = chartArea();
    // The markers' times moved with the samples: where they were drawn, and where they go.
    const std::vector<CMarkerItem*>& items = m_logic.markerItems.items();
    // The boxes are saved before LayoutMarkers moves them, and are matched to the items by index
    // below.
    std::vector<CRect> drawn;
    for (const CMarkerItem* item : items)
        drawn.push_back(item->box);
    m_logic.LayoutMarkers();
    // Chart-area columns [0, w) move n to the left; the strip [w - n, w) is drawn anew.
    const int32_t w = std::min<int32_t>(rect.right - rect.left, m_picture.width());
    // Falls back to a full redraw when the image has the wrong size, already has dirty parts or
    // has no width, because shifting it would then move pixels that are not current.
    if (m_picture.size() != chart.size() || !m_pictureDirty.isEmpty() || w <= 0) {
        invalidateChart();
        return;
    }
    // A shift larger than w clamps to w, so every column is drawn again. Example: with w 600 and n
    // 5, columns 5 to 599 move to 0 to 594, and x0 = 594 redraws columns 594 to 599.
    const int32_t shift = std::clamp(n, -w, w);
    if (shift > 0) {
        for (int y = 0; y < m_picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
            // memmove, because source and destination overlap within the row.
            std::memmove(row, row + shift, size_t(w - shift) * sizeof(QRgb));
        }
        // One column more than the exposed strip: the line's join into the new
        // samples crosses the last column that was already there.
        const int32_t x0 = std::max(w - shift - 1, 0);
        renderPicture(QRect(x0, 0, w - x0, m_picture.height()));
        // The scroll moves whole pixels and a marker's time need not: each is drawn again at its own.
        QRect marks;
        // The old box, shifted with the image, and the new box are both redrawn when they differ.
        for (size_t i = 0; i < items.size() && i < drawn.size(); ++i) {
            const QRect was = markerBoxInPicture(drawn[i]).translated(-shift, 0);
            const QRect now = markerBoxInPicture(items[i]->box);
            if (was != now) marks |= was | now;
        }
        if (!marks.isEmpty()) {
            renderPicture(marks);
            update(marks.translated(chart.topLeft()));
        }
    } else if (shift < 0) {
        // A shift to the right is not done in place; the whole chart is redrawn.
        invalidateChart();
        return;
    }
    // The moved width is pushed to the screen; with shift 0 the image is unchanged and this only
    // repaints.
    update(QRect(chart.left(), chart.top(), w, chart.height()));
}

// ---------------------------------------------------------------------------
// Mouse and keys

void ZchartView::mouseMoveEvent(QMouseEvent* event) {
    // Moves are ignored unless the view has focus or a drag holds capture, and ignored when no
    // trace is active.
    if (!hasFocus() && !m_captured) return;
    if (m_logic.activeTrace == nullptr) return;
    setCursor(m_doc.chartUserSettings().markerMode ? Qt::PointingHandCursor : Qt::CrossCursor);
    const QPoint p = event->position().toPoint();
    m_logic.MouseMove(p.x(), p.y(), m_captured);
    RefreshTraceProfile();
}

void ZchartView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // LButtonDown says whether a drag starts. While it is true, m_captured lets moves through
        // without focus, and it is passed to MouseMove and LButtonUp.
        m_captured = m_logic.LButtonDown();
    } else if (event->button() == Qt::RightButton) {
        const bool onTrace = m_logic.RButtonDown(p.x(), p.y());
        RefreshTraceProfile();
        // A right click that the logic reports as being on a trace opens Trace Properties.
        if (onTrace) OnTraceProperties();
    }
}

void ZchartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Capture is cleared first, and LButtonUp still learns through had whether a drag was under
    // way.
    const bool had = m_captured;
    m_captured = false;
    const QPoint p = event->position().toPoint();
    m_logic.LButtonUp(p.x(), p.y(), had);
    RefreshTraceProfile();
}

void ZchartView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    char character = 0;
    // Only a single ASCII letter or digit counts as a character, and isalnum is called only with
    // values below 128.
    if (text.size() == 1 && text[0].unicode() < 128 && std::isalnum(text[0].unicode()))
        character = char(text[0].unicode());
    const int32_t key = chartKey(event);
    // Keys the chart neither maps nor takes as a character go to the base class.
    if (key == 0 && character == 0) {
        CViewQt::keyPressEvent(event);
        return;
    }
    // count is how many presses the event stands for and is held at 1 or more. The character is
    // passed only when no chart key matched.
    m_logic.KeyDown(key, std::max(event->count(), 1), event->isAutoRepeat(), key == 0 ? character : 0);
    RefreshTraceProfile();
}
