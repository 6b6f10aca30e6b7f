/*
 * Implements the line-scan chart views. The stored scan's view draws the document's slope segments
 * over its traces, edits them with the mouse through a SlopeSegmentEditor, and routes the CBV
 * commands to the document. The live scan's subclass adds Run and Stop buttons to the scroll bar's
 * row and forwards them to the live camera view. Drawing and mouse editing share one pixel map,
 * built from the scan trace's screen scale. When that trace is not on screen, no segments are
 * drawn and the editor gets a null map. Every edit ends in segmentsChanged, which drops the cached
 * chart and repaints.
 */
#include "linescan/ui/ZlineScanBaseView.h"

#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolBar>

#include "charts/ui/ReView.h"
#include "charts/xychartdoc.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StringTable.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"

IMPLEMENT_DYNAMIC(ZlineScanBaseView, ZchartView)

BEGIN_MESSAGE_MAP(ZlineScanBaseView, ZchartView)
ON_COMMAND(ID_SETTINGS_CBV_CALC_PARAMETERS, OnCbvParameters)
ON_COMMAND(ID_LINESCAN_INTERPOLATE, OnInterpolate)
ON_COMMAND(ID_TOOL_DIMENSION_LINES, OnDimensionLines)
ON_UPDATE_COMMAND_UI(ID_TOOL_DIMENSION_LINES, OnUpdateDimensionLines)
ON_COMMAND(ID_CANCEL_TOOL, OnCancelTool)
ON_COMMAND(ID_EDIT_DELETE, OnDeleteSegment)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, OnUpdateDeleteSegment)
ON_COMMAND(ID_LINESCAN_CBV_FFT, OnCbvUsingFft)
// Set trace as linescan, which the live scan's view lacks
ON_OPTIONAL_COMMAND_FAMILY(m_scanBandCommands.get())
END_MESSAGE_MAP()

namespace {

// The trailing values are Windows COLORREFs, stored as 0x00BBGGRR, so their bytes read in the
// reverse order of QColor's (r, g, b).
const QColor kSegmentColour(255, 0, 0);     // COLORREF 0x000000FF
const QColor kSelectedColour(64, 255, 255); // COLORREF 0x00FFFF40

} // namespace

// Delegates to the shared constructor, then adds the Set trace as linescan family over this view's
// logic and asks for the time axis to be fitted on the opening update.
ZlineScanBaseView::ZlineScanBaseView(ZlineScanBaseDoc& doc, QWidget* parent)
    : ZlineScanBaseView(doc, CameraBand{}, parent) {
    m_scanBandCommands = std::make_unique<ScanBandCommands>(doc, logic());
    m_fitWhenOpened = true;
}

// Shared by both views; this form makes no ScanBandCommands, so m_scanBandCommands stays null and
// the optional command family drops out of the route.
ZlineScanBaseView::ZlineScanBaseView(ZlineScanBaseDoc& doc, CameraBand, QWidget* parent)
    : ZchartView(doc, parent), m_scanDoc(doc) {}

ZlineScanBaseView::~ZlineScanBaseView() = default;

void ZlineScanBaseView::OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) {
    // Read before the base update fills the screen traces, so it is true only on the update that
    // first brings traces in.
    const bool opening = logic().screenTraces.empty();
    ZchartView::OnUpdate(sender, hint, hintObject);
    // Fits once: only for a view that asked for it, on the opening update, on a full update with
    // no hint object, and never while the document runs.
    if (!m_fitWhenOpened || !opening || hintObject != nullptr || m_scanDoc.running) return;
    if (ZZTrace* scan = m_scanDoc.FindScanTrace();
        scan != nullptr && logic().screenTraces.Lookup(scan) != nullptr) {
        logic().SetActiveTrace(scan);
        logic().FitTimeAxis();
    }
}

// Maps segment coordinates to chart pixels: x from the view's scroll origin and seconds per pixel,
// y from the scan trace's screen scale and offset; empty when the scan trace has no screen trace.
std::optional<SegmentPixelMap> ZlineScanBaseView::segmentMap() const {
    const CScreenTrace* st = logic().screenTraces.Lookup(m_scanDoc.FindScanTrace());
    if (st == nullptr) return std::nullopt;
    const QRect chart = chartArea();
    SegmentPixelMap m;
    m.chartLeft = chart.left();
    // The y offsets from pixelOf are added to this edge, here and in DrawTraces and paintEvent
    // alike.
    m.chartBottom = chart.top() + chart.height();
    m.scrollOrigin = logic().scrollOrigin;
    m.secondsPerPixel = logic().secondsPerPixel;
    m.unitsPerPixel = st->unitsPerPixel;
    m.offsetPixels = st->offsetPixels;
    return m;
}

void ZlineScanBaseView::DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1) {
    ZchartView::DrawTraces(painter, chart, x0, x1);
    const SlopeSegmentTable& table = m_scanDoc.segments;
    const std::optional<SegmentPixelMap> map = segmentMap();
    // With no segment table or no on-screen scan trace, only the traces are drawn.
    if (!table.exists() || !map) return;
    painter.save();
    // Keeps the labels from painting a background box over the traces.
    painter.setBackgroundMode(Qt::TransparentMode);
    const int32_t bottom = chart.top() + chart.height();
    for (int i = 0; i < table.count(); ++i) {
        const SlopeSegment& s = table.at(i);
        const CPoint a = map->pixelOf(s.x1, s.y1), b = map->pixelOf(s.x2, s.y2);
        // pixelOf gives offsets from the chart's left and bottom edges; e.g. left 40, bottom 300
        // and a = (15, -120) give p1 = (55, 180).
        const QPoint p1(chart.left() + a.x, bottom + a.y), p2(chart.left() + b.x, bottom + b.y);
        painter.setPen(Qt::black);
        // The label sits in a 10×10 box at the segment's first point, unclipped, so a longer label
        // runs out of the box.
        painter.drawText(QRect(p1, QSize(10, 10)), Qt::TextDontClip,
                         QString::fromStdString(SlopeLabel(i, s)));
        // The document's selected segment index picks the highlight colour; every segment is drawn
        // 2 pixels wide.
        painter.setPen(QPen(i == m_scanDoc.selectedSegment ? kSelectedColour : kSegmentColour, 2));
        painter.drawLine(p1, p2);
    }
    painter.restore();
}

void ZlineScanBaseView::paintEvent(QPaintEvent* event) {
    ZchartView::paintEvent(event);
    if (!m_editor.rubberShown()) return;
    // Over the cached picture, so moving it never redraws the traces.
    const QRect chart = chartArea();
    const int32_t bottom = chart.top() + chart.height();
    QPainter p(this);
    // The rubber line is clipped to the chart, so it never paints over the rulers or the scroll
    // bar.
    p.setClipRect(chart);
    p.setPen(QPen(palette().color(QPalette::Text), 2));
    p.drawLine(QPoint(chart.left() + m_editor.anchor.x, bottom + m_editor.anchor.y),
               QPoint(chart.left() + m_editor.end.x, bottom + m_editor.end.y));
}

void ZlineScanBaseView::segmentsChanged() {
    // Marking the chart invalid makes DrawTraces run again with the changed segments; update alone
    // would repaint the cached picture.
    invalidateChart();
    update();
}

void ZlineScanBaseView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    ZchartView::OnActivateView(activate, activateView, deactiveView);
    // The CBV correlation chart is refreshed on activation only when the document's context has an
    // XY chart registered.
    if (activate && registrationsOf(m_scanDoc).xyChart != nullptr) m_scanDoc.UpdateCbvCorrelationChart();
}

// ---------------------------------------------------------------------------
// Mouse

void ZlineScanBaseView::mousePressEvent(QMouseEvent* event) {
    // Only the left button drives the segment editor; other buttons go straight to the chart.
    if (event->button() != Qt::LeftButton) {
        ZchartView::mousePressEvent(event);
        return;
    }
    const std::optional<SegmentPixelMap> map = segmentMap();
    const QPoint p = event->position().toPoint();
    const SlopeSegmentEditor::Outcome o =
        m_editor.LButtonDown(m_scanDoc, map ? &*map : nullptr, {p.x(), p.y()});
    // Redraw and handled are separate: the editor may change segments and still leave the press to
    // the chart.
    if (o.redraw) segmentsChanged();
    if (!o.handled) ZchartView::mousePressEvent(event);
}

void ZlineScanBaseView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<SegmentPixelMap> map = segmentMap();
    const QPoint p = event->position().toPoint();
    // While the rubber line moves only the chart area repaints; the chart still sees every move.
    if (m_editor.MouseMove(map ? &*map : nullptr, {p.x(), p.y()})) update(chartArea());
    ZchartView::mouseMoveEvent(event);
}

void ZlineScanBaseView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ZchartView::mouseReleaseEvent(event);
        return;
    }
    const std::optional<SegmentPixelMap> map = segmentMap();
    const QPoint p = event->position().toPoint();
    const SlopeSegmentEditor::Outcome o =
        m_editor.LButtonUp(m_scanDoc, map ? &*map : nullptr, {p.x(), p.y()});
    if (o.redraw) segmentsChanged();
    if (!o.handled) ZchartView::mouseReleaseEvent(event);
}

void ZlineScanBaseView::keyPressEvent(QKeyEvent* event) {
    // Esc also reaches a view that is not in the main window's key tables.
    if (event->key() == Qt::Key_Escape) {
        // Esc cancels the segment tool and is consumed here.
        OnCancelTool();
        return;
    }
    ZchartView::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Commands

void ZlineScanBaseView::OnCbvParameters() {
    EditLineScanCbvParameters(m_scanDoc);
}

void ZlineScanBaseView::OnInterpolate() {
    InterpolateTrace(m_scanDoc, logic().activeTrace);
}

void ZlineScanBaseView::OnDimensionLines() {
    m_editor.ToggleDimensionLines(m_scanDoc);
    segmentsChanged();
}

void ZlineScanBaseView::OnUpdateDimensionLines(CCmdUI* cmd) {
    // Checked in any editor mode other than normal.
    cmd->SetCheck(m_editor.mouseMode != SlopeSegmentEditor::kNormal ? 1 : 0);
}

void ZlineScanBaseView::OnCancelTool() {
    m_editor.Cancel(m_scanDoc);
    segmentsChanged();
}

void ZlineScanBaseView::OnDeleteSegment() {
    m_editor.DeleteSelected(m_scanDoc);
    segmentsChanged();
}

void ZlineScanBaseView::OnUpdateDeleteSegment(CCmdUI* cmd) {
    cmd->Enable(m_editor.CanDelete(m_scanDoc));
}

void ZlineScanBaseView::OnCbvUsingFft() {
    ZZTrace* copy = nullptr;
    // Nothing happens when there is no review document, it has no view, or its first view is not a
    // CReView.
    ZchartDoc* review = m_scanDoc.OpenScanInReview(&copy);
    if (review == nullptr || review->views().empty()) return;
    auto* view = dynamic_cast<CReView*>(review->views().front());
    if (view == nullptr) return;
    // The spectrum is taken of the copy of the scan.
    view->SetActiveTrace(copy);
    view->CalculateCbvUsingFft();
}

// ---------------------------------------------------------------------------
// The live scan's view

IMPLEMENT_DYNAMIC(ZlineScanView, ZlineScanBaseView)

BEGIN_MESSAGE_MAP(ZlineScanView, ZlineScanBaseView)
ON_COMMAND(ID_LIVE_VIDEO, OnStartLive)
ON_COMMAND(ID_LIVE_STOP, OnStopLive)
END_MESSAGE_MAP()

ZlineScanView::ZlineScanView(ZlineScanBaseDoc& doc, QWidget* parent)
    : ZlineScanBaseView(doc, CameraBand{}, parent) {
    // The toolbar is a child of the view, placed by resizeEvent rather than by a layout.
    m_liveButtons = new QToolBar(this);
    m_liveButtons->setObjectName(QStringLiteral("liveButtons"));
    m_liveButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (unsigned id : {ID_LIVE_VIDEO, ID_LIVE_STOP}) {
        // The string table holds "prompt\ntooltip"; the button reads as its tooltip.
        const QString text = QString::fromStdString(LoadStringText(id));
        // section(sep, 1) takes everything after the first newline; e.g. "Start live\nRun" shows
        // as "Run" with "Start live" as the status tip.
        QAction* action = m_liveButtons->addAction(text.section(QLatin1Char('\n'), 1));
        action->setStatusTip(text.section(QLatin1Char('\n'), 0, 0));
        action->setData(id);
        // A click goes through the view's own command map, so OnStartLive and OnStopLive handle it
        // just as they would a menu command.
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
    }
}

ZlineScanView::~ZlineScanView() = default;

namespace {

// The command goes to the live camera view's window, when there is one.
void sendToLiveView(const CDocument& doc, unsigned id) {
    // Does nothing when there is no live view or it is not a command target.
    if (auto* target = dynamic_cast<CCmdTarget*>(registrationsOf(doc).liveView))
        target->OnCmdMsg(id, nullptr);
}

} // namespace

void ZlineScanView::OnStartLive() {
    // The scan's view starts nothing itself; the live camera view's window handles the command.
    sendToLiveView(scanDocument(), ID_LIVE_VIDEO);
}

void ZlineScanView::OnStopLive() {
    sendToLiveView(scanDocument(), ID_LIVE_STOP);
}

int32_t ZlineScanView::bottomRowHeight() const {
    const int32_t bar = ZlineScanBaseView::bottomRowHeight();
    // The row is as tall as the taller of the base bar and the buttons; the base height stands
    // while m_liveButtons is still null.
    return m_liveButtons != nullptr ? std::max(bar, m_liveButtons->sizeHint().height()) : bar;
}

void ZlineScanView::resizeEvent(QResizeEvent* event) {
    ZlineScanBaseView::resizeEvent(event);
    // The buttons take the start of the scroll bar's row, the scroll bar the rest at its own height.
    const QRect row = scrollBar().geometry();
    // The buttons get their preferred width, capped at half the row: a row 600 wide with a
    // 140-wide hint gives 140, and a row 200 wide gives 100.
    const int lead = std::min(m_liveButtons->sizeHint().width(), row.width() / 2);
    const int bar = std::min(scrollBar().sizeHint().height(), row.height());
    m_liveButtons->setGeometry(row.x(), row.y(), lead, row.height());
    // QRect::bottom() is y + height - 1, so the bar sits flush with the row's bottom: y 400,
    // height 30 and bar 17 put it at 413.
    scrollBar().setGeometry(row.x() + lead, row.bottom() + 1 - bar, row.width() - lead, bar);
}
