/*
 * Draws a CResultDoc table in a widget that carries its own two scroll bars. Scroll positions,
 * selection and scroll limits are left to ResultViewLogic (m_logic). Most handlers call measure()
 * first, so the document's character width and line height, and the logic's client size, match the
 * current font and size before the logic is asked anything. Scrolls go through OnVScroll and
 * OnHScroll, which resync the bars under m_syncingBars. Printing picks a font and orientation with
 * choosePaper and draws page by page under a header. It then restores the printer's layout and
 * remeasures for the screen.
 */
#include "shell/ui/ResultView.h"

#include <cmath>
#include <ctime>

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/res/commands.h"
#include "shell/ui/PrintHeader.h"

IMPLEMENT_DYNAMIC(CResultView, CView)

BEGIN_MESSAGE_MAP(CResultView, CViewQt)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

namespace {

// Built from width and height rather than right and bottom, because QRect's right() is one less
// than left plus width, while CRect's right is the edge itself.
QRect toQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// The surface that CResultDoc::Draw paints cells through: an opaque cell is filled with the
// background brush first, then its text is drawn left-aligned and vertically centred.
class PainterCanvas : public ResultCanvas {
public:
    PainterCanvas(QPainter& p, const QBrush& background) : m_p(p), m_background(background) {}
    void DrawCellText(const CRect& cell, const std::string& text, bool opaque) override {
        const QRect r = toQRect(cell);
        if (opaque) m_p.fillRect(r, m_background);
        // An empty or zero-width cell still gets its fill but no text.
        if (text.empty() || r.width() <= 0) return;
        m_p.save();
        // Clips to the cell so that long text stops at the column edge. save/restore puts back the
        // outer clip that paintEvent set.
        m_p.setClipRect(r, Qt::IntersectClip);
        m_p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(text));
        m_p.restore();
    }

private:
    QPainter& m_p;
    QBrush m_background;
};

void measureInto(CResultDoc& doc, const QFontMetrics& fm) {
    // The row height includes the font's leading: a height of 15 with a leading of 2 gives rows 17
    // pixels apart.
    doc.UpdateTextMetrics(fm.averageCharWidth(), fm.height() + fm.leading());
}

} // namespace

CResultView::CResultView(CResultDoc& doc, QWidget* parent) : CViewQt(parent), m_logic(doc) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole client itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    layoutBars();
    // setValue inside UpdateScrollBars emits valueChanged too; the flag stops that echo from
    // re-entering OnVScroll and scrolling again.
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncingBars) OnVScroll(SB_THUMBTRACK, v);
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncingBars) OnHScroll(SB_THUMBTRACK, v);
    });
    // Measures once here so the logic has metrics and a size before the first update or paint.
    measure();
}

void CResultView::measure() {
    measureInto(GetDocument(), QFontMetrics(font()));
    // The size is taken here too: a hidden window gets its resize event only when shown.
    m_logic.SetClientSize(std::max(0, width() - m_vbar->sizeHint().width()),
                          std::max(0, height() - m_hbar->sizeHint().height()));
}

void CResultView::layoutBars() {
    const int vw = m_vbar->sizeHint().width();
    const int hh = m_hbar->sizeHint().height();
    // Example: a 400x300 widget with a 16-pixel bar gives the vertical bar x=384, running down to
    // the horizontal bar. The bottom-right corner is left empty.
    m_vbar->setGeometry(width() - vw, 0, vw, height() - hh);
    m_hbar->setGeometry(0, height() - hh, width() - vw, hh);
}

void CResultView::OnInitialUpdate() {
    // The selection is dropped before the first full update, which sets the bars and repaints.
    m_logic.ClearSelection();
    OnUpdate(nullptr, 0, nullptr);
}

void CResultView::OnUpdate(CView*, intptr_t hint, CObject*) {
    if (hint == kResultHintRowAdded && !m_bottomPosted) {
        // One posted scroll serves every row added before it runs.
        m_bottomPosted = true;
        // Deferred to the event loop, so it runs after the current update returns. By then
        // m_bottomPosted is cleared and a later row can post again.
        QTimer::singleShot(0, this, [this] {
            m_bottomPosted = false;
            OnVScroll(SB_BOTTOM);
        });
    }
    UpdateScrollBars();
    update();
}

void CResultView::UpdateScrollBars() {
    measure();
    m_syncingBars = true;
    const CSize extent = GetDocument().GetExtent();
    // Range in rows: extent.cy against the visible rows, floored at 0. With 100 rows and 20
    // visible the bar runs 0..80; with 10 rows and 20 visible it runs 0..0.
    m_vbar->setRange(0, std::max(0, extent.cy - std::max(0, m_logic.VisibleRows())));
    // At least 1, because a view too small for a whole row would otherwise set a zero page step.
    m_vbar->setPageStep(std::max(1, m_logic.VisibleRows()));
    m_vbar->setValue(m_logic.m_vpos);
    m_hbar->setRange(0, std::max(0, extent.cx - m_logic.VisibleChars()));
    m_hbar->setPageStep(std::max(1, m_logic.VisibleChars()));
    m_hbar->setValue(m_logic.m_hpos);
    m_syncingBars = false;
}

void CResultView::OnVScroll(int code, int thumb) {
    measure();
    // The bars and the repaint are touched only when the logic reports that the position actually
    // moved.
    if (m_logic.ScrollVertical(code, thumb)) {
        UpdateScrollBars();
        update();
    }
}

void CResultView::OnHScroll(int code, int thumb) {
    measure();
    if (m_logic.ScrollHorizontal(code, thumb)) {
        UpdateScrollBars();
        update();
    }
}

void CResultView::postScroll(bool vertical, int code) {
    // Runs later from the event loop, outside the mouse handler. Each move during a drag beyond an
    // edge posts one such step.
    QTimer::singleShot(0, this, [this, vertical, code] { vertical ? OnVScroll(code) : OnHScroll(code); });
}

void CResultView::OnDraw(QPainter& painter, bool printing) {
    // Metrics come from the painter's device, so on a printer they follow its resolution rather
    // than the screen's.
    measureInto(GetDocument(), QFontMetrics(painter.font(), painter.device()));
    const CPoint o = m_logic.Origin();
    painter.save();
    // The document draws in its own coordinates; shifting by the origin brings the scrolled part
    // into view.
    painter.translate(-o.x, -o.y);
    PainterCanvas canvas(painter, palette().base());
    // Two rows beyond those that fit whole, so that partly visible rows at the edges are drawn
    // too.
    const int height = m_logic.VisibleRows() + 2;
    GetDocument().Draw(canvas, nullptr, o.y, o.y, o.y + height * GetDocument().LineHeight());
    painter.restore();
    if (!printing && m_logic.CanCopy()) {
        painter.save();
        // XOR with white inverts the selected area; it is left off on paper.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(toQRect(m_logic.SelectionOnScreen()), Qt::white);
        painter.restore();
    }
}

void CResultView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The client area excludes the two bars. Filling and clipping to it keeps the table off them.
    const QRect client(0, 0, width() - m_vbar->sizeHint().width(), height() - m_hbar->sizeHint().height());
    painter.fillRect(client, palette().base());
    painter.setClipRect(client);
    painter.setPen(palette().text().color());
    OnDraw(painter, false);
}

void CResultView::resizeEvent(QResizeEvent* event) {
    CViewQt::resizeEvent(event);
    layoutBars();
    measure();
    // A bigger window may show the whole table: the limits move.
    m_logic.ScrollVertical(SB_THUMBTRACK, m_logic.m_vpos);
    m_logic.ScrollHorizontal(SB_THUMBTRACK, m_logic.m_hpos);
    UpdateScrollBars();
}

void CResultView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    measure();
    // Repaints the old selection's area before the press changes it. ButtonDown's true asks for a
    // full repaint.
    update(toQRect(m_logic.SelectionOnScreen()));
    const QPoint p = event->position().toPoint();
    if (m_logic.ButtonDown(p.x(), p.y())) update();
}

void CResultView::mouseMoveEvent(QMouseEvent* event) {
    // Only while the logic holds a drag that began with ButtonDown.
    if (!m_logic.Capturing()) return;
    const QPoint p = event->position().toPoint();
    const ResultViewLogic::AutoScroll s = m_logic.MouseMove(p.x(), p.y());
    // A negative code means the pointer is inside the view and no auto-scroll is needed.
    if (s.code >= 0) postScroll(s.vertical, s.code);
    update();
}

void CResultView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    m_logic.ButtonUp(p.x(), p.y());
    update();
}

void CResultView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        OnEditCopy();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift with an arrow grows the selection from its anchor.
        int dc = 0, dr = 0;
        switch (event->key()) {
        case Qt::Key_Up:
            dr = -1;
            break;
        case Qt::Key_Down:
            dr = 1;
            break;
        case Qt::Key_Left:
            dc = -1;
            break;
        case Qt::Key_Right:
            dc = 1;
            break;
        default:
            break;
        }
        if (dc != 0 || dr != 0) {
            measure();
            // true extends the selection instead of moving it. The bars and the view change only
            // if the logic moved something.
            if (m_logic.MoveCurrent(dc, dr, true)) {
                UpdateScrollBars();
                update();
            }
            return;
        }
    }
    // Without Shift, the keys scroll the view rather than the selection; Home and End go to the
    // first and last rows.
    switch (event->key()) {
    case Qt::Key_Up:
        OnVScroll(SB_LINEUP);
        break;
    case Qt::Key_Down:
        OnVScroll(SB_LINEDOWN);
        break;
    case Qt::Key_PageUp:
        OnVScroll(SB_PAGEUP);
        break;
    case Qt::Key_PageDown:
        OnVScroll(SB_PAGEDOWN);
        break;
    case Qt::Key_Left:
        OnHScroll(SB_LINEUP);
        break;
    case Qt::Key_Right:
        OnHScroll(SB_LINEDOWN);
        break;
    case Qt::Key_Home:
        OnVScroll(SB_TOP);
        break;
    case Qt::Key_End:
        OnVScroll(SB_BOTTOM);
        break;
    default:
        // Keys not handled here go to the base class.
        CViewQt::keyPressEvent(event);
        return;
    }
}

void CResultView::wheelEvent(QWheelEvent* event) {
    // angleDelta is in eighths of a degree: a 120 notch gives 3 lines. Deltas under 40 scroll
    // nothing, and the remainder is dropped rather than carried over.
    const int steps = event->angleDelta().y() / 40;
    for (int i = 0; i < std::abs(steps); ++i)
        OnVScroll(steps < 0 ? SB_LINEDOWN : SB_LINEUP);
    event->accept();
}

void CResultView::OnEditCopy() {
    if (!m_logic.CanCopy()) return;
    GetDocument().CopySelection();
}

void CResultView::OnUpdateEditCopy(CCmdUI* cmd) {
    cmd->m_bEnabled = m_logic.CanCopy();
    cmd->m_bEnableChanged = true;
}

namespace {

// The smallest size a table is shrunk to so that its rows stay whole on the page; below it
// the columns go on further pages instead.
constexpr double kSmallestTablePoints = 6.5;

// What choosePaper settles on: the font and orientation to print with, and the column bands laid
// out for them.
struct PaperTable {
    QFont font;
    QPageLayout::Orientation orientation;
    ResultPrintLayout layout;
};

// Lays the table out with the printer's metrics: PrintLayout gets a text-width function, the
// average character width and the usable page width.
ResultPrintLayout layoutFor(const CResultDoc& doc, const QFont& font, QPaintDevice* device, int pageWidth) {
    const QFontMetrics fm(font, device);
    return doc.PrintLayout(
        [&fm](const std::string& text) { return fm.horizontalAdvance(QString::fromStdString(text)); },
        fm.averageCharWidth(), pageWidth);
}

// A results table is read along its rows: a row whole on one sheet at a size still easy to
// read matters more than the orientation the page had. So the table keeps the printer's
// orientation and font when it fits; otherwise the page turns and the font shrinks, to the
// largest size at which it fits, but not below the smallest; a table wider still keeps the
// printer's orientation and font and goes on further pages.
PaperTable choosePaper(const CResultDoc& doc, QPrinter& printer, const QFont& base) {
    const QPageLayout chosen = printer.pageLayout();
    const auto widthIn = [&](QPageLayout::Orientation o) {
        QPageLayout turned = chosen;
        turned.setOrientation(o);
        return turned.paintRectPixels(printer.resolution()).width();
    };
    const QPageLayout::Orientation own = chosen.orientation();
    PaperTable best{base, own, layoutFor(doc, base, &printer, widthIn(own))};
    // One band means the whole width already fits at the printer's own font and orientation.
    if (best.layout.bands.size() <= 1) return best;
    // The column widths at the base font, summed in 64 bits.
    int64_t tableWidth = 0;
    for (int w : best.layout.widths)
        tableWidth += w;
    const double basePoints = QFontInfo(base).pointSizeF();
    double bestPoints = 0.0;
    const auto turned = own == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
    for (const QPageLayout::Orientation o : {own, turned}) {
        const int pageWidth = widthIn(o);
        // Text widths follow the size closely: start at the size that would just fit, step
        // down while rounding leaves it a little too wide.
        double points =
            std::min(basePoints, std::floor(basePoints * pageWidth / double(tableWidth) * 4.0) / 4.0);
        // The turned orientation only tries sizes above what the printer's own orientation found,
        // so on a tie the own one wins. Example: base 10 pt, page 3000, table 4000 gives 7.5, then
        // 7.25 and so on down to 6.5.
        for (; points >= kSmallestTablePoints && points > bestPoints; points -= 0.25) {
            QFont font = base;
            font.setPointSizeF(points);
            ResultPrintLayout layout = layoutFor(doc, font, &printer, pageWidth);
            // Sizes are tried from the largest down, so the first single-band layout is the
            // largest that fits.
            if (layout.bands.size() == 1) {
                best = {font, o, std::move(layout)};
                bestPoints = points;
                break;
            }
        }
    }
    return best;
}

} // namespace

int CResultView::PrintTo(QPrinter& printer, bool keepTurn) {
    CResultDoc& doc = GetDocument();
    // The page is turned for this table only: the printer keeps what the user chose.
    const QPageLayout chosen = printer.pageLayout();
    // QFont() is the application's default font, which is the base for all sizes tried.
    const PaperTable table = choosePaper(doc, printer, QFont());
    if (table.orientation != chosen.orientation()) printer.setPageOrientation(table.orientation);
    QPainter painter;
    if (!painter.begin(&printer)) {
        // The printer's layout is put back before reporting, because the page may already have
        // been turned.
        printer.setPageLayout(chosen);
        ui().MessageBox("The printer cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    char when[128] = "";
    const std::time_t now = std::time(nullptr);
    // %c formats the local date and time in the locale's form; 128 bytes holds it.
    std::strftime(when, sizeof when, "%c", std::localtime(&now));

    int pages = 0;
    // The page count depends on the height left under the header, so it is recomputed after each
    // page is drawn.
    for (int page = 1, count = 1; page <= count; ++page) {
        if (page > 1) printer.newPage();
        CRect rect(0, 0, paper.width(), paper.height());
        CPrintHeader header;
        // When the header cannot be created, the table gets the whole page.
        const bool headed = header.CreateFont(painter, &rect, 3, 1);
        if (headed) {
            header.DrawFrame(painter, FrameworkString(IDS_FW_APP_TITLE));
            // An unsaved table has no path: its title says which it is.
            header.DrawField(painter, 0, 0, doc.GetPathName().empty() ? doc.GetTitle() : doc.GetPathName());
            header.DrawField(painter, 1, 0, when);
        }
        painter.setFont(table.font);
        painter.setPen(Qt::black);
        // Printer metrics are needed before both Draw and PageCount.
        measureInto(doc, QFontMetrics(table.font, &printer));
        // The heading row's background would cover the header's bottom edge.
        if (headed) rect.top += doc.LineHeight() / 2;
        PainterCanvas canvas(painter, Qt::white);
        // Tells Draw which page to lay out, the rectangle left for it and the column bands to use.
        ResultPrintPage info{page, rect, &table.layout};
        doc.Draw(canvas, &info);
        ++pages;
        count = doc.PageCount(rect.Height(), &table.layout);
    }
    painter.end();
    if (!keepTurn) printer.setPageLayout(chosen);
    // measureInto above left printer metrics in the document; the screen's are restored here.
    measure();
    return pages;
}

void CResultView::OnFilePrint() {
    auto* qt = dynamic_cast<QtUi*>(&ui());
    QPrinter fallback;
    // The UI's printer when the UI is the Qt one; otherwise a local printer used for this call
    // only.
    QPrinter& printer = qt != nullptr ? qt->printer() : fallback;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

void CResultView::OnFilePrintPreview() {
    auto* qt = dynamic_cast<QtUi*>(&ui());
    QPrinter fallback;
    QPrinter& printer = qt != nullptr ? qt->printer() : fallback;
    const QPageLayout chosen = printer.pageLayout();
    QPrintPreviewDialog preview(&printer, this);
    // keepTurn leaves the pages on the turned layout while the preview shows them. The user's
    // layout is put back once the preview closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p, true); });
    preview.exec();
    printer.setPageLayout(chosen);
}

std::optional<WindowPlacement> CResultView::defaultPlacement() const {
    // The lower half of the main window's free client area.
    return lowerHalfPlacement();
}
