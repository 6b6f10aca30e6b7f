#pragma once
// The view of every chart document: the chart area with a value ruler at its
// left, a time ruler under it and a scroll bar at the bottom. The arithmetic
// (scale, scroll, selection, hit testing, read-outs, live scrolling) is the
// model's ChartViewLogic; this class paints and turns Qt events into its calls.
//
// The traces and markers are painted into a picture that is kept between
// paints; the crosshair and the selection are drawn over it, so moving them
// repaints only the lines they leave and reach, never the traces.

#include <cstdint>
#include <optional>
#include <string>

#include <QImage>
#include <QRect>

#include "charts/AxisRuler.h"
#include "charts/ChartCalculationDlgs.h"
#include "charts/ChartDisplayCommands.h"
#include "charts/ChartMarkerCommands.h"
#include "charts/ChartMarkerItem.h"
#include "charts/ChartPrint.h"
#include "charts/ChartViewLogic.h"
#include "charts/ZchartDoc.h"
#include "charts/ui/ChartCalculationCommands.h"
#include "charts/ui/ChartFileCommands.h"
#include "charts/ui/MarkerCanvasQt.h"
#include "platform/framework/qt/ViewQt.h"

struct Registrations;
class CCmdUI;
class CXAxisWnd;
class CYAxisWnd;
class QPrinter;
class QScrollBar;

class ZchartView : public CViewQt,
                   public IChartView,
                   public IAxisRulerView,
                   public IMarkerView,
                   public IArtifactFilterTarget,
                   protected ChartViewHost,
                   protected ChartCalculationView,
                   protected ChartPrintTarget {
    Q_OBJECT
    DECLARE_DYNAMIC(ZchartView)
public:
    explicit ZchartView(ZchartDoc& doc, QWidget* parent = nullptr);
    ~ZchartView() override;

    ZchartDoc& GetDocument() const { return m_doc; }
    ChartViewLogic& logic() { return m_logic; }
    const ChartViewLogic& logic() const { return m_logic; }
    CXAxisWnd& xRuler() const { return *m_xRuler; }
    CYAxisWnd& yRuler() const { return *m_yRuler; }
    QScrollBar& scrollBar() const { return *m_scrollBar; }
    // The chart area in widget coordinates.
    QRect chartArea() const;

    // ---- framework overrides
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(QPainter& painter, bool printing) override;
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    void OnDestroy() override;
    // A new chart fills the lower half of the main window.
    std::optional<WindowPlacement> defaultPlacement() const override;
    // Room for the rulers and a chart whose labels can be read (256 grey levels among them):
    // a window kept smaller opens this large again.
    QSize sizeHint() const override;
    // The chart area a new window gives at least.
    static constexpr int kReadableChartWidth = 400, kReadableChartHeight = 100;

    // ---- the view's own virtual operations
    virtual void StartMonitor() { m_logic.StartMonitor(); }
    virtual void StopMonitor() { m_logic.StopMonitor(); }
    // chart: the chart area in the painter's coordinates.
    virtual void DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& chart,
                                 int32_t scrollOrigin, int32_t x0, int32_t x1);
    // Spectra first, then the lines over them.
    virtual void DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1);
    virtual void UpdateRulerMarks() { m_logic.UpdateRulerMarks(); }
    virtual void ShowTraceStatus() { setStatusLine(0, m_logic.TraceStatus()); }
    virtual void ShowXStatus() { setStatusLine(1, m_logic.XStatus()); }
    virtual void ShowYStatus() { setStatusLine(2, m_logic.YStatus()); }
    virtual void ShowDxStatus() { setStatusLine(3, m_logic.DxStatus()); }
    virtual void ShowScaleStatus() { setStatusLine(4, m_logic.ScaleStatus()); }
    // Line 5 belongs to the views that derive from this one.
    virtual void ShowAuxStatus() {}

    // ---- what the document asks (IChartView)
    void RemoveScreenTrace(ZZTrace* trace) override { m_logic.RemoveScreenTrace(trace); }
    void RemoveMarkerItem(CMarker* marker) override { m_logic.RemoveMarkerItem(marker); }
    void SetActiveTrace(ZZTrace* trace) override {
        m_logic.SetActiveTrace(trace);
        RefreshTraceProfile();
    }
    void UpdateScrollRange() override { m_logic.UpdateScrollRange(); }
    void SetSelection(int32_t first, int32_t last) override { m_logic.SetSelection(first, last); }
    void AutoScaleActiveTrace() override { m_logic.AutoScaleActiveTrace(); }
    void FitTimeAxis() override { m_logic.FitTimeAxis(); }
    void ResetFullScale() override { m_logic.ResetFullScale(); }
    void ScrollToStart() override { m_logic.Scroll(ChartViewLogic::kTop); }
    int ShowWindow(int nCmdShow) override;

    // ---- the rulers (WM_USER + 10, WM_USER + 9) and the marker editor (WM_USER + 8)
    intptr_t OnRulerMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void OnMarkerChanged() override;
    void FocusView() override;
    // The program's modeless windows (the status box, the marker editor, the Artifact Filter
    // and Threshold dialogs), kept from the document's registrations as the view was made;
    // null for a document of no program.
    ModelessWindows* modelessWindows() const override;

    // ---- live scrolling: the acquiring document calls this after each block
    void AdvanceLiveScroll(double seconds) { m_logic.AdvanceLiveScroll(seconds); }

    // ---- the Artifact Filter dialog and the row profile (ZchartView_calculations.cpp)
    // WM_USER + 6 from the Artifact Filter dialog.
    intptr_t OnArtifactFilterApply() override;
    // The dialog shows the filter's limits in the active trace's units.
    void fillArtifactFilterDlg() override;
    void AttachTraceProfile() override;
    void RefreshTraceProfile() override;

    // ---- printing (ZchartView_print.cpp; the commands are ChartFileCommands)
    // The layout on this printer: its scales, the page width the value rulers
    // leave and the stretch of printer pixels that holds data.
    void BeginPrinting(QPrinter& printer) override;
    // Pages of the layout BeginPrinting made.
    int32_t CountPrintPages() const override;
    // Every page of the chart from the page that holds the current scroll
    // position (all: from page 1) on the printer; false when it cannot be opened.
    bool PrintChart(QPrinter& printer, bool fromCurrentPage) override;
    int32_t savedScrollOrigin = 0;
    double printScaleX = 1.0, printScaleY = 1.0;
    int32_t pageWidth = 0;
    chartprint::PrintStretch printStretch;

    // ---- editing commands (ZchartView_edit.cpp)
    void OnEditCopy();
    void OnEditCut();
    void OnEditDelete();
    void OnEditPaste();
    void OnTraceProperties();
    void OnUpdateEditCopy(CCmdUI* cmd);
    void OnUpdateEditCut(CCmdUI* cmd);
    void OnUpdateEditPaste(CCmdUI* cmd);
    void OnUpdateTraceProperties(CCmdUI* cmd);
    // Asks selectionMessage or wholeTraceMessage, then clears the selection or deletes the trace.
    void CutOrDelete(bool cut, unsigned selectionMessage, unsigned wholeTraceMessage);

    // ---- trace and monitor commands (ZchartView_commands.cpp)
    void OnNextTrace();
    void OnRunMonitor();
    void OnStopMonitor();

    DECLARE_MESSAGE_MAP()

protected:
    // The height of the row under the chart that holds the scroll bar.
    virtual int32_t bottomRowHeight() const;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab goes to the chart (next trace), not to the next widget.
    bool focusNextPrevChild(bool) override { return false; }

    // ---- ChartViewHost
    void invalidateChart() override;
    void overlayChanged() override;
    void updateNow() override;
    void setScrollBarPos(int32_t pos) override;
    void setValueRuler(const CScreenTrace& trace) override;
    void setTimeRulerScale(double secondsPerPixel, bool redraw) override;
    void setTimeRulerOrigin(int32_t origin, bool redraw) override;
    void setTimeRulerName(const std::string& name, bool timeFormat) override;
    void setRulerMarks(int32_t y, int32_t x) override;
    void setStatusLine(int line, const std::string& text) override;
    const CMarkerCanvas& markerMetrics() const override { return m_metrics; }
    void scrollLive(const CRect& rect, int32_t n) override;

    // ---- what the command families ask beyond the logic
    QWidget* artifactFilterParent() override { return window(); }
    QWidget* printDialogParent() override { return this; }

private:
    bool ownsStatusBox() const;
    // The Artifact Filter dialog no longer sends its changes here (the view goes).
    void forgetArtifactFilterDlg();
    // Redraws the columns of `dirty` (chart-area coordinates) into the picture.
    void renderPicture(const QRect& dirty);
    // A marker box in the picture's coordinates; empty for an empty box.
    QRect markerBoxInPicture(const CRect& box) const;
    void drawOverlay(QPainter& painter);
    // Columns [a, b) of the chart area, as a widget rectangle (empty when a = b).
    QRect columnsRect(int32_t a, int32_t b) const;
    void scrollBarAction(int action);

    ZchartDoc& m_doc;
    // The document's registrations, kept for the view's end: the document may go first.
    Registrations* const m_registrations;
    CXAxisWnd* m_xRuler = nullptr;
    CYAxisWnd* m_yRuler = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QtMarkerCanvas m_metrics;
    ChartViewLogic m_logic;
    // Command families: their tables stand at the end of this view's.
    ChartCalculationCommands m_calculations;
    ChartDisplayCommands m_display;
    ChartMarkerCommands m_markers;
    ChartFileCommands m_files;
    QImage m_picture;     // traces and markers of the chart area
    QRect m_pictureDirty; // chart-area coordinates
    bool m_captured = false;
    // The overlay as last painted.
    bool m_crosshairShown = false;
    int32_t m_shownCursorX = 0, m_shownCursorY = 0;
    int32_t m_shownSelA = 0, m_shownSelB = 0; // chart x of the selection's columns
};
