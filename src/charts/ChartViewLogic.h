#pragma once
// What a chart view computes without a screen: its time scale, scroll origin
// and scroll bar, the selection and the crosshair, the active trace and its
// screen traces, hit testing of traces and markers, the status-box texts and
// live scrolling. The Qt view (charts/ui/ZchartView) keeps one, turns events
// into its calls and carries out what it asks through ChartViewHost.
//
// Chart coordinates: x from 0 at the chart's left edge, y from 0 at its
// bottom edge and negative upwards. Absolute pixels: pixel p shows time
// p x secondsPerPixel; chart x = absolute pixel - scrollOrigin.

#include <cstdint>
#include <optional>
#include <string>

#include "charts/ChartMarkerItem.h"
#include "charts/ScreenTraceMap.h"
#include "platform/framework/Geometry.h"

class CMarker;
class CMarkerList;
class CObject;
class IChartView;
class ZchartDoc;
class ZZTrace;

// What the logic asks of its window.
class ChartViewHost {
public:
    virtual ~ChartViewHost() = default;
    // The traces or markers under the chart changed: the cached picture is redrawn.
    virtual void invalidateChart() = 0;
    // The crosshair or the selection moved: only they are repainted.
    virtual void overlayChanged() = 0;
    // Paints what is pending now (scrolling by a line or a page).
    virtual void updateNow() = 0;
    virtual void setScrollBarPos(int32_t pos) = 0;
    // The value ruler from the active screen trace, redrawn.
    virtual void setValueRuler(const CScreenTrace& trace) = 0;
    virtual void setTimeRulerScale(double secondsPerPixel, bool redraw) = 0;
    virtual void setTimeRulerOrigin(int32_t origin, bool redraw) = 0;
    // The time ruler's name (the x units) and whether it labels times.
    virtual void setTimeRulerName(const std::string& name, bool timeFormat) = 0;
    // The value ruler's mark at client y, the time ruler's at chart x.
    virtual void setRulerMarks(int32_t y, int32_t x) = 0;
    // Sets a status-box line when the view owns the box.
    virtual void setStatusLine(int line, const std::string& text) = 0;
    // Font sizes for laying out marker boxes.
    virtual const CMarkerCanvas& markerMetrics() const = 0;
    // The exposed strip of a live scroll by n pixels within rect (client coordinates).
    virtual void scrollLive(const CRect& rect, int32_t n) = 0;
};

// Windows key codes, as the key handling knows them.
enum ChartKey : int32_t {
    kKeyTab = 0x09,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyPadPlus = 0x6B,
    kKeyPadMinus = 0x6D,
};

// The label of the marker a run of the monitor begins with.
inline constexpr const char* kRunStartLabel = "start";

// The absolute pixel, at secondsPerPixel, of the earliest run-start marker that lies on st:
// a ring the monitor did not fill holds nothing before it. None without such a marker.
std::optional<double> earliestRunStart(const CMarkerList& markers, const CScreenTrace& st,
                                       double secondsPerPixel);

class ChartViewLogic {
public:
    // Scroll codes (WM_HSCROLL's, and the time ruler's zoom characters).
    enum ScrollCode : int32_t {
        kLineLeft = 0,
        kLineRight = 1,
        kPageLeft = 2,
        kPageRight = 3,
        kThumbTrack = 5,
        kTop = 6,
        kBottom = 7,
        kZoomIn = '+',
        kZoomOut = '-'
    };
    // How near (pixels) a click must come to a trace to pick it: the system cursor's width.
    static constexpr int32_t kCursorWidth = 32;

    // chartView and markerView are the view that owns this logic (the document's
    // calls come through them).
    ChartViewLogic(ZchartDoc& doc, ChartViewHost& host, IChartView& chartView, IMarkerView& markerView);
    ~ChartViewLogic();
    ChartViewLogic(const ChartViewLogic&) = delete;
    ChartViewLogic& operator=(const ChartViewLogic&) = delete;

    ZchartDoc& document() const { return m_doc; }
    bool running() const;

    // ---- layout: the client size and the rulers' thickness give the chart area
    void Layout(int32_t cx, int32_t cy, int32_t rulerWidth, int32_t rulerHeight);
    int32_t chartWidth() const { return chartRect.Width(); }
    int32_t chartHeight() const { return chartRect.Height(); }

    // ---- content
    // A whole update (no hint) of a view without screen traces opens it: where the earliest
    // run-start marker lies on the first trace (OpenAtTheRecording), else at its start.
    void OnUpdate(CObject* hintObject);
    // Scrolls to the earliest run-start marker within the first trace, or, for a recording
    // shorter than the chart, so that the trace's end is at the right edge; nothing
    // without such a marker.
    void OpenAtTheRecording();
    void BuildScreenTrace(ZZTrace* trace);
    // The new item is drawn when draw is set (the chart is repainted).
    void BuildMarkerItem(CMarker* marker, bool draw);
    void RemoveScreenTrace(ZZTrace* trace);
    void RemoveMarkerItem(CMarker* marker);
    void SetActiveTrace(ZZTrace* trace);
    void NextTrace();
    CScreenTrace* FindNearestTrace(int32_t x, int32_t y) const;
    CScreenTrace* activeScreenTrace() const;
    void LayoutMarkers();

    // ---- scale and scroll
    void UpdateScrollRange();
    void UpdateScrollPos();
    void Scroll(int32_t code, int32_t position = 0);
    // Refused (false) for a scale that is zero, negative or not finite.
    bool SetSecondsPerPixel(double s);
    void ShiftActiveTrace(int32_t dy);
    void ScaleFullScale(double factor);
    void ResetFullScale();
    // A new height fits the values again while the active trace keeps the scale this chose.
    void AutoScaleActiveTrace();
    // The active trace's samples across the chart's width, from its first sample. A new
    // width fits them again while the time scale is still the one this chose.
    void FitTimeAxis();
    // WM_USER + 9 from the value ruler.
    void OnValueRuler(int32_t code, int32_t value);

    // ---- selection
    bool GetSelection(ZZTrace* trace, int32_t* first, int32_t* last);
    void SetSelection(int32_t first, int32_t last);
    int32_t NewTraceFromSelection(ZZTrace* source, double* start);
    ZZTrace* NewTraceLike(ZZTrace* source, int32_t typeCode, bool copySettings, int32_t rowWidth);
    bool GetCommonSelection(ZZTrace* source, int32_t* srcFirst, int32_t* srcLast, ZZTrace* destination,
                            int32_t* dstFirst);
    bool hasSelection() const { return selectionStart != selectionEnd; }
    // Chart x of an absolute pixel and back, held within the 32-bit range.
    int32_t chartX(int32_t absolute) const;
    int32_t absoluteX(int32_t x) const;

    // ---- mouse and keys (client coordinates)
    // captured: the view holds the mouse (a selection drag).
    void MouseMove(int32_t x, int32_t y, bool captured);
    // True when the view should capture the mouse (a selection drag starts).
    bool LButtonDown();
    void LButtonUp(int32_t x, int32_t y, bool hadCapture);
    // True when a trace was picked (it is active now): its properties are shown next.
    bool RButtonDown(int32_t x, int32_t y);
    // character: the key's letter or digit, 0 for none.
    void KeyDown(int32_t key, int32_t repeat, bool autoRepeat, char character);

    // ---- cursor read-out and status lines
    void UpdateRulerMarks();
    std::string TraceStatus() const;
    // The x under the crosshair, counted from the chart pixel originPixel.
    std::string XStatus(int64_t originPixel = 0) const;
    // ---- a monitor's time ruler, which counts a run's seconds: the run began at runStart on
    // the chart's time axis
    // The chart pixel of runStart, rounded; 0 without a usable scale.
    int64_t RunStartPixel(double runStart) const;
    // The time ruler's origin for the scroll origin, so that the run's start reads 0.
    int32_t RunRulerOrigin(int32_t origin, double runStart) const;
    std::string YStatus() const;
    std::string DxStatus() const;
    std::string ScaleStatus() const;

    // ---- live scrolling and markers
    void StartMonitor();
    void StopMonitor();
    void AdvanceLiveScroll(double seconds);
    // The part of the chart (client coordinates) a live scroll moves; empty without screen traces.
    CRect LiveScrollRect() const;
    void ScrollLive(int32_t n);
    void InsertMarkerAtCursor();
    // A null label takes the next automatic one.
    void InsertLiveMarker(const char* label);
    // "%H:%M:%S %d/%m/%y\r\n" of the local time now.
    static std::string TimeStampText();

    // ---- state (the view's fields)
    ZZTrace* activeTrace = nullptr;
    int32_t cursorX = 0, cursorY = 0;
    float scrollFactor = 1.0f;
    int32_t scrollPos = 0;
    CMarkerItemMap markerItems;
    int32_t selectionStart = -1000, selectionEnd = -1000;
    CScreenTraceMap screenTraces;
    CRect chartRect;
    int32_t scrollOrigin = 0;
    double secondsPerPixel = 1.0;
    double lastIntensityFullScale = 0.0;
    ZZTrace* sourceTrace = nullptr;
    ZZTrace* resultTrace = nullptr;
    int32_t sourceSelectionStart = 0, sourceSelectionEnd = 0;
    double liveFraction = 0.0;
    int32_t liveScrolled = 0;
    // An XY chart's: its x is no time to look a sample up at, so the crosshair stays
    // where the mouse puts it and line 2 reads the value at the crosshair's height.
    bool readsCursorHeight = false;

private:
    void orderSelection();
    // The sample under chart x on the active trace, if the cursor lies on it.
    std::optional<double> sampleUnderCursor(const CScreenTrace& st) const;
    void refreshValueAxis();
    // The time scale that puts the active trace's samples across the chart; false without one.
    bool fitTimeScale();

    // The scales the last fits chose, refitted at a new size while they still hold.
    std::optional<double> m_fittedSecondsPerPixel;
    bool m_fitWhenLaidOut = false;
    struct FittedValues {
        const ZZTrace* trace = nullptr;
        double unitsPerPixel = 0.0;
        int32_t offsetPixels = 0;
    } m_fittedValues;

    ZchartDoc& m_doc;
    ChartViewHost& m_host;
    IChartView& m_chartView;
    IMarkerView& m_markerView;
};
