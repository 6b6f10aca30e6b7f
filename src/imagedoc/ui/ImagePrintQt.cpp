/*
 * printImagePage draws one page: the header frame and fields built from imagePrintFacts, then a
 * transform under which the view's OnDraw paints the image at the placement's origin and scale.
 * printImageView opens a painter on a printer and passes its printable size. imagePrinter returns
 * QtUi's printer when the UI is a QtUi; otherwise it makes a static printer on first use, which
 * forgetOwnPrinter drops.
 */
#include "imagedoc/ui/ImagePrintQt.h"

#include <memory>

#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/Neighbours.h"
#include "shell/VantrelApp.h"
#include "shell/ui/PrintHeader.h"

namespace {

constexpr const char* kPrintTitle = "V a n t r e l";

// Stored texts end their lines with CR LF; the painter breaks lines at LF alone.
std::string printableText(const std::string& text) {
    // Only a CR directly followed by LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR as in
    // "a\rb" is kept.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

} // namespace

ImagePrintPlacement printImagePage(ZBasicView& view, QPainter& painter, const QRect& page, double dpiX,
                                   double dpiY, std::time_t now) {
    ZBasicDoc& doc = view.GetDocument();
    CZZimage* image = doc.GetImage();
    ImagePrintPlacement placement;
    placement.origin = CPoint(page.left(), page.top());
    // save/restore around the page keeps the transform set for the image from reaching the
    // caller's painter.
    painter.save();
    if (image != nullptr) {
        CPrintHeader header;
        CRect area(page.left(), page.top(), page.left() + page.width(), page.top() + page.height());
        // Without a header font the image takes the whole page.
        const bool hasHeader =
            header.CreateFont(painter, &area, kImagePrintHeaderLines, kImagePrintHeaderColumns);
        placement = placeImageOnPage(area, image->width(), image->frameheight());
        if (hasHeader) {
            ImagePrintFacts facts = imagePrintFacts(doc);
            // The subject is looked up only when the document names one; otherwise facts.subject
            // keeps what imagePrintFacts gave.
            if (!facts.subjectId.empty()) {
                facts.subject = lookupPrintSubject(subjectDatabaseOf(doc), facts.subjectId, facts.examId);
            }
            facts.dpiX = dpiX;
            facts.dpiY = dpiY;
            facts.scale = placement.scale;
            facts.printed = now;
            header.DrawFrame(painter, kPrintTitle);
            for (const PrintHeaderItem& item : imagePrintHeader(facts)) {
                const std::string text = printableText(item.text);
                if (item.box)
                    header.DrawTextBox(painter, item.line, item.column, text);
                else
                    header.DrawField(painter, item.line, item.column, text);
            }
        }
        // Translate, then scale: an image point p lands at origin + scale * p. With origin (100,
        // 200) and scale 3, (10, 10) goes to (130, 230).
        painter.setTransform(QTransform()
                                 .translate(placement.origin.x, placement.origin.y)
                                 .scale(placement.scale, placement.scale));
    }
    // Without an image, placement keeps its default, and the view draws untransformed at the
    // page's top left. m_printScale is set before OnDraw so that the drawing can read it.
    view.m_printScale = placement.scale;
    view.OnDraw(painter, true);
    painter.restore();
    return placement;
}

namespace {

std::unique_ptr<QPrinter>& ownPrinter() {
    // A function-local static, made empty on the first call and filled by imagePrinter only when
    // needed.
    static std::unique_ptr<QPrinter> own;
    return own;
}

} // namespace

QPrinter& imagePrinter() {
    // dynamic_cast yields null when the UI is not a QtUi, which falls through to the printer owned
    // here.
    if (auto* qt = dynamic_cast<QtUi*>(&ui())) return qt->printer();
    if (ownPrinter() == nullptr) ownPrinter() = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *ownPrinter();
}

void forgetOwnPrinter() {
    ownPrinter().reset();
}

bool printImageView(ZBasicView& view, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        LogPrintf("image print: the printer cannot be opened\n");
        ui().MessageBox("The printer cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Only the printable area's size is used; the page is passed from 0,0 with that width and
    // height.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    printImagePage(view, painter, QRect(0, 0, page.width(), page.height()), printer.logicalDpiX(),
                   printer.logicalDpiY(), std::time(nullptr));
    painter.end();
    return true;
}
