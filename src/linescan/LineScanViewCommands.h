#pragma once
// What a line-scan view does without a screen: the drawing and dragging of slope segments
// with the mouse, the CBV calculation parameters dialog, Interpolate and Set trace as
// linescan. The Qt view turns its events into these calls and paints what they leave.

#include <cstdint>
#include <optional>
#include <string>

#include "linescan/LineScanSettings.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class ZlineScanBaseDoc;
class ZZTrace;

// How a view maps the scan's values to chart pixels: x from the chart's left edge, y from
// its bottom edge and negative upwards. Client points are the widget's.
struct SegmentPixelMap {
    int32_t chartLeft = 0, chartBottom = 0; // client coordinates of the chart's edges
    int32_t scrollOrigin = 0;
    double secondsPerPixel = 1.0;
    double unitsPerPixel = 1.0; // of the scan trace's screen trace
    int32_t offsetPixels = 0;

    // The chart pixel of a segment end (seconds, value units).
    CPoint pixelOf(double t, double v) const;
    // The value at chart height y.
    double valueAt(int32_t y) const { return -(double(y) + offsetPixels) * unitsPerPixel; }
};

// The segment editing of a line-scan view. A new segment is two clicks in Dimension
// Lines mode: the first places its first end (the segment enters the table only then),
// the second its second end. An end of an existing segment is dragged in normal mode.
class SlopeSegmentEditor {
public:
    enum Mode : int32_t { kNormal = 0, kDrawing = 1, kPlacing = 2 };

    // What the view does after an event.
    struct Outcome {
        bool handled = false; // the chart view's own handler is not called
        bool redraw = false;  // the segments changed: the chart is drawn anew
    };

    // map: null when the view shows no screen trace of the scan; segments are then
    // neither drawn nor edited.
    Outcome LButtonDown(ZlineScanBaseDoc& doc, const SegmentPixelMap* map, CPoint client);
    // True when the rubber line moved (the overlay is painted again).
    bool MouseMove(const SegmentPixelMap* map, CPoint client);
    Outcome LButtonUp(ZlineScanBaseDoc& doc, const SegmentPixelMap* map, CPoint client);
    // Esc: back to normal mode; a half-drawn segment is dropped.
    void Cancel(ZlineScanBaseDoc& doc);
    // Tools > Dimension Lines.
    void ToggleDimensionLines(ZlineScanBaseDoc& doc);
    // Edit > Delete: the selected segment.
    void DeleteSelected(ZlineScanBaseDoc& doc);
    bool CanDelete(const ZlineScanBaseDoc& doc) const;

    // The rubber line from anchor to end (chart pixels) is shown.
    bool rubberShown() const { return mouseMode == kPlacing && !(end == anchor); }

    int32_t mouseMode = kNormal;
    CPoint anchor, end; // chart pixels
    int32_t grabDX = 0, grabDY = 0;
    CPoint down; // client point of the last press in modes 0 and 1
    bool segmentGrabbed = false;
};

// Dialog 8016 "CBV calculation parameters".
class CLineScanCbvParamsDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_LINESCAN_CBV_PARAMETERS;

    explicit CLineScanCbvParamsDlg(const ZlineScanBaseDoc& doc);
    // The limit within 0..1 and the gap within 1..600.
    std::optional<std::string> validate() const override;
    // The two check boxes exclude each other: checking one clears the other.
    void SetDoHough(bool on);
    void SetCorrel2Velo(bool on);

    // A copy of the document's settings; the dialog edits the limit, gap, filter,
    // high-pass, smoothing, 2D, zero peaks, the two ways of drawing velocity lines, the
    // peak window and the Hough values, and hands the copy back whole.
    LineScanSettings settings;
};

// Runs dialog 8016; on OK the document takes the edited settings whole, the settings file
// its values, and every row is calculated again. True on OK.
bool EditLineScanCbvParameters(ZlineScanBaseDoc& doc);
// Interpolate...: the active trace resampled to the size asked (string 11065); the views
// are updated and the document marked modified also after Cancel.
void InterpolateTrace(ZlineScanBaseDoc& doc, ZZTrace* active);
// Set trace as linescan: asks the line width and makes the active 2-D trace the scan's
// source; nothing while the chart allows no trace editing.
void SetTraceAsLinescanAsked(ZlineScanBaseDoc& doc, ZZTrace* active);
bool CanSetTraceAsLinescan(const ZZTrace* active);
