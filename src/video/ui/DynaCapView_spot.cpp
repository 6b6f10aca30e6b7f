// The video view's flying spot: the command shows or hides the program's one flying-spot
// dialog with the spot, each frame shown keeps the dialog and the frame's value in step and
// moves the spot, and the paint draws it. FlyingSpot (src/video) decides.

#include <QPainter>
#include <QPen>

#include "imagecore/Movie.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "platform/framework/CmdTarget.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/FlyingSpotDlgQt.h"

namespace {

constexpr int kSpotRadius = 5; // image pixels
constexpr int kSpotPen = 3;

} // namespace

CFlyingSpotDlgQt* CDynaCapView::spotDialogWindow() const {
    return flyingSpotDlgIn(modelessWindows());
}

CFlyingSpotDlg* CDynaCapView::spotDialog() const {
    CFlyingSpotDlgQt* window = spotDialogWindow();
    return window != nullptr ? &window->data() : nullptr;
}

FlyingSpotFrame CDynaCapView::flyingSpotFrame() {
    FlyingSpotFrame at;
    const int32_t i = tools().currentDim;
    CDimList& list = m_doc.CurrentList();
    at.line = i >= 0 && i < list.GetCount() ? list.GetAt(i) : nullptr;
    m_doc.GetCalibration(&at.sx, &at.sy);
    at.fps = m_doc.m_fps;
    at.frameCount = m_doc.m_frameCount;
    if (CZZMovie* movie = m_doc.Movie()) at.frame = movie->currentFrame();
    if (const CZZimage* image = m_doc.GetImage()) {
        at.frameWidth = image->width();
        at.frameHeight = image->height();
    }
    return at;
}

void CDynaCapView::OnFlyingSpotDlg() {
    // One dialog for the program; it goes with the program's window, not with this view.
    ModelessWindows* windows = modelessWindows();
    if (windows == nullptr) return;
    m_spot.on = !m_spot.on;
    CFlyingSpotDlgQt* dlg = flyingSpotDlgIn(windows);
    if (dlg == nullptr) dlg = new CFlyingSpotDlgQt(*windows, window());
    if (m_spot.on) {
        PrepareFlyingSpot();
        const FlyingSpotDlgPlace wanted = loadFlyingSpotDlgPlace();
        dlg->moveInsideScreen(dlg->besideOtherTools(wanted));
        dlg->show();
        // Shown, its frame counts too.
        dlg->moveInsideScreen(dlg->besideOtherTools(wanted));
    } else {
        saveFlyingSpotDlgPlace(FlyingSpotDlgPlace{dlg->x(), dlg->y()});
        dlg->hide();
    }
    update();
}

void CDynaCapView::OnUpdateFlyingSpotDlg(CCmdUI* cmd) {
    cmd->SetCheck(m_spot.on ? 1 : 0);
}

void CDynaCapView::PrepareFlyingSpot() {
    const FlyingSpotFrame at = flyingSpotFrame();
    if (::PrepareFlyingSpot(m_spot, spotDialog(), m_doc.m_flyingSpot, at.frameCount)) m_doc.SetModifiedFlag();
    if (spotDialogWindow() != nullptr && m_spot.on) SyncFlyingSpot();
}

void CDynaCapView::SyncFlyingSpot() {
    const FlyingSpotSync done = ::SyncFlyingSpot(m_spot, spotDialog(), m_doc.m_flyingSpot, flyingSpotFrame());
    // The values are saved with the sequence: one the user set is not lost at close.
    if (done.valueStored) m_doc.SetModifiedFlag();
    if (CFlyingSpotDlgQt* window = spotDialogWindow(); done.refreshDialog && window != nullptr)
        window->showFields();
}

void CDynaCapView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    if (activate) SyncFlyingSpot();
    ZBasicView::OnActivateView(activate, activateView, deactiveView);
}

void CDynaCapView::drawFlyingSpot(QPainter& painter, bool printing) {
    CPoint at;
    if (!FlyingSpotPoint(m_spot, m_doc.m_flyingSpot, flyingSpotFrame(), &at)) return;
    painter.save();
    // In image pixels, as the line it runs along.
    paintInImagePixels(painter, printing);
    painter.setPen(QPen(Qt::white, kSpotPen));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(at.x, at.y), kSpotRadius, kSpotRadius);
    painter.restore();
}
