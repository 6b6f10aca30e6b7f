#pragma once
// The view of a video sequence: an image view whose image is the sequence's current
// frame, with a scroll bar over the frames. It plays the sequence on its timer (in a
// loop, faster or slower), steps frame by frame, lets the user correct or track movement
// by dragging the image, edits the movement-correction regions, drives stepped runs on
// a 1 ms timer, and prints the open measurement table under the image. Its arithmetic
// is DynaCapViewLogic (src/video); this class paints and turns Qt events into its calls.

#include <memory>

#include "imagecore/ui/ZZimageQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "shell/ResultDoc.h"
#include "video/DynaCapDoc.h"
#include "video/DynaCapViewLogic.h"
#include "video/FlyingSpot.h"
#include "video/VideoTools.h"

class CDynaCapDoc;
class CFlyingSpotDlgQt;
class QScrollBar;

class CDynaCapView : public ZBasicView, protected DynaCapViewHost, public IPassRedraw {
    Q_OBJECT
    DECLARE_DYNAMIC(CDynaCapView)
public:
    explicit CDynaCapView(CDynaCapDoc& doc, QWidget* parent = nullptr);
    ~CDynaCapView() override;

    CDynaCapDoc& GetDocument() const { return m_doc; }
    DynaCapViewLogic& logic() { return m_logic; }
    QScrollBar* frameScrollBar() const { return m_scrollBar; }
    bool playing() const { return m_logic.playing(); }

    void OnInitialUpdate() override;
    // The frame scroll bar below the image.
    QSize besideImage() const override;
    // A processing pass shows each frame it leaves.
    void RedrawNow() override { repaint(); }
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(QPainter& painter, bool printing) override;
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    void DrawImage(QPainter& painter, const QRect& exposed) override;
    void DrawOverlays(QPainter& painter, bool printing) override;
    void OnTimer(unsigned id) override;
    void OnDestroy() override;

    // Feeds the live line scan this view owns, then the frame readouts.
    void SampleLineScan(int fields, int fieldNumber, int fieldMode) override;
    void RunLineScanWithVideo() override;
    void ShowFrameStatus() override;
    void ShowFieldStatus() override;
    void ShowTimeStatus() override;

    void GoToFrame(int32_t frame) { m_logic.GoToFrame(frame); }
    void StopPlayback() { m_logic.StopPlayback(); }

    // ---- commands
    void OnStepForward() { m_logic.StepForward(); }
    void OnStepBack() { m_logic.StepBack(); }
    void OnPlay() { m_logic.OnPlay(); }
    void OnLoop() { m_logic.OnLoop(); }
    void OnUpdatePlay(CCmdUI* cmd);
    void OnUpdateLoop(CCmdUI* cmd);
    void OnStop() { m_logic.OnStop(); }
    void OnFaster();
    void OnSlower();
    void OnCorrectMovement() { m_logic.ToggleCorrectMovement(); }
    void OnUpdateCorrectMovement(CCmdUI* cmd);
    void OnTrackMovement() { m_logic.ToggleTrackMovement(); }
    void OnUpdateTrackMovement(CCmdUI* cmd);
    // Esc: the drag modes end with the image tool.
    void OnCancelTool() { m_logic.CancelTool(); }
    void OnEditAmcRegions();
    void OnAutoMovementCorrection() { m_logic.OnAutoMovementCorrection(); }
    void OnPanoramic() { m_logic.OnPanoramic(); }
    void OnUpdateEditAmcRegions(CCmdUI* cmd);
    // Tools/Calculate FCF: the flow computation, one block per step of the 1 ms timer.
    void OnCalculateFcf();
    // The measuring tools (DynaCapView_measure.cpp): lines to measure widths and velocities
    // along, lines for the functional capillary density, and the calculation over them.
    void OnVelocityLineTool();
    void OnFcdTool();
    void OnCalcWidthsVelocities();
    void OnChartFlyingSpot();
    // The flying spot (DynaCapView_spot.cpp): its dialog shown or hidden with the spot, the
    // document's values made ready, and the dialog and the frame's value kept in step.
    void OnFlyingSpotDlg();
    void OnUpdateFlyingSpotDlg(CCmdUI* cmd);
    void PrepareFlyingSpot();
    void SyncFlyingSpot();
    const FlyingSpotTool& flyingSpot() const { return m_spot; }
    VideoCalcMode calcMode() const { return m_calcMode; }
    const CResultRecord& lineResult() const { return m_lineResult; }
    // The velocity lines one by one (DynaCapView_velocity.cpp): a line's diameter, then its
    // line scan filled by playing the sequence, then its velocity offered and its row written.
    void MeasureNextLine();
    void ShowVelocityResult();
    void AdvanceLine();
    bool calculationRunning() const { return m_calcRunning; }
    int32_t lineIndex() const { return m_lineIndex; }

    DECLARE_MESSAGE_MAP()

protected:
    // A frame of the sequence to show; without one the frame scroll bar has nothing to move
    // over and is hidden.
    virtual bool showsFrames() const;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // ---- DynaCapViewHost
    bool setTimer(unsigned id, unsigned ms) override;
    void killTimer(unsigned id) override;
    void setFrameScrollRange(int32_t last) override;
    void setFrameScrollPos(int32_t pos) override;
    void frameChanged(int32_t fields) override;
    void redrawNow() override { repaint(); }
    void invalidate() override { update(); }
    void cancelImageTool() override { ZBasicView::OnCancelTool(); }
    void playbackStarting() override;
    void playbackStopped() override;
    bool ownsLineScan() const;

private:
    void scrollBarAction(int action);
    // The image point under a widget point.
    CPoint imagePoint(const QMouseEvent* event) const;
    // The open measurement table on the printed page, below the image.
    void printResults(QPainter& painter);

    CDynaCapDoc& m_doc;
    DynaCapViewLogic m_logic{m_doc, *this};
    QScrollBar* m_scrollBar = nullptr;
    // The difference picture of a movement-correction drag, and its zoomed pixels.
    CZZimage m_difference;
    ZoomedImageCache m_differenceCache;
    bool m_destroyed = false;
    VideoCalcMode m_calcMode = VideoCalcMode::none;
    CResultRecord m_lineResult; // the row of the line being measured
    bool m_calcRunning = false; // the velocity lines are being walked
    int32_t m_lineIndex = 0;    // the line of the current list being measured
    bool m_noVelocity = false;  // the current line is measured without a line scan
    // Rows the live scan keeps for a playback of the whole sequence.
    int playbackScanRows() const;
    // Calculate with the velocity lines chosen: the windows, then the first line.
    void startVelocityLines();
    // The tool commands' common start: Esc, frame 0, no lines picked, list and tool chosen.
    void startMeasuringTool(int32_t list, VideoCalcMode mode, int32_t tool);
    // Calculate with no tool chosen in this view: the tool of the lines the document holds.
    void resumeMeasuringTool();
    FlyingSpotTool m_spot;
    // The program's flying-spot dialog, and its data; null while there is none.
    CFlyingSpotDlgQt* spotDialogWindow() const;
    CFlyingSpotDlg* spotDialog() const;
    FlyingSpotFrame flyingSpotFrame();
    void drawFlyingSpot(QPainter& painter, bool printing);
    // The painter draws in image pixels from here on.
    void paintInImagePixels(QPainter& painter, bool printing);
};
