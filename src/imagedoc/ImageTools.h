#pragma once
// The mouse tools of the image views and the dimension-editing commands, as a
// state machine without a screen. A view owns one ImageTools, feeds it the
// mouse events with the widget point and the Windows key flags, and carries out
// what the returned ToolEffects ask (repaint, rubber band, scroll, capture,
// profile and line-scan refreshes, context menu). The tools change the
// document through ImageToolDocument, so they run in tests without one.
//
// The rubber band lives in client units, as the view draws it; the points the
// tools store and hand to the document are image pixels, mapped through the
// view's ImageViewLogic.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagedoc/DimList.h"
#include "imagedoc/ImageViewLogic.h"
#include "platform/framework/Geometry.h"
#include "shell/MouseTool.h"

// Key flags of the mouse events, with the Windows values.
enum : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };

// Update hints of the image views.
enum : int32_t { kHintOrigin = 0x8000, kHintDimension = 0x4000 };

// What the tools change in the image document.
class ImageToolDocument {
public:
    virtual ~ImageToolDocument() = default;

    virtual CDimList& List(int32_t i) = 0; // 0-8
    virtual int32_t GetCurrentListIndex() const = 0;
    virtual void SetCurrentListIndex(int32_t i) = 0;
    // A new item of the type in the current list, current; marks the document modified.
    virtual int32_t AddDimension(CPoint start, int32_t type) = 0;
    // The document's own rule for added points (list 7 keeps them apart); -1 for no item.
    virtual int32_t AddDimensionPoint(int32_t index, const CPoint* pt) = 0;
    // The width of new items of the current list, kept in the settings.
    virtual void SetCurrentListWidth(int32_t width) = 0;
    virtual CRect GetRoi() const = 0;
    virtual void SetRoi(const CRect& roi) = 0;
    // The circular-ROI marker is not all zero.
    virtual bool IsRoiCircular() const = 0;
    virtual void SetRoiCircular(bool circular) = 0;
    virtual void SetOrigin(CPoint origin) = 0;
    // The crosshair, kept in the settings.
    virtual void SetTarget(CPoint target) = 0;
    virtual void SetShowTarget(bool show) = 0;
    virtual void TraceCapillary(int32_t x, int32_t y) = 0;
    // Makes the dust-mask list current and visible (loading it when empty).
    virtual void EditDustMask() = 0;
    virtual void RemoveDustMarks() = 0;
    virtual void SetModifiedFlag() = 0;
    // Every view of the document, this one too, gets OnUpdate(hint).
    virtual void UpdateAllViews(int32_t hint) = 0;
    // The mouse tool, one for every image view of the program.
    virtual MouseTool& CurrentTool() = 0;

    CDimList& CurrentList() { return List(GetCurrentListIndex()); }
};

// What a view does after an event. Flags add up over the steps of one event.
struct ToolEffects {
    bool repaint = false;         // the whole client area
    bool erase = false;           // ... with erasing
    bool rubberBand = false;      // the rubber band changed
    CSize scroll;                 // pan: the window contents move by this
    bool setupLinescan = false;   // the current dimension changed
    bool updateProfile = false;   // the grey-level profile follows the current dimension
    bool updateHistogram = false; // the ROI moved
    bool dimensionStatus = false; // status line 2
    bool contextMenu = false;     // right button on a dimension: the context menu
    int32_t cursor = 0;           // cursor resource to set; 0 leaves it
    std::vector<int32_t> hints;   // this view's OnUpdate ran with these hints

    ToolEffects& operator|=(const ToolEffects& o);
};

// Who carries out what a tool step asks of its view: the image view, which scrolls, repaints,
// shows the status and opens the context menu as the effects say.
class ToolEffectsTarget {
public:
    virtual ~ToolEffectsTarget() = default;
    virtual void applyToolEffects(const ToolEffects& fx) = 0;
};

// The "CDim" clipboard format, as a MIME type: the framework object record of one dimension.
inline constexpr const char* kDimClipboardFormat = "application/x-CDim";
// Clipboard data above this is not a dimension this program wrote.
inline constexpr size_t kMaxDimClipboardBytes = size_t(16) << 20;

std::vector<uint8_t> dimClipboardBytes(const CDim& dim);
// The dimension in the bytes, null for a null record. Throws CArchiveException
// for anything but a sound record of a dimension class: too many bytes, a
// damaged record, a width outside 0..399 or a coordinate beyond 2^24.
std::unique_ptr<CDim> dimFromClipboardBytes(const std::vector<uint8_t>& bytes);

class ImageTools {
public:
    ImageTools(ImageToolDocument& doc, ImageViewLogic& map) : m_doc(doc), m_map(map) {}

    // ---- mouse (client points, MK_ flags)
    ToolEffects OnLButtonDown(unsigned flags, CPoint client);
    ToolEffects OnMouseMove(unsigned flags, CPoint client);
    ToolEffects OnLButtonUp(unsigned flags, CPoint client);
    ToolEffects OnLButtonDblClk() { return FinishDimension(); }
    ToolEffects OnRButtonDown(unsigned flags, CPoint client);
    ToolEffects OnKillFocus();

    // The view's share of OnUpdate: keeps the indexes valid.
    ToolEffects OnUpdate(int32_t hint);

    // ---- commands
    // The tool commands toggle: the tool, or select when it already is the tool.
    ToolEffects SelectTool(MouseTool tool);
    // Check mark of a tool command (the ROI command also while the ROI moves).
    bool isToolChecked(MouseTool tool) const;
    ToolEffects FinishDimension();
    ToolEffects OnCancelTool();        // Esc
    ToolEffects OnNextDimension();     // Tab
    ToolEffects OnPreviousDimension(); // Shift+Tab
    ToolEffects OnSwitchList();        // D
    ToolEffects OnEditDustMask();
    ToolEffects RemoveDustMarks();
    ToolEffects OnCircularRoi();
    ToolEffects OnEditDelete();
    ToolEffects OnEditCopy();
    ToolEffects OnEditPaste();
    bool hasCurrentDimension() { return currentDimension() != nullptr; }

    // Asks for the angle (settings/angle proposed) and rotates; only with a current dimension.
    ToolEffects OnRotateDimensions();
    // Asks for the current item's width and sets it.
    ToolEffects OnSetLineWidth();
    // The rotate command's proposal: settings/angle as "%.2f".
    static std::string rotationProposal();
    // Turns the current item and the selection clockwise by degrees about the
    // current item's centre and keeps the angle in the settings.
    ToolEffects RotateSelectedBy(double degrees);
    // The set-width command's proposal: the current item's width as "%i".
    std::string lineWidthProposal();
    // Widths outside 1..399 change nothing; the refreshes happen either way.
    ToolEffects SetLineWidth(int32_t width);

    // ---- the view's tool state
    CRect rubberBand;           // client units: start (left, top), pointer (right, bottom)
    CPoint lastPoint;           // image pixels
    int32_t rubberBandKind = 0; // 0 none, 1 dragging a point, 2 rectangle, 9 line segments
    int32_t currentDim = -1;    // in the current list
    int32_t dimInProgress = -1; // being drawn by a multi-click or freehand tool
    int32_t measuringLine = -1;
    int32_t secondMeasuringLine = -1;
    bool capture = false; // the view holds the mouse

private:
    CPoint toImage(CPoint client) const;
    // A new dimension that becomes current and in progress.
    void startDimension(int32_t type, int32_t kind, ToolEffects& fx);
    // The item a drawing tool made (index) is no longer drawn: when it has no size
    // (every point on one spot) it is taken out, so it counts nowhere.
    void endDrawing(int32_t index, ToolEffects& fx);
    void addPointInProgress(ToolEffects& fx);
    // By the step's width and height (image units, signed).
    void moveRoi(const CRect& step);
    ToolEffects selectDimension(int32_t index);
    MouseTool& activeTool() const { return m_doc.CurrentTool(); }
    CDim* currentDimension();

    ImageToolDocument& m_doc;
    ImageViewLogic& m_map;
    int32_t m_drawn = -1; // the item the drawing tools are making, in list m_drawnList
    int32_t m_drawnList = 0;
    bool m_pressStarted = false; // the button-down started a two-point item at m_pressAt
    CPoint m_pressAt;            // client units
};
