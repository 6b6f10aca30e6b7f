/*
 * Qt view of a video sequence: it draws the current frame, or a difference image with its rms
 * readout, then the overlays, flying spot and offset trail, and prints the measurement table under
 * the image. Playback, stepping, scrolling and mouse work go to m_logic; the Host section gives it
 * timers, the frame scroll bar and the per-frame hook frameChanged, which resamples the profile,
 * line scan and flying spot. A horizontal scroll bar along the bottom selects the frame, and
 * resizeEvent keeps the image in the area above it. OnDestroy and the destructor share m_destroyed
 * so the logic's timers are stopped once.
 */
#include "video/ui/DynaCapView.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "platform/framework/CmdTarget.h"
#include "shell/DisplaySettings.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"
#include "shell/res/commands.h"
#include "video/DynaCapDoc.h"

IMPLEMENT_DYNAMIC(CDynaCapView, ZBasicView)

BEGIN_MESSAGE_MAP(CDynaCapView, ZBasicView)
ON_COMMAND(ID_STEP_FORWARD, OnStepForward)
ON_COMMAND(ID_STEP_BACK, OnStepBack)
ON_COMMAND(ID_PLAY, OnPlay)
ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdatePlay)
ON_COMMAND(ID_CONTROLS_LOOP, OnLoop)
ON_UPDATE_COMMAND_UI(ID_CONTROLS_LOOP, OnUpdateLoop)
ON_COMMAND(ID_STOP, OnStop)
ON_COMMAND(ID_PLAY_FASTER, OnFaster)
ON_COMMAND(ID_PLAY_SLOWER, OnSlower)
ON_COMMAND(ID_CORRECT_MOVEMENT, OnCorrectMovement)
ON_UPDATE_COMMAND_UI(ID_CORRECT_MOVEMENT, OnUpdateCorrectMovement)
ON_COMMAND(ID_TRACK_MOVEMENT, OnTrackMovement)
ON_UPDATE_COMMAND_UI(ID_TRACK_MOVEMENT, OnUpdateTrackMovement)
ON_COMMAND(ID_CANCEL_TOOL, OnCancelTool)
ON_COMMAND(ID_EDIT_AMC_REGIONS, OnEditAmcRegions)
ON_UPDATE_COMMAND_UI(ID_EDIT_AMC_REGIONS, OnUpdateEditAmcRegions)
ON_COMMAND(ID_CALCULATE_FCF, OnCalculateFcf)
ON_COMMAND(ID_AUTO_MOVEMENT_CORRECTION, OnAutoMovementCorrection)
ON_COMMAND(ID_PANORAMIC, OnPanoramic)
ON_COMMAND(ID_VELOCITY_LINE_TOOL, OnVelocityLineTool)
ON_COMMAND(ID_FCD_TOOL, OnFcdTool)
ON_COMMAND(ID_CALC_WIDTHS_VELOCITIES, OnCalcWidthsVelocities)
ON_COMMAND(ID_CHART_FLYING_SPOT, OnChartFlyingSpot)
ON_COMMAND(ID_FLYING_SPOT, OnFlyingSpotDlg)
ON_UPDATE_COMMAND_UI(ID_FLYING_SPOT, OnUpdateFlyingSpotDlg)
END_MESSAGE_MAP()

namespace {

// A COLORREF, turned into a QColor by toQColor when the trail is drawn.
constexpr COLORREF kTrailColour = 0x009B00;
// The difference readout's size: 24 points on the screen at any zoom.
constexpr double kRmsPoints = 24.0;

// Takes the red, green and blue bytes of the COLORREF in that order.
QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The measurement table's cells on a printed page.
class PageTableCanvas : public ResultCanvas {
public:
    // Holds the painter by reference; it lives only inside printResults, where the painter
    // outlives it.
    explicit PageTableCanvas(QPainter& painter) : m_painter(painter) {}
    void DrawCellText(const CRect& cell, const std::string& text, bool opaque) override {
        const QRect r(cell.left, cell.top, cell.Width(), cell.Height());
        if (opaque) m_painter.fillRect(r, Qt::white);
        // After the optional fill, an empty text or a cell without width draws nothing.
        if (text.empty() || r.width() <= 0) return;
        m_painter.save();
        // The clip keeps long text inside its cell; save and restore drop the clip again for the
        // next cell.
        m_painter.setClipRect(r, Qt::IntersectClip);
        m_painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           QString::fromStdString(text));
        m_painter.restore();
    }

private:
    QPainter& m_painter;
};

} // namespace

CDynaCapView::CDynaCapView(CDynaCapDoc& doc, QWidget* parent) : ZBasicView(doc, parent), m_doc(doc) {
    // The range stays 0 to 0 until the logic sets the last frame through setFrameScrollRange.
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    // No focus, so keys keep going to the image view.
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->setRange(0, 0);
    // actionTriggered reports only the user's actions on the bar, so positions set from code never
    // come back here.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) { scrollBarAction(action); });
}

CDynaCapView::~CDynaCapView() {
    // A view deleted without its frame's close (a test) still stops its timers.
    if (!m_destroyed) m_logic.OnDestroy();
}

// ---------------------------------------------------------------------------
// Framework

void CDynaCapView::OnInitialUpdate() {
    ZBasicView::OnInitialUpdate();
    m_logic.OnUpdate();
    // The bar is shown only when there are frames to step through.
    m_scrollBar->setVisible(showsFrames());
}

bool CDynaCapView::showsFrames() const {
    // Both a movie and a current image are needed; a movie without a loaded frame shows no bar.
    return m_doc.Movie() != nullptr && m_doc.GetImage() != nullptr;
}

QSize CDynaCapView::besideImage() const {
    // No width beside the image, the bar's preferred height below it.
    return QSize(0, m_scrollBar->sizeHint().height());
}

void CDynaCapView::OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) {
    // Without a movie the last frame rate is kept.
    if (m_doc.Movie() != nullptr) m_frameRate = m_doc.m_fps;
    m_logic.OnUpdate();
    m_scrollBar->setVisible(showsFrames());
    // Another sequence (an import, new frames) changes the count and the frame shown.
    ShowFrameStatus();
    ShowFieldStatus();
    ShowTimeStatus();
    // The base update runs last, after the status panes show the new sequence.
    ZBasicView::OnUpdate(sender, hint, hintObject);
}

void CDynaCapView::OnDestroy() {
    // The flag is set before the logic is told, so the destructor or a second call does nothing.
    if (m_destroyed) return;
    m_destroyed = true;
    m_logic.OnDestroy();
    ZBasicView::OnDestroy();
}

void CDynaCapView::OnCalculateFcf() {
    // The stepped run starts only when the document accepts the start; each step calls
    // StepFcfComputation and the logic decides from its result when to stop.
    if (m_doc.StartFcfComputation())
        m_logic.StartSteppedRun(ID_CALCULATE_FCF, [this] { return m_doc.StepFcfComputation(); });
}

void CDynaCapView::OnTimer(unsigned id) {
    // The playback timer has its own id; every other id is a step timer and is passed on with its
    // id.
    if (id == DynaCapViewLogic::kPlaybackTimer)
        m_logic.OnPlaybackTimer();
    else
        m_logic.OnStepTimer(id);
}

// ---------------------------------------------------------------------------
// Host

bool CDynaCapView::setTimer(unsigned id, unsigned ms) {
    // A nonzero id from SetTimer counts as started.
    return SetTimer(id, ms) != 0;
}

void CDynaCapView::killTimer(unsigned id) {
    KillTimer(id);
}

void CDynaCapView::setFrameScrollRange(int32_t last) {
    m_scrollBar->setRange(0, last);
    // A page is a tenth of the frames, at least one: last 99 gives 9, last 5 gives 1.
    m_scrollBar->setPageStep(std::max(last / 10, 1));
}

void CDynaCapView::setFrameScrollPos(int32_t pos) {
    // Signals are blocked while the logic positions the bar, so its own move is not reported as
    // the user's.
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setValue(pos);
}

void CDynaCapView::frameChanged(int32_t fields) {
    // Order matters: the profile and line scan sample the new frame before the flying spot is
    // synchronised and then moved one step.
    UpdateProfile();
    SampleLineScan(fields, -1, 0);
    SyncFlyingSpot();
    // The spot moves once for each frame shown, whatever repaints the view.
    AdvanceFlyingSpot(m_spot, m_doc.m_flyingSpot, flyingSpotFrame());
}

void CDynaCapView::scrollBarAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        m_logic.OnHScroll(kFrameLineLeft, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_logic.OnHScroll(kFrameLineRight, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_logic.OnHScroll(kFramePageLeft, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_logic.OnHScroll(kFramePageRight, 0);
        break;
    case QAbstractSlider::SliderMove:
        // During a drag sliderPosition is where the thumb is going, which may be ahead of value().
        m_logic.OnHScroll(kFrameThumbTrack, m_scrollBar->sliderPosition());
        break;
    case QAbstractSlider::SliderToMinimum:
        m_logic.OnHScroll(kFrameTop, 0);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_logic.OnHScroll(kFrameBottom, 0);
        break;
    // Any other action changes no frame and leaves the bar as Qt has it.
    default:
        return;
    }
    // The bar shows the frame the view went to, not where Qt would have moved it.
    if (CZZMovie* movie = m_doc.Movie()) m_scrollBar->setSliderPosition(movie->currentFrame());
}

// ---------------------------------------------------------------------------
// Readouts

void CDynaCapView::SampleLineScan(int fields, int fieldNumber, int) {
    const CZZimage* image = m_doc.GetImage();
    // The image's interlace replaces the third argument; without an image it is 0.
    ZBasicView::SampleLineScan(fields, fieldNumber, image != nullptr ? image->interlace() : 0);
    ShowFocusStatus();
    ShowFrameStatus();
    ShowFieldStatus();
    ShowTimeStatus();
}

bool CDynaCapView::ownsLineScan() const {
    const ILiveLineScan* scan = liveLineScan();
    // Only the scan whose owner is this view is resized, started or stopped from here.
    return scan != nullptr && scan->lineScanOwner() == this;
}

int CDynaCapView::playbackScanRows() const {
    // The scan keeps the whole sequence: a row a frame, and two for a whole frame when the scan
    // samples each field. A frame of a sequence of fields is one field, one row whatever the
    // scan's choice: halving those rows let the second half of the sequence overwrite the first.
    const ILiveLineScan* scan = liveLineScan();
    if (scan == nullptr || m_doc.Movie() == nullptr) return 0;
    // Example: a frame document (m_interlaced 0) whose scan samples fields, with 100 frames, gives
    // 200 rows; a field sequence of 100 gives 100 rows.
    const bool twoFieldsAFrame = m_doc.m_interlaced == 0 && scan->lineScanInterlaced();
    return (twoFieldsAFrame ? 2 : 1) * m_doc.Movie()->frameCount();
}

void CDynaCapView::playbackStarting() {
    // The rows are set before SetupLinescan and StartScan so the scan starts with room for the
    // whole sequence.
    if (ownsLineScan() && m_doc.Movie() != nullptr) liveLineScan()->setScanRows(playbackScanRows());
    SetupLinescan();
    if (ownsLineScan()) liveLineScan()->StartScan();
}

void CDynaCapView::RunLineScanWithVideo() {
    // The rows and the setup a start of the playback gives the scan.
    if (m_logic.playing()) playbackStarting();
}

void CDynaCapView::playbackStopped() {
    if (ownsLineScan()) liveLineScan()->StopScan();
    // The line's scan is complete: its velocity is offered.
    if (m_calcRunning) ShowVelocityResult();
}

void CDynaCapView::ShowFrameStatus() {
    // An empty text leaves the pane as it was; panes 4, 5 and 8 hold frame, field and time.
    if (std::string text = m_logic.FrameStatus(); !text.empty()) setStatusLine(4, text);
}

void CDynaCapView::ShowFieldStatus() {
    if (std::string text = m_logic.FieldStatus(); !text.empty()) setStatusLine(5, text);
}

void CDynaCapView::ShowTimeStatus() {
    if (std::string text = m_logic.TimeStatus(); !text.empty()) setStatusLine(8, text);
}

// ---------------------------------------------------------------------------
// Layout and mouse

void CDynaCapView::resizeEvent(QResizeEvent* event) {
    // The bar spans the full width along the bottom; the max keeps its top at 0 or below it when
    // the view is shorter than the bar.
    const int32_t bar = m_scrollBar->sizeHint().height();
    const QSize size = event->size();
    m_scrollBar->setGeometry(0, std::max(size.height() - bar, 0), size.width(), bar);
    // The image fits the part above the bar.
    QResizeEvent above(QSize(size.width(), std::max(size.height() - bar, 0)), event->oldSize());
    ZBasicView::resizeEvent(&above);
}

CPoint CDynaCapView::imagePoint(const QMouseEvent* event) const {
    // position() is in fractional pixels; toPoint rounds before the point is mapped into the
    // image.
    const QPoint at = event->position().toPoint();
    CPoint p(at.x(), at.y());
    ClientToImage(&p);
    return p;
}

void CDynaCapView::mousePressEvent(QMouseEvent* event) {
    // A left press the logic takes stops here; anything else goes to the base view.
    if (event->button() == Qt::LeftButton && m_logic.OnLButtonDown(imagePoint(event))) return;
    ZBasicView::mousePressEvent(event);
}

void CDynaCapView::mouseMoveEvent(QMouseEvent* event) {
    m_logic.OnMouseMove(imagePoint(event));
    ZBasicView::mouseMoveEvent(event);
    // Set after the base move so the pan cursor wins over the base view's choice while movement
    // correction is on.
    if (m_logic.correctMovement()) setCursor(toolCursorOf(IDC_CURSOR_PAN));
}

void CDynaCapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        m_logic.OnLButtonUp(imagePoint(event), (event->modifiers() & Qt::ShiftModifier) != 0))
        return;
    ZBasicView::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// Drawing

void CDynaCapView::DrawImage(QPainter& painter, const QRect& exposed) {
    double rms = 0.0;
    // Either the view does not show the difference or there is none to show: the normal frame is
    // drawn and rms stays unused.
    if (!m_logic.ShowsDifference() || !m_logic.DifferenceImage(m_difference, &rms)) {
        ZBasicView::DrawImage(painter, exposed);
        return;
    }
    // The background is filled first because the zoomed difference may not cover the whole exposed
    // area.
    painter.fillRect(exposed, palette().window());
    CPoint origin;
    GetScrollOrigin(&origin);
    DrawZZimageZoomed(painter, m_difference, displayOf(GetDocument()).displayContrast, mapping().zoomNum(),
                      mapping().zoomDen(), QPoint(origin.x, origin.y), exposed, m_differenceCache);
    // The readout at the drag's start, where the user looks.
    CPoint at = m_logic.dragStart();
    ImageToClient(&at);
    // The size is in points, so the readout keeps its size at any zoom.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(kRmsPoints);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    // Opaque background mode gives the text a white box so it stays readable over the image.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(QPoint(at.x, at.y + painter.fontMetrics().ascent()),
                     QString::fromStdString(DynaCapViewLogic::RmsText(rms)));
    painter.restore();
}

void CDynaCapView::paintInImagePixels(QPainter& painter, bool printing) {
    // A printed page is laid out in image pixels already.
    if (printing) return;
    CPoint origin;
    GetScrollOrigin(&origin);
    const double zoom = mapping().zoom();
    // Image point p lands at (p - origin) x zoom: with zoom 2 and origin x 10, image x 15 is drawn
    // at 10.
    painter.setTransform(QTransform().scale(zoom, zoom).translate(-origin.x, -origin.y));
}

void CDynaCapView::DrawOverlays(QPainter& painter, bool printing) {
    // Later drawings lie on top: base overlays, flying spot, offset trail, then the speed readout.
    ZBasicView::DrawOverlays(painter, printing);
    drawFlyingSpot(painter, printing);
    std::vector<CPoint> trail;
    CRect outline;
    if (m_logic.OffsetTrail(&trail, &outline)) {
        painter.save();
        paintInImagePixels(painter, printing);
        // A pen width of 0 is cosmetic: one device pixel wide at any zoom.
        painter.setPen(QPen(toQColor(kTrailColour), 0));
        painter.setBrush(Qt::NoBrush);
        QPolygon path;
        for (const CPoint& p : trail)
            path << QPoint(p.x, p.y);
        painter.drawPolyline(path);
        painter.drawRect(QRect(QPoint(outline.left, outline.top), QPoint(outline.right, outline.bottom)));
        painter.restore();
    }
    // The speed readout appears only on screen, at image point (5, 5).
    if (!printing) {
        if (const std::string mark = m_logic.SpeedText(); !mark.empty()) {
            CPoint at(5, 5);
            ImageToClient(&at);
            painter.save();
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QPoint(at.x, at.y + painter.fontMetrics().ascent()),
                             QString::fromStdString(mark));
            painter.restore();
        }
    }
}

void CDynaCapView::OnDraw(QPainter& painter, bool printing) {
    ZBasicView::OnDraw(painter, printing);
    // The table goes onto the page after the image it belongs under.
    if (printing) printResults(painter);
}

void CDynaCapView::printResults(QPainter& painter) {
    CResultDoc* table = resultTablesOf(m_doc).measurementResults;
    // With no measurement table or no device to size it for, the page holds only the image.
    if (table == nullptr || painter.device() == nullptr) return;
    // The rows start under the image, in the page's own pixels.
    const CZZimage* image = m_doc.GetImage();
    // The frame's bottom edge mapped through the painter's current transform gives the table's top
    // in page pixels.
    const int32_t top =
        int32_t(painter.transform().map(QPointF(0, image != nullptr ? image->frameheight() : 0)).y());
    painter.save();
    painter.resetTransform();
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font(), painter.device());
    // The screen views measure the table for their own font: give it back afterwards.
    const int32_t charWidth = table->CharWidth(), lineHeight = table->LineHeight();
    // Cells are sized with the printing device's metrics; the screen values saved above are put
    // back after Draw.
    table->UpdateTextMetrics(metrics.averageCharWidth(), metrics.height() + metrics.leading());
    PageTableCanvas canvas(painter);
    // One page, from under the image to the bottom of the device, the device's full width.
    const ResultPrintPage page{1, CRect(0, top, painter.device()->width(), painter.device()->height())};
    table->Draw(canvas, &page);
    table->UpdateTextMetrics(charWidth, lineHeight);
    painter.restore();
}

// ---------------------------------------------------------------------------
// Commands

void CDynaCapView::OnUpdatePlay(CCmdUI* cmd) {
    cmd->Enable(m_logic.CanPlay());
    // Play is checked only while playing without looping and Loop only while looping, so at most
    // one is checked.
    cmd->SetCheck(m_logic.playing() && !m_logic.looping() ? 1 : 0);
}

void CDynaCapView::OnUpdateLoop(CCmdUI* cmd) {
    cmd->Enable(m_logic.CanPlay());
    cmd->SetCheck(m_logic.playing() && m_logic.looping() ? 1 : 0);
}

void CDynaCapView::OnFaster() {
    m_logic.Faster();
    // Repainted so the speed readout shows the new rate.
    update();
}

void CDynaCapView::OnSlower() {
    m_logic.Slower();
    update();
}

void CDynaCapView::OnUpdateCorrectMovement(CCmdUI* cmd) {
    cmd->SetCheck(m_logic.correctMovement() ? 1 : 0);
}

void CDynaCapView::OnUpdateTrackMovement(CCmdUI* cmd) {
    cmd->SetCheck(m_logic.trackMovement() ? 1 : 0);
}

void CDynaCapView::OnEditAmcRegions() {
    // The current dimension and both measuring lines are deselected before region editing changes,
    // so no line stays selected.
    tools().currentDim = tools().measuringLine = tools().secondMeasuringLine = -1;
    m_logic.ToggleRegionEditing();
    ShowDimensionStatus();
}

void CDynaCapView::OnUpdateEditAmcRegions(CCmdUI* cmd) {
    cmd->SetCheck(m_logic.editingRegions() ? 1 : 0);
}
