#include "shell/ui/PrintHeader.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include "platform/profile/ProfileIni.h"

namespace {

// Device pixels for the duration of a call, with the black one-pixel pen, no fill
// and the header font; everything the caller had is back afterwards.
class DeviceScope {
public:
    DeviceScope(QPainter& dc, const QFont& font) : m_dc(dc) {
        m_dc.save();
        m_dc.resetTransform();
        m_dc.setPen(QPen(Qt::black, 0));
        m_dc.setBrush(Qt::NoBrush);
        m_dc.setFont(font);
    }
    ~DeviceScope() { m_dc.restore(); }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    QPainter& m_dc;
};

// The outline of r with right and bottom exclusive, as the header's rectangles
// are meant: the last pixel column and row drawn are right - 1 and bottom - 1.
void drawFrameRect(QPainter& dc, const CRect& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    dc.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

QRect toQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

bool CPrintHeader::CreateFont(QPainter& dc, CRect* page, int lines, int columns) {
    m_font.reset();
    m_layout = PrintHeaderLayout();
    QPaintDevice* device = dc.device();
    if (page == nullptr || !dc.isActive() || device == nullptr || device->logicalDpiY() <= 0) return false;

    const int tenths = theProfile.GetInt("settings", "headerptsz", 80);
    if (tenths <= 0) return false;
    QFont font(QString::fromStdString(theProfile.GetString("settings", "headerfont", "Arial")));
    // Points, so the device's resolution decides the pixels: a printer, a PDF and
    // the preview all get the same layout.
    font.setPointSizeF(tenths / 10.0);
    const QFontMetrics metrics(font, device);

    // The page in device pixels (the caller may have scaled or moved the painter).
    const QTransform toDevice = dc.deviceTransform();
    const QPointF topLeft = toDevice.map(QPointF(page->left, page->top));
    const QPointF bottomRight = toDevice.map(QPointF(page->right, page->bottom));
    const CRect devicePage(qRound(topLeft.x()), qRound(topLeft.y()), qRound(bottomRight.x()),
                           qRound(bottomRight.y()));

    m_font = font;
    m_layout = PrintHeaderLayout::Make(devicePage, metrics.height(), metrics.maxWidth(), lines, columns);

    // Only the top moves, back in the caller's coordinates.
    bool invertible = false;
    const QTransform toLogical = toDevice.inverted(&invertible);
    if (invertible) {
        page->top = qRound(toLogical.map(QPointF(devicePage.left, m_layout.pageTop())).y());
    } else {
        page->top = m_layout.pageTop();
    }
    return true;
}

void CPrintHeader::DrawFrame(QPainter& dc, const std::string& title) {
    if (!m_font) return;
    DeviceScope scope(dc, *m_font);
    drawFrameRect(dc, m_layout.header);
    drawFrameRect(dc, m_layout.titleBand());
    const QString text = QString::fromStdString(title);
    const QFontMetrics metrics(*m_font, dc.device());
    const CPoint anchor = m_layout.titleAnchor();
    dc.drawText(QPoint(anchor.x - metrics.horizontalAdvance(text) / 2, anchor.y + metrics.ascent()), text);
}

void CPrintHeader::DrawField(QPainter& dc, int line, int column, const std::string& text) {
    if (!m_font) return;
    DeviceScope scope(dc, *m_font);
    const QFontMetrics metrics(*m_font, dc.device());
    const CPoint origin = m_layout.fieldOrigin(line, column);
    dc.drawText(QPoint(origin.x, origin.y + metrics.ascent()), QString::fromStdString(text));
}

void CPrintHeader::DrawTextBox(QPainter& dc, int line, int column, const std::string& text) {
    if (!m_font) return;
    DeviceScope scope(dc, *m_font);
    drawFrameRect(dc, m_layout.textBox(line, column));
    const CRect inner = m_layout.textBoxInner(line, column);
    if (inner.IsRectEmpty()) return;
    // No Qt::TextShowMnemonic: an "&" prints as itself.
    dc.drawText(toQRect(inner), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QString::fromStdString(text));
}
