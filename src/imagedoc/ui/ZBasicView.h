#pragma once
// The view of every image document: the image at a zoom with a scroll origin,
// the overlays (grid, ROI, target, origin, the nine dimension lists) and the
// mouse tools. Mapping and tool logic are model code (ImageViewLogic,
// ImageTools); this class paints with them and turns Qt events into their calls.

#include <map>
#include <memory>
#include <string>

#include <QCursor>

#include "imagecore/ui/ZZimageQt.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ImageViewLogic.h"
#include "imagedoc/LineScanSampling.h"
#include "imagedoc/ZBasicDocToolTarget.h"
#include "imagedoc/ui/ImagePrintCommands.h"
#include "imagedoc/ui/ImageToolCommands.h"
#include "platform/framework/qt/ViewQt.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

struct Registrations;

class CCmdUI;
class CDim;
class ILiveChart;
class ILiveLineScan;
class ModelessWindows;
class ZBasicDoc;

class ZBasicView : public CViewQt, public IAutoLoadView, private ToolEffectsTarget {
    Q_OBJECT
    DECLARE_DYNAMIC(ZBasicView)
public:
    explicit ZBasicView(ZBasicDoc& doc, QWidget* parent = nullptr);
    ~ZBasicView() override;

    ZBasicDoc& GetDocument() const { return m_target.document(); }
    ImageViewLogic& mapping() { return m_map; }
    ImageTools& tools() { return m_tools; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(QPainter& painter, bool printing) override;
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    // The view places its own window from the image size on every opening.
    std::string placementSection() const override { return {}; }
    // The size of a window without an image.
    QSize sizeHint() const override;
    // What the view shows below or beside the image, which its window holds too (nothing
    // here; the video view's frame scroll bar).
    virtual QSize besideImage() const { return QSize(0, 0); }

    // The program's modeless windows (the status box, the tools' dialogs), kept from the
    // document's registrations as the view was made; null for a document of no program.
    ModelessWindows* modelessWindows() const;

    // ---- the view's own virtual operations
    virtual void RemoveDustMarks();
    virtual void DrawImage(QPainter& painter, const QRect& exposed);
    virtual void DrawOverlays(QPainter& painter, bool printing);
    virtual void ScrollImage(int32_t dx, int32_t dy);
    void SetScrollOrigin(int32_t x, int32_t y) { m_map.SetScrollOrigin(x, y); }
    virtual void GetScrollOrigin(CPoint* out) const { m_map.GetScrollOrigin(out); }
    virtual void ClientRectToImage(CRect* r) const { m_map.ClientRectToImage(r); }
    virtual void ClientToImage(CPoint* p) const { m_map.ClientToImage(p); }
    virtual void ImageRectToClient(CRect* r) const { m_map.ImageRectToClient(r); }
    void ImageToClient(CPoint* p) const { m_map.ImageToClient(p); }
    virtual void ShowPositionStatus();
    virtual void ShowPixelStatus();
    virtual void ShowDimensionStatus();
    virtual void ShowMagnificationStatus();
    virtual void ShowZoomStatus();
    // Line 3, when focus measurement is switched on.
    virtual void ShowFocusStatus();
    // Lines 4, 5 and 8: the live and video views show them; a still image has none.
    virtual void ShowFrameStatus() {}
    virtual void ShowFieldStatus() {}
    virtual void ShowTimeStatus() {}

    // ---- the grey-level profile and the histogram (ZBasicView_readouts.cpp)
    // Samples the current dimension into the profile chart.
    void SetupProfile();
    // The profile chart refilled along the current dimension.
    void UpdateProfile();
    void SampleProfile(const CDim* line);
    void PrepareHistogram();
    // The histogram chart refilled from the ROI when this view fills it.
    void UpdateHistogram();

    // The largest zoom step not above the fit of the image into cx x cy.
    void ZoomToFit(int32_t cx, int32_t cy);
    void DrawGrid(QPainter& painter);
    // Refills the open dimension-list window from this view's document (0: all rows).
    void RefreshDimListDoc(int32_t hint);

    // ---- auto-load ("WM_AUTO_LOAD")
    intptr_t OnLoadImageMessage(const std::string& path, intptr_t lParam) override;
    void ActivateFrame() override;
    bool ClaimSlot(IAutoLoadView*& slot) override { return m_autoLoadClaim.take(slot, this); }

    // ---- commands (the mouse tools and printing are the command families below)
    void OnRemoveDustMarks() { RemoveDustMarks(); }
    void OnCancelTool();
    void OnZoomIn();
    void OnZoomOut();
    void OnUpdateZoomOut(CCmdUI* cmd);
    void OnEditDelete();
    void OnUpdateEditDelete(CCmdUI* cmd);
    void OnEditCopy();
    void OnEditPaste();
    void OnRotateDimensions();
    void OnNextDimension();
    void OnPreviousDimension();
    void OnSwitchList();
    void OnSetLineWidth();
    void OnUpdateSetLineWidth(CCmdUI* cmd);
    void OnWindowDimensionList();
    // ---- the live line scan (ZBasicView_linescan.cpp)
    // The profile of the current dimension, then the measuring line(s) or the ROI laid
    // over the image for the live line scan.
    void SetupLinescan();
    // The document's image: fields new fields since the last image; fieldMode 0 whole frames,
    // 1 even rows, 2 odd.
    virtual void SampleLineScan(int fields, int frame, int fieldMode);
    // A frame handed over, as SampleLineScan does with the document's image.
    void SampleLineScanFrame(const CZZimage& frame, int fields, int fieldMode);
    void OnMeasuringLine();
    void OnSecondMeasuringLine();
    // Ticked while the selected dimension is that line.
    void OnUpdateMeasuringLine(CCmdUI* cmd);
    void OnUpdateSecondMeasuringLine(CCmdUI* cmd);
    void OnWindowLinescan();
    // The line scan was given to this view while its video runs (live camera, playing
    // sequence): the scan runs as a start of that video would run it. Still images have none.
    virtual void RunLineScanWithVideo() {}
    // ---- capillary widths and nailfold loops (ZBasicView_measure.cpp)
    // The width of the capillary line crosses, by the method of the settings: in profile
    // samples when accepted, 0 skipped or not measurable, -1 rejected or no band found.
    int32_t MeasureCapillaryWidth(const CDim* line, std::string* text, double* width, bool quiet,
                                  int32_t* left = nullptr, int32_t* right = nullptr);
    void OnFindCapillaryWidth();
    void OnCapWidthMethod();
    void OnMeasureLoops();
    void OnUpdateMeasureCommand(CCmdUI* cmd);
    void OnWindowGreyLevel();
    void OnWindowHistogram();
    void OnWindowImageResults();
    void OnSetRegion();
    // Shift+F8: the grey levels along both diagonals into "vignette.csv" and the notes.
    void VignetteCheck();
    // F8: the calibration pattern along the image row under the pointer.
    void OnAutoCalibration();

    // Device pixels per image pixel: 1 on the screen, the page's scale while printing.
    int32_t m_printScale = 1;
    // Frames per second of the displayed source: a line-scan row is half a frame.
    double m_frameRate = 25.0;

    DECLARE_MESSAGE_MAP()

protected:
    // A view that prints nothing: File/Print and Print Preview are not on its route.
    struct Unprinted {};
    ZBasicView(ZBasicDoc& doc, Unprinted, QWidget* parent = nullptr);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // Overlays of a running camera: no grid, no origin, a rectangular ROI.
    virtual bool liveOverlaysOnly() const { return false; }
    // Carries out what a tool step asks of the view.
    void apply(const ToolEffects& fx, const QPoint& globalPointer = QPoint());
    bool ownsStatusBox() const;
    void setStatusLine(int line, const std::string& text);
    // The last pointer position, client pixels.
    CPoint lastPointer() const { return m_pointer; }
    // The cursor of a cursor resource, drawn the first time this view shows it.
    const QCursor& toolCursorOf(int32_t resource);
    // The live line scan of the document's context; null while there is none.
    ILiveLineScan* liveLineScan() const;
    // The grey-level profile and the histogram of the document's context; null while
    // none is open.
    ILiveChart* greyLevelChart() const;
    ILiveChart* histogramChart() const;

private:
    // The tool commands' steps, carried out as the view's own.
    void applyToolEffects(const ToolEffects& fx) override { apply(fx); }
    void placeFrame();
    LineScanSampling::Source lineScanSource();
    QRect rubberBandArea() const;

    ZBasicDocToolTarget m_target;
    // The document's registrations, kept for the view's end: the document may go first.
    Registrations* const m_registrations;
    SlotClaim<IAutoLoadView> m_autoLoadClaim;
    ImageViewLogic m_map;
    ImageTools m_tools{m_target, m_map};
    // Command families: their tables stand at the end of this view's.
    ImageToolCommands m_toolCommands{*this, m_tools, m_target};
    // Null in a view that prints nothing.
    std::unique_ptr<ImagePrintCommands> m_printCommands;
    ZoomedImageCache m_cache;
    ProfileSampling m_profile; // the grey-level profile's line
    CPoint m_pointer;          // last pointer position, client pixels
    QRect m_bandShown;         // client area of the rubber band as last painted
    // The client area the paint event in progress covers; null otherwise, when the
    // overlays are drawn whole (printing, drawing into an image).
    QRect m_exposed;
    bool m_placed = false; // the window has been sized to an image
    LineScanSampling m_lineScan;
    std::map<int32_t, QCursor> m_cursors; // a mouse move sets its tool's cursor each time
};
