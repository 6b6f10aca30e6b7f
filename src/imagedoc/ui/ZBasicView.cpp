/*
 * Shows one ZBasicDoc image in an MDI child together with its measurement overlays, and passes
 * mouse, focus and menu input to the tool logic m_tools. m_tools answers each input with a
 * ToolEffects, which apply carries out: scrolling, list refreshes, repaints, cursor, status and
 * line-scan updates, and the context menu. Painting draws the zoomed image through m_map, then the
 * overlays in image pixels through a QtDimCanvas, then the rubber band by XOR. Status lines are
 * written only while this view owns the shared status box, which it takes on activation, and
 * placeFrame sizes the window to the image once pixels exist.
 */
#include "imagedoc/ui/ZBasicView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QStyle>

#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "imagedoc/ZDimDoc.h"
#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/MetafileGridQt.h"
#include "imagedoc/ui/QtDimCanvas.h"
#include "imagedoc/ui/ToolCursors.h"
#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/profile/ProfileIni.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"

IMPLEMENT_DYNAMIC(ZBasicView, CView)

BEGIN_MESSAGE_MAP(ZBasicView, CViewQt)
ON_COMMAND(ID_CANCEL_TOOL, OnCancelTool)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, OnUpdateZoomOut)
ON_COMMAND(ID_EDIT_DELETE, OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, OnUpdateEditDelete)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_ROTATE_DIMENSIONS, OnRotateDimensions)
ON_COMMAND(ID_NEXT_DIMENSION, OnNextDimension)
ON_COMMAND(ID_PREVIOUS_DIMENSION, OnPreviousDimension)
ON_COMMAND(ID_SWITCH_LIST, OnSwitchList)
ON_COMMAND(ID_SET_LINE_WIDTH, OnSetLineWidth)
ON_UPDATE_COMMAND_UI(ID_SET_LINE_WIDTH, OnUpdateSetLineWidth)
ON_COMMAND(ID_REMOVE_DUST_MARKS, OnRemoveDustMarks)
ON_COMMAND(ID_WINDOW_DIMENSION_LIST, OnWindowDimensionList)
ON_COMMAND(ID_WINDOW_GREY_LEVEL, OnWindowGreyLevel)
ON_COMMAND(ID_WINDOW_HISTOGRAM, OnWindowHistogram)
ON_COMMAND(ID_WINDOW_IMAGE_RESULTS, OnWindowImageResults)
ON_COMMAND(ID_SET_REGION, OnSetRegion)
ON_COMMAND(ID_VIGNETTE_CHECK, VignetteCheck)
ON_COMMAND(ID_AUTO_CALIBRATION, OnAutoCalibration)
ON_COMMAND(ID_MEASURING_LINE, OnMeasuringLine)
ON_UPDATE_COMMAND_UI(ID_MEASURING_LINE, OnUpdateMeasuringLine)
ON_COMMAND(ID_SECOND_MEASURING_LINE, OnSecondMeasuringLine)
ON_UPDATE_COMMAND_UI(ID_SECOND_MEASURING_LINE, OnUpdateSecondMeasuringLine)
ON_COMMAND(ID_WINDOW_LINESCAN, OnWindowLinescan)
ON_COMMAND(ID_FIND_CAPILLARY_WIDTH, OnFindCapillaryWidth)
ON_UPDATE_COMMAND_UI(ID_FIND_CAPILLARY_WIDTH, OnUpdateMeasureCommand)
ON_COMMAND(ID_CAP_WIDTH_METHOD, OnCapWidthMethod)
ON_COMMAND(ID_MEASURE_LOOPS, OnMeasureLoops)
ON_UPDATE_COMMAND_UI(ID_MEASURE_LOOPS, OnUpdateMeasureCommand)
ON_COMMAND_FAMILY(m_toolCommands)
ON_OPTIONAL_COMMAND_FAMILY(m_printCommands.get())
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kRoiColour = 0x00FFFF;    // yellow
constexpr COLORREF kTargetColour = 0x0000FF; // red
constexpr COLORREF kOriginColour = 0x00FF00; // green
// A name read from another program's message is at most this long.
constexpr size_t kMaxAutoLoadName = 260;

// COLORREF keeps red in its low byte and blue in its third, which is why 0x00FFFF above is yellow
// and 0x0000FF red.
QColor toQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Four strokes round the point, leaving the point itself free.
void drawCross(CDimCanvas& dc, CPoint p, COLORREF colour, int32_t arm) {
    dc.SetPen(colour, CDimCanvas::solid);
    // With an arm of 20 each stroke runs from 20 pixels out to 1 pixel short of p. The MoveTo
    // before each stroke keeps the four pieces apart.
    dc.MoveTo(CPoint(p.x - arm, p.y));
    dc.LineTo(CPoint(p.x - 1, p.y));
    dc.MoveTo(CPoint(p.x + 1, p.y));
    dc.LineTo(CPoint(p.x + arm, p.y));
    dc.MoveTo(CPoint(p.x, p.y - arm));
    dc.LineTo(CPoint(p.x, p.y - 1));
    dc.MoveTo(CPoint(p.x, p.y + 1));
    dc.LineTo(CPoint(p.x, p.y + arm));
}

unsigned keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // Only the left and right buttons, Shift and Ctrl are passed on; the middle button and Alt
    // leave no mark in the flags.
    unsigned flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

CPoint clientPoint(const QMouseEvent* event) {
    // The fractional position is rounded to the nearest whole client pixel.
    const QPoint p = event->position().toPoint();
    return CPoint(p.x(), p.y());
}

CMDIFrameWndQt* mainFrameQt() {
    // Null when the main window is not the Qt MDI frame, and apply then opens no menu.
    return dynamic_cast<CMDIFrameWndQt*>(AfxGetMainWnd());
}

} // namespace

ZBasicView::ZBasicView(ZBasicDoc& doc, QWidget* parent) : ZBasicView(doc, Unprinted{}, parent) {
    // Only this constructor makes the print commands. A view built with Unprinted keeps
    // m_printCommands null, which the message map's optional print family allows for.
    m_printCommands = std::make_unique<ImagePrintCommands>(*this);
}

ZBasicView::ZBasicView(ZBasicDoc& doc, Unprinted, QWidget* parent)
    : CViewQt(parent), m_target(doc), m_registrations(registrationsIfAny(doc)) {
    // Moves with no button held still reach mouseMoveEvent, so the position and pixel readouts
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers what it exposes: no background erase before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ZBasicView::~ZBasicView() {
    m_autoLoadClaim.release();
    // The document may have gone first (a frameless view is only detached from it).
    if (Registrations* registered = m_registrations) {
        ILiveLineScan* scan = registered->liveLineScan;
        // The line scan keeps its owner if that is another view; this view is cleared only where
        // it is named.
        if (scan != nullptr && scan->lineScanOwner() == this) scan->setLineScanOwner(nullptr);
        forgetChartSource(*registered, this);
    }
    if (CStatusDlg* box = statusBoxIn(modelessWindows())) box->ReleaseOwner(this);
}

ModelessWindows* ZBasicView::modelessWindows() const {
    // Null when the view has no registrations.
    return m_registrations != nullptr ? &m_registrations->modeless : nullptr;
}

// ---------------------------------------------------------------------------
// Updates and placement

namespace {

// A window opened over the live window ends within it where it would reach past its edges
// by a strip (two title bars' height at most, a cascade step and a scroll bar): the live
// window comes back to the front at every recording, and all such a strip would then show
// is a close button on the work area.
void endWithinLiveWindow(QMdiSubWindow& sub, ILiveView* liveWindow) {
    // The live window is the sub-window that holds the live view. Nothing is trimmed if there is
    // none, if it is the window being placed, or if it is hidden, minimized or maximized.
    auto* liveView = dynamic_cast<QWidget*>(liveWindow);
    QWidget* live = liveView != nullptr ? liveView->parentWidget() : nullptr;
    if (live == nullptr || live == &sub || !live->isVisible() || live->isMinimized() || live->isMaximized())
        return;
    const QRect under = live->geometry();
    // Only a window whose top-left corner lies on the live window is trimmed.
    if (!under.contains(sub.pos())) return;
    const int strip = 2 * sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub);
    const QRect over = sub.geometry();
    QSize size = over.size();
    const int beyondX = over.right() - under.right(), beyondY = over.bottom() - under.bottom();
    // Each axis is checked on its own. With a 20-pixel title bar the strip is 40: a window 30
    // pixels past the live window's right edge loses 30 of its width, while one 60 pixels past
    // keeps all of it.
    if (beyondX > 0 && beyondX <= strip) size.rwidth() -= beyondX;
    if (beyondY > 0 && beyondY <= strip) size.rheight() -= beyondY;
    if (size != over.size()) sub.resize(size);
}

} // namespace

void ZBasicView::OnInitialUpdate() {
    // The tool state starts empty, with no band, no current or unfinished dimension and band kind
    // 0, before the frame is placed, so the first paint shows no leftovers.
    RefreshDimListDoc(0);
    m_tools.rubberBand.SetRectEmpty();
    m_tools.currentDim = -1;
    m_tools.dimInProgress = -1;
    m_tools.lastPoint = CPoint();
    m_tools.rubberBandKind = 0;
    placeFrame();
    CViewQt::OnInitialUpdate();
}

void ZBasicView::OnUpdate(CView*, intptr_t hint, CObject*) {
    // A window opened without pixels (File New, then Import) is placed when they come.
    if (!m_placed && GetDocument().GetImage() != nullptr) placeFrame();
    // The hint goes to the tool logic first, and its effects are carried out before the readouts
    // are refreshed.
    apply(m_tools.OnUpdate(int32_t(hint)));
    // A new scale or unit is in force at once: the readouts that show it follow.
    ShowDimensionStatus();
    ShowMagnificationStatus();
}

QSize ZBasicView::sizeHint() const {
    return QSize(320, 240);
}

void ZBasicView::placeFrame() {
    CZZimage* image = GetDocument().GetImage();
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Until the image has a size and the view sits in an MDI sub-window nothing happens and
    // m_placed stays false, so a later OnUpdate tries again.
    if (image == nullptr || image->width() <= 0 || image->frameheight() <= 0 || sub == nullptr) return;
    const int32_t w = image->width(), h = image->frameheight();
    // What the window's frame and title, and the view beside the image, add to the image.
    const QMargins frame = sub->contentsMargins();
    QMargins inner;
    if (sub->layout() != nullptr) inner = sub->layout()->contentsMargins();
    const QSize beside = besideImage();
    // dx and dy are all the window needs besides the image: frame, layout margins, the view's own
    // extra space, and 2 more pixels in each direction.
    const int32_t dx = frame.left() + frame.right() + inner.left() + inner.right() + beside.width() + 2;
    const int32_t dy = frame.top() + frame.bottom() + inner.top() + inner.bottom() + beside.height() + 2;
    // The window size at the current zoom, multiplied in 64 bits so large images cannot overflow.
    // A 3000-pixel-wide image at zoom 1/4 needs 750 plus dx.
    const auto zoomed = [&] {
        return QSize(int32_t(int64_t(w) * m_map.zoomNum() / m_map.zoomDen()) + dx,
                     int32_t(int64_t(h) * m_map.zoomNum() / m_map.zoomDen()) + dy);
    };
    QSize want(w + dx, h + dy);
    if (QMdiArea* area = sub->mdiArea()) {
        const QSize free = area->viewport()->size();
        // An image whose own size plus margins does not fit the MDI area is fitted into the free
        // room less dx and dy, and the window is then sized from the zoom that results.
        if (want.width() > free.width() || want.height() > free.height()) {
            ZoomToFit(free.width() - dx, free.height() - dy);
            want = zoomed();
        }
    }
    // The window goes to the area's top-left first; placeInArea may then move it, and
    // endWithinLiveWindow may shrink it.
    sub->setGeometry(0, 0, want.width(), want.height());
    // Inside the area, not exactly over a window already open there (the live window, say).
    if (auto* child = dynamic_cast<CChildFrameQt*>(sub)) child->placeInArea();
    endWithinLiveWindow(*sub, registrationsOf(GetDocument()).liveView);
    if (sub->size() != want) {
        // Cut where it was moved to: the image takes the room left, and the window the image.
        ZoomToFit(sub->width() - dx, sub->height() - dy);
        // boundedTo keeps the window from growing past where it was cut, and the status line then
        // shows the new zoom.
        sub->resize(zoomed().boundedTo(sub->size()));
        ShowZoomStatus();
    }
    m_placed = true;
}

void ZBasicView::ZoomToFit(int32_t cx, int32_t cy) {
    // Without an image the mapping only logs the request.
    CZZimage* image = GetDocument().GetImage();
    // Without an image, sizes of 0 are passed.
    m_map.ZoomToFit(cx, cy, image != nullptr ? image->width() : 0,
                    image != nullptr ? image->frameheight() : 0);
}

void ZBasicView::resizeEvent(QResizeEvent* event) {
    CViewQt::resizeEvent(event);
    // A minimized window keeps its zoom.
    if (parentWidget() != nullptr && parentWidget()->isMinimized()) return;
    const QSize size = event->size();
    // ImageViewLogic::resizeRefits decides whether this size calls for a new fit; when it does
    // not, the zoom stays and only the base class has handled the resize.
    if (!ImageViewLogic::resizeRefits(size.width(), size.height())) return;
    ZoomToFit(size.width(), size.height());
    ShowZoomStatus();
    update();
}

void ZBasicView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    CViewQt::OnActivateView(activate, activateView, deactiveView);
    CStatusDlg* box = statusBoxIn(modelessWindows());
    // A view being deactivated, or one with no status box, leaves the box alone.
    if (!activate || box == nullptr) return;
    box->ClearLines();
    // Ownership is taken before the lines are filled, because each Show call below writes only
    // while this view is the owner.
    box->SetOwner(this);
    ShowPositionStatus();
    ShowPixelStatus();
    ShowDimensionStatus();
    ShowFocusStatus();
    ShowFrameStatus();
    ShowFieldStatus();
    ShowMagnificationStatus();
    ShowZoomStatus();
    ShowTimeStatus();
    PrepareHistogram();
    UpdateHistogram();
}

// ---------------------------------------------------------------------------
// Drawing

void ZBasicView::paintEvent(QPaintEvent* event) {
    // A screen paint is always at scale 1, and DrawGrid reads m_printScale to tell the screen from
    // paper.
    m_printScale = 1;
    QPainter painter(this);
    DrawImage(painter, event->rect());
    // Dimensions that cannot reach the part being painted are passed over.
    m_exposed = event->rect();
    DrawOverlays(painter, false);
    // m_exposed is set only for these overlays and cleared after. OnDraw and printing reach
    // DrawOverlays without it and so draw every item.
    m_exposed = QRect();
    UpdateHistogram();
}

void ZBasicView::OnDraw(QPainter& painter, bool printing) {
    if (!printing) {
        // On screen the whole client area is drawn; printing instead draws the full image through
        // the mapping the page has set up.
        DrawImage(painter, rect());
    } else if (CZZimage* image = GetDocument().GetImage()) {
        // The page's mapping is set up: the whole image in image pixels.
        DrawZZimage(painter, *image, displayOf(GetDocument()).displayContrast);
    }
    DrawOverlays(painter, printing);
}

void ZBasicView::DrawImage(QPainter& painter, const QRect& exposed) {
    // With WA_OpaquePaintEvent nothing is erased first, so the exposed part is filled with the
    // window colour; the image then covers what it reaches and the rest stays background.
    painter.fillRect(exposed, palette().window());
    CZZimage* image = GetDocument().GetImage();
    if (image == nullptr) return;
    CPoint origin;
    GetScrollOrigin(&origin);
    DrawZZimageZoomed(painter, *image, displayOf(GetDocument()).displayContrast, m_map.zoomNum(),
                      m_map.zoomDen(), QPoint(origin.x, origin.y), exposed, m_cache);
}

void ZBasicView::DrawOverlays(QPainter& painter, bool printing) {
    ZBasicDoc& doc = GetDocument();
    CPoint origin;
    GetScrollOrigin(&origin);
    // This save and the restore after the block undo the font or transform, so the rubber band
    // below is drawn in plain client pixels.
    painter.save();
    if (printing) {
        // The page's mapping is set up already; labels in the overlay font.
        QFont font(QString::fromStdString(theProfile.GetString("settings", "overlayfont", "Arial")));
        // The size is stored in tenths of a point, so 100 gives 10 pt; zero or a negative value
        // keeps the font's own size.
        const int tenths = theProfile.GetInt("settings", "overlayptsz", 100);
        if (tenths > 0) font.setPointSizeF(tenths / 10.0);
        painter.setFont(font);
    } else {
        // Overlays are drawn in image pixels: client = (image - origin) x num / den.
        const double zoom = m_map.zoom();
        // Qt applies the translate first. With zoom 2 and origin (100, 50), the image point (110,
        // 60) lands on client (20, 20).
        painter.setTransform(QTransform().scale(zoom, zoom).translate(-origin.x, -origin.y));
    }
    {
        // While the camera runs only what steers it: the ROI (as a rectangle), the target and
        // the measurements.
        const bool all = !liveOverlaysOnly();
        if (all && doc.gridshow != 0) DrawGrid(painter);
        // The canvas lives in this block so that its own save and restore nest inside the
        // painter's and are undone before painter.restore. On paper no exposed rectangle is given,
        // so every item is drawn.
        QtDimCanvas dc(painter, printing ? QRect() : m_exposed);
        if (!doc.m_roi.IsRectEmpty()) {
            dc.SetPen(kRoiColour, CDimCanvas::solid);
            if (all && m_target.IsRoiCircular())
                dc.Ellipse(doc.m_roi);
            else
                dc.Rectangle(doc.m_roi);
        }
        // The target's cross has arms of 20 pixels and the origin's of 5, both leaving their
        // centre pixel free.
        if (doc.m_showTarget != 0) drawCross(dc, doc.m_target, kTargetColour, 20);
        if (all) drawCross(dc, doc.m_origin, kOriginColour, 5);
        doc.DrawDimensionLists(dc, m_tools.currentDim);
    }
    painter.restore();

    // The rubber band inverts what lies under it, as it always has.
    if (printing) return;
    // Band kind 2 draws a rectangle and any other non-zero kind a line. The rectangle is
    // normalized so that a band dragged up or left still has a proper shape.
    if (m_tools.rubberBandKind != 0) {
        painter.save();
        // XOR with white turns each pixel it covers to its complement, so the band shows on any
        // image; a pen width of 0 is one pixel wide.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        const CRect& b = m_tools.rubberBand;
        if (m_tools.rubberBandKind == 2)
            painter.drawRect(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)).normalized());
        else
            painter.drawLine(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
        painter.restore();
        // The area just drawn is kept so the next band-only update repaints it along with the new
        // place. Without it the old band would stay on screen.
        m_bandShown = rubberBandArea();
    } else {
        m_bandShown = QRect();
    }
}

void ZBasicView::DrawGrid(QPainter& painter) {
    ZBasicDoc& doc = GetDocument();
    if (doc.gridstyle >= 2) {
        // A metafile grid, played into the image's largest centred square; else nothing.
        const MetafileGrid* grid = doc.GetGridMetafile();
        CZZimage* image = doc.GetImage();
        if (grid != nullptr && image != nullptr)
            drawMetafileGrid(painter, *grid,
                             MetafileGrid::TargetSquare(image->width(), image->frameheight()));
        return;
    }
    const bool userUnits = doc.gridunits != 0;
    // In user units the spacing is divided by the calibration: a spacing of 50 with magx 2.5 gives
    // a step of 20 image pixels. Otherwise the spacing is already in pixels.
    const double stepX = userUnits ? doc.m_gridSpacing / doc.magx : doc.m_gridSpacing;
    const double stepY = userUnits ? doc.m_gridSpacing / doc.magy : doc.m_gridSpacing;
    // A spacing of 0 (or a damaged calibration) would never end the loops; lines closer
    // than two screen pixels only fill the window.
    const double minimum = 2.0 / m_map.zoom();
    // At zoom 1/4 the minimum step is 8 image pixels, so a 5-pixel grid is not drawn at all. A NaN
    // or infinite step from a zero magnification also stops here.
    if (!std::isfinite(stepX) || !std::isfinite(stepY) || stepX < minimum || stepY < minimum) return;

    // The client corners in image pixels bound the part in view, so on screen only visible lines
    // are drawn.
    CPoint p0(0, 0), p1(width(), height());
    ClientToImage(&p0);
    ClientToImage(&p1);
    // Paper is recognised either by a print scale other than 1 or by a painter that is not on this
    // widget.
    if (m_printScale != 1 || painter.device() != this) {
        // On paper the lines cross the whole image, not the window.
        const CSize size = doc.ImageSize();
        p0 = CPoint(0, 0);
        p1 = CPoint(size.cx, size.cy);
    }
    const CPoint o = doc.m_origin;
    // The lines stay aligned to the origin. With an origin x of 105, a left edge of 0 and a step
    // of 20, kx is 5 and the first line falls at 5. With the origin at 5 and the edge at 50, kx
    // truncates to -2 and the first line falls at 45, just outside the view.
    const double kx = std::trunc((o.x - p0.x) / stepX);
    const double ky = std::trunc((o.y - p0.y) / stepY);
    QPen pen(toQColor(doc.m_gridColour), 0);
    painter.setPen(pen);
    if (doc.gridstyle == 0) {
        for (double x = o.x - kx * stepX; x < p1.x; x += stepX) {
            // Positions accumulate as doubles and are cut to whole pixels only when drawn, so a
            // step such as 12.5 does not drift.
            const int32_t xi = int32_t(std::trunc(x));
            painter.drawLine(QPoint(xi, p0.y), QPoint(xi, p1.y));
        }
        for (double y = o.y - ky * stepY; y < p1.y; y += stepY) {
            const int32_t yi = int32_t(std::trunc(y));
            painter.drawLine(QPoint(p0.x, yi), QPoint(p1.x, yi));
        }
    } else if (doc.gridstyle == 1) {
        // Dots run up to the image's width and height rather than the window's far corner. With no
        // image, none are drawn.
        CZZimage* image = doc.GetImage();
        if (image == nullptr) return;
        const int32_t w = image->width(), h = image->frameheight();
        QPolygon dots;
        for (double x = o.x - kx * stepX; x < w; x += stepX) {
            for (double y = o.y - ky * stepY; y < h; y += stepY)
                dots.append(QPoint(int32_t(std::trunc(x)), int32_t(std::trunc(y))));
        }
        painter.drawPoints(dots);
    }
}

QRect ZBasicView::rubberBandArea() const {
    const CRect& b = m_tools.rubberBand;
    // One pixel more on each side covers the band's own edge pixels, which lie on the rectangle's
    // right and bottom lines.
    return QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)).normalized().adjusted(-1, -1, 1, 1);
}

// ---------------------------------------------------------------------------
// Scrolling

void ZBasicView::ScrollImage(int32_t dx, int32_t dy) {
    // The mapping moves first so that the strip scroll uncovers is painted from the new origin;
    // repaint paints it at once rather than waiting for the event loop.
    m_map.ScrollImage(dx, dy);
    scroll(dx, dy);
    repaint();
}

// ---------------------------------------------------------------------------
// Mouse

void ZBasicView::mousePressEvent(QMouseEvent* event) {
    const unsigned flags = keyFlags(event->buttons(), event->modifiers());
    // A right press also passes the pointer's screen position, which is used if the effects ask
    // for a context menu.
    if (event->button() == Qt::LeftButton)
        apply(m_tools.OnLButtonDown(flags, clientPoint(event)));
    else if (event->button() == Qt::RightButton)
        apply(m_tools.OnRButtonDown(flags, clientPoint(event)), event->globalPosition().toPoint());
}

void ZBasicView::mouseMoveEvent(QMouseEvent* event) {
    // The pointer is kept for the status lines, which convert it to image pixels on each call,
    // including calls on activation with no mouse event.
    m_pointer = clientPoint(event);
    apply(m_tools.OnMouseMove(keyFlags(event->buttons(), event->modifiers()), m_pointer));
    ShowPositionStatus();
    ShowPixelStatus();
    ShowDimensionStatus();
}

void ZBasicView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        apply(m_tools.OnLButtonUp(keyFlags(event->buttons(), event->modifiers()), clientPoint(event)));
}

void ZBasicView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) apply(m_tools.OnLButtonDblClk());
}

void ZBasicView::focusOutEvent(QFocusEvent* event) {
    CViewQt::focusOutEvent(event);
    // Losing focus is reported to the tool logic, and its effects are carried out like those of
    // any input.
    apply(m_tools.OnKillFocus());
}

void ZBasicView::focusInEvent(QFocusEvent* event) {
    CViewQt::focusInEvent(event);
    // The dimension-list window follows the image being worked on.
    RefreshDimListDoc(0);
}

const QCursor& ZBasicView::toolCursorOf(int32_t resource) {
    // toolCursor draws a pixmap on every call, so each resource's cursor is drawn once per view
    // and kept.
    auto it = m_cursors.find(resource);
    if (it == m_cursors.end()) it = m_cursors.emplace(resource, toolCursor(resource)).first;
    return it->second;
}

void ZBasicView::apply(const ToolEffects& fx, const QPoint& globalPointer) {
    // Scrolling comes first, so any repaint below happens at the new origin.
    if (fx.scroll.cx != 0 || fx.scroll.cy != 0) ScrollImage(fx.scroll.cx, fx.scroll.cy);
    for (int32_t hint : fx.hints)
        RefreshDimListDoc(hint);
    // A full repaint covers the band as well, so the band-only update is needed only without it.
    if (fx.repaint) {
        update();
    } else if (fx.rubberBand) {
        // Only the band's old and new places are painted again.
        update(m_bandShown.united(rubberBandArea()));
    }
    // A cursor of 0 means no change.
    if (fx.cursor != 0) setCursor(toolCursorOf(fx.cursor));
    if (fx.dimensionStatus) ShowDimensionStatus();
    if (fx.setupLinescan) SetupLinescan();
    if (fx.updateProfile) {
        // A dragged line has moved: its pixels are listed again before they are read.
        if (!fx.setupLinescan) SetupProfile();
        UpdateProfile();
    }
    if (fx.updateHistogram) UpdateHistogram();
    // Calls other than the right press pass no position, and a null one opens the menu at the
    // mouse's current screen position.
    if (fx.contextMenu) {
        if (CMDIFrameWndQt* main = mainFrameQt())
            main->TrackPopupMenu(IDR_POPUP_DIMENSION, 0,
                                 globalPointer.isNull() ? QCursor::pos() : globalPointer);
    }
}

// ---------------------------------------------------------------------------
// Status lines

bool ZBasicView::ownsStatusBox() const {
    const CStatusDlg* box = statusBoxIn(modelessWindows());
    return box != nullptr && box->IsOwner(this);
}

void ZBasicView::setStatusLine(int line, const std::string& text) {
    CStatusDlg* box = statusBoxIn(modelessWindows());
    if (box != nullptr && box->IsOwner(this)) box->SetLine(line, text);
}

void ZBasicView::ShowPositionStatus() {
    if (!ownsStatusBox()) return;
    const ZBasicDoc& doc = GetDocument();
    CPoint p = m_pointer;
    ClientToImage(&p);
    setStatusLine(0, positionStatus(p, doc.m_origin, doc.calibrated != 0, doc.magx, doc.magy));
}

void ZBasicView::ShowPixelStatus() {
    if (!ownsStatusBox()) return;
    CPoint p = m_pointer;
    ClientToImage(&p);
    if (std::optional<std::string> text = pixelStatus(GetDocument().GetImage(), p)) setStatusLine(1, *text);
}

void ZBasicView::ShowDimensionStatus() {
    if (!ownsStatusBox()) return;
    ZBasicDoc& doc = GetDocument();
    DimensionStatusInput in;
    in.rubberBandKind = m_tools.rubberBandKind;
    in.rubberBand = m_tools.rubberBand;
    in.zoomNum = m_map.zoomNum();
    in.zoomDen = m_map.zoomDen();
    in.tool = userSettingsOf(doc).imageTool;
    in.roi = doc.m_roi;
    in.currentDim = m_tools.currentDim;
    in.listIndex = doc.GetCurrentListIndex();
    in.listName = ZBasicDoc::ListName(in.listIndex);
    in.calibrated = doc.calibrated != 0;
    const CDimList& list = doc.CurrentList();
    // currentDim is -1 when no dimension is current. Both bounds are checked before the list is
    // read, and a null entry leaves area and length at their defaults.
    if (m_tools.currentDim >= 0 && m_tools.currentDim < list.GetCount()) {
        if (const CDim* dim = list.GetAt(m_tools.currentDim)) {
            // Uncalibrated sizes use a scale of 1, so they stay in pixels.
            const double sx = in.calibrated ? doc.magx : 1.0, sy = in.calibrated ? doc.magy : 1.0;
            in.area = dim->GetArea(sx, sy);
            in.length = dim->GetLength(sx, sy);
        }
    }
    if (CZZimage* image = doc.GetImage()) {
        in.hasImage = true;
        in.imageWidth = image->width();
        in.frameHeight = image->frameheight();
    }
    in.magx = doc.magx;
    in.magy = doc.magy;
    setStatusLine(2, dimensionStatus(in));
}

void ZBasicView::ShowMagnificationStatus() {
    const ZBasicDoc& doc = GetDocument();
    setStatusLine(6, magnificationStatus(doc.calibrated != 0, doc.magx, doc.magy));
}

void ZBasicView::ShowZoomStatus() {
    setStatusLine(7, m_map.zoomStatus());
}

void ZBasicView::ShowFocusStatus() {
    if (!ownsStatusBox() || !userSettingsOf(GetDocument()).focus.enable) return;
    CZZimage* image = GetDocument().GetImage();
    if (image == nullptr) return;
    theFocusControl.Measure(image);
    setStatusLine(3, focusStatus(theFocusControl.focus));
}

// ---------------------------------------------------------------------------
// Auto-load

intptr_t ZBasicView::OnLoadImageMessage(const std::string& path, intptr_t) {
    // Returns 1 when the image opened, and 0 for an empty, overlong or failed name.
    if (path.empty()) return 0;
    // Names over kMaxAutoLoadName characters are logged and refused before any other use.
    if (path.size() > kMaxAutoLoadName) {
        LogPrintf("image view: auto-load name of %zu characters ignored\n", path.size());
        return 0;
    }
    // The document adds its own extension; a sender may have named the whole file.
    std::string stem = path;
    constexpr std::string_view kExtension = ".vt1";
    // The extension is cut whatever its case, so "scan01.VT1" opens as "scan01". The name must be
    // longer than four characters, so a name of only ".vt1" is kept whole.
    if (stem.size() > kExtension.size()) {
        std::string tail = stem.substr(stem.size() - kExtension.size());
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (tail == kExtension) stem.resize(stem.size() - kExtension.size());
    }
    const bool ok = GetDocument().OpenImageByName(stem.c_str());
    if (!ok) LogPrintf("image view: auto-load of %s failed\n", path.c_str());
    // Only a successful load places the window again, sized to the new image.
    if (ok) placeFrame();
    return ok ? 1 : 0;
}

void ZBasicView::ActivateFrame() {
    if (CFrameWnd* frame = GetParentFrame()) frame->ActivateFrame();
}

// ---------------------------------------------------------------------------
// Commands

void ZBasicView::RemoveDustMarks() {
    // This and the commands below hand their action to the tool logic and carry out the returned
    // effects, so every change to dimensions and selection goes through apply.
    apply(m_tools.RemoveDustMarks());
}

void ZBasicView::OnCancelTool() {
    apply(m_tools.OnCancelTool());
}

void ZBasicView::OnZoomIn() {
    // The zoom readout is refreshed before the repaint is queued.
    m_map.ZoomIn();
    ShowZoomStatus();
    update();
}

void ZBasicView::OnZoomOut() {
    m_map.ZoomOut();
    ShowZoomStatus();
    update();
}

void ZBasicView::OnUpdateZoomOut(CCmdUI* cmd) {
    cmd->Enable(true);
}

void ZBasicView::OnEditDelete() {
    apply(m_tools.OnEditDelete());
}

void ZBasicView::OnUpdateEditDelete(CCmdUI* cmd) {
    // Delete and line width are offered only while the tool logic has a current dimension.
    cmd->Enable(m_tools.hasCurrentDimension());
}

void ZBasicView::OnEditCopy() {
    apply(m_tools.OnEditCopy());
}

void ZBasicView::OnEditPaste() {
    apply(m_tools.OnEditPaste());
}

void ZBasicView::OnRotateDimensions() {
    apply(m_tools.OnRotateDimensions());
}

void ZBasicView::OnNextDimension() {
    apply(m_tools.OnNextDimension());
}

void ZBasicView::OnPreviousDimension() {
    apply(m_tools.OnPreviousDimension());
}

void ZBasicView::OnSwitchList() {
    apply(m_tools.OnSwitchList());
}

void ZBasicView::OnSetLineWidth() {
    apply(m_tools.OnSetLineWidth());
}

void ZBasicView::OnUpdateSetLineWidth(CCmdUI* cmd) {
    cmd->Enable(m_tools.hasCurrentDimension());
}

// ---------------------------------------------------------------------------
// The dimension-list window

void ZBasicView::RefreshDimListDoc(int32_t hint) {
    ::RefreshDimListDoc(GetDocument(), hint);
}

void ZBasicView::OnWindowDimensionList() {
    DocumentOpeners& openers = openersOf(GetDocument());
    Registrations& registered = registrationsOf(GetDocument());
    // Without a dimension-list template the command does nothing.
    if (openers.dimListTemplate == nullptr) return;
    // With no list document yet, one is opened unnamed; otherwise the frame of its first view is
    // brought forward.
    if (registered.dimDoc == nullptr) {
        openers.dimListTemplate->OpenDocumentFile(std::string(), true);
    } else if (CDocument& list = registered.dimDoc->listDocument(); !list.views().empty()) {
        if (CFrameWnd* frame = list.views().front()->GetParentFrame()) frame->ActivateFrame();
    }
    // Both branches end with the view's own update under kHintOrigin, which also refreshes the
    // readouts and places a window still waiting for pixels.
    OnUpdate(nullptr, kHintOrigin, nullptr);
}
