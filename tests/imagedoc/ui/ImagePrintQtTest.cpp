// An image printed to PDF through the print command, looked at as a person would: the
// page rendered to pixels (pdftoppm) and its text read back (pdftotext), then the
// header, the image's place and its scale checked at a few points.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include "imagedoc/ImagePrint.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/StandardIds.h"
#include "shell/res/commands.h"
#include "shell/ui/PrintHeader.h"
#include "support/InContext.h"
#include "support/ModalDialog.h"
#include "support/PdfPages.h"
#include "support/QtTestEnvironment.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

constexpr int kPrinterDpi = 600;
constexpr int kRenderDpi = 60;
constexpr double kRender = double(kRenderDpi) / kPrinterDpi;

// A light grey 2048 x 1536 picture with black 64-pixel squares at its top left, its
// centre and its bottom right.
std::unique_ptr<CZZimage> markedImage() {
    auto image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 1536; ++y)
        std::fill(image->row(y), image->row(y) + 2048, uint8_t(200));
    for (const CPoint corner : {CPoint(0, 0), CPoint(992, 736), CPoint(1984, 1472)})
        for (int32_t y = corner.y; y < corner.y + 64; ++y)
            std::fill(image->row(y) + corner.x, image->row(y) + corner.x + 64, uint8_t(0));
    return image;
}

// The grey a pixel value shows as (the display levels stretch the picture's range).
int displayGrey(CZZimage& image, uint8_t value) {
    ImageDisplayBits bits;
    EXPECT_TRUE(image.preparedraw(&bits, DisplayContrast{}));
    const RGBQUAD& q = bits.colours[value];
    return qGray(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

class ImagePrintQt : public ::testing::Test {
protected:
    void SetUp() override {
        doc.m_bAutoDelete = false;
        doc.m_image = markedImage();
        doc.m_subjectId = "AB_1";
        doc.m_examId = 12;
        doc.m_imagePath = "nail.tif";
        doc.m_result = "density 31";
        doc.m_notes = "Equalise ROI (1,1)-(5,5).\r\nfound 31";
        doc.calibrated = 1;
        doc.magx = 0.5;
        doc.magy = 0.5;
        doc.userunits = "um";
        const int32_t i = doc.AddDimension(CPoint(1000, 300), CDimList::countingPoint);
        doc.List(0).GetAt(i)->label = "loop A";
    }

    // The header's bottom on a page of the printer's resolution, as the header lays it out.
    int headerBottom(int width, int height) {
        QImage scratch(width, height, QImage::Format_RGB32);
        const int dpm = int(kPrinterDpi / 0.0254 + 0.5);
        scratch.setDotsPerMeterX(dpm);
        scratch.setDotsPerMeterY(dpm);
        QPainter painter(&scratch);
        CPrintHeader header;
        CRect page(0, 0, width, height);
        EXPECT_TRUE(header.CreateFont(painter, &page, 24, 2));
        return page.top;
    }

    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    TempDir dir;
    InContext<ZBasicDoc> doc;
};

TEST_F(ImagePrintQt, PdfOfALargeImageWithItsHeader) {
    ZBasicView view(doc);
    QPrinter& printer = imagePrinter();
    const std::string pdf = dir.file("page.pdf");
    printToPdf(printer, pdf, kPrinterDpi, QPageLayout::Portrait);
    // File/Print without the dialog, through the view's command table.
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(view.m_printScale, 2);

    // A4 less 10 mm on every side: 190 x 277 mm.
    const QRect paint = printer.pageLayout().paintRectPixels(kPrinterDpi);
    // (Qt keeps page sizes and margins in whole points.)
    ASSERT_NEAR(paint.width(), 190 / 25.4 * kPrinterDpi, 12);
    ASSERT_NEAR(paint.height(), 277 / 25.4 * kPrinterDpi, 12);
    ASSERT_NEAR(paint.left(), 10 / 25.4 * kPrinterDpi, 5);
    ASSERT_NEAR(paint.top(), 10 / 25.4 * kPrinterDpi, 5);
    const int top = headerBottom(paint.width(), paint.height());
    // Twice the image fits across, three times down under the header: scale 2, centred.
    ASSERT_LT(top, paint.height() - 2 * 1536);
    ASSERT_GT(top, 26 * 20);
    const double imageLeft = paint.left() + (paint.width() - 2 * 2048) / 2;
    const double imageTop = paint.top() + top;

    const std::string png = dir.file("page");
    ASSERT_TRUE(runTool("pdftoppm", {"-r", QString::number(kRenderDpi), "-gray", "-png", "-singlefile",
                                     QString::fromStdString(pdf), QString::fromStdString(png)}))
        << "pdftoppm (poppler-utils) renders the page";
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(page.width(), 496); // A4 at 60 pixels per inch
    ASSERT_EQ(page.height(), 702);
    // Page pixel of printer pixel (x, y) of the paint area.
    const auto at = [&](double x, double y) { return qGray(page.pixel(int(x * kRender), int(y * kRender))); };
    const auto image = [&](double ix, double iy) { return at(imageLeft + 2 * ix, imageTop + 2 * iy); };

    // The three squares at twice their size, each well inside its edges.
    const int dark = displayGrey(*doc.GetImage(), 0), light = displayGrey(*doc.GetImage(), 200);
    ASSERT_GT(light - dark, 60);
    ASSERT_LT(light, 200) << "the picture shows darker than the paper";
    for (const CPoint corner : {CPoint(0, 0), CPoint(992, 736), CPoint(1984, 1472)}) {
        EXPECT_NEAR(image(corner.x + 30, corner.y + 30), dark, 12) << corner.x << "," << corner.y;
        EXPECT_NEAR(image(corner.x + 10, corner.y + 54), dark, 12) << corner.x << "," << corner.y;
    }
    // The picture's grey just beside them: the squares end where the scale says.
    EXPECT_NEAR(image(64 + 20, 30), light, 12);
    EXPECT_NEAR(image(30, 64 + 20), light, 12);
    EXPECT_NEAR(image(992 - 20, 736 + 30), light, 12);
    EXPECT_NEAR(image(1984 - 20, 1472 + 30), light, 12);
    EXPECT_NEAR(image(1024, 1200), light, 12);
    // White paper left of, right of and below the image.
    EXPECT_GT(image(-20, 30), 245);
    EXPECT_GT(image(2048 + 20, 1500), 245);
    EXPECT_GT(image(1000, 1536 + 20), 245);

    // The header above the image: its frame across the page and text in its rows.
    const int headerTopRow = int(paint.top() * kRender), headerBottomRow = int(imageTop * kRender) - 2;
    int inkRows = 0;
    for (int y = headerTopRow + 2; y < headerBottomRow; ++y) {
        int ink = 0;
        for (int x = int(paint.left() * kRender) + 3; x < page.width() / 2; ++x)
            if (qGray(page.pixel(x, y)) < 128) ++ink;
        if (ink > 3) ++inkRows;
    }
    EXPECT_GT(inkRows, 30) << "lines of text in the header's left column";

    // What the header says, read back from the file.
    const std::string text = dir.file("page.txt");
    ASSERT_TRUE(runTool("pdftotext", {"-layout", QString::fromStdString(pdf), QString::fromStdString(text)}));
    std::ifstream in(text);
    const std::string words =
        withoutBlanks(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    for (const char* expected :
         {"V a n t r e l", "Subject:AB_1 NO SUBJECT", "exam: 12  Site:  Copy: 0",
          "Filename : ", "Image : nail.tif", "magnification : x,    0.50  y,    0.50 um / pixel",
          "Print scale : x,   59.06  y,   59.06 um / cm", "Result:density 31", "comments", "Notes",
          "NO DATABASE", "found 31", "loop A"})
        EXPECT_NE(words.find(withoutBlanks(expected)), std::string::npos) << expected << "\n" << words;
}

TEST_F(ImagePrintQt, PreviewShowsThePageAndTheDialogPrintsOnOk) {
    ZBasicView view(doc);
    QPrinter& printer = imagePrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.file("dialog.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setResolution(kPrinterDpi);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));

    // The preview shows one page, drawn by the print routine.
    int pages = -1;
    whenModal([&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        pages = preview->pageCount();
        dialog.reject();
    });
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(view.m_printScale, 2) << "drawn at the printer's resolution";
    EXPECT_FALSE(dir.exists("dialog.pdf")) << "the preview prints nothing";

    // Cancelling the print dialog prints nothing; OK prints the page.
    whenModal([](QDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, nullptr));
    EXPECT_FALSE(dir.exists("dialog.pdf"));
    whenModal([](QDialog& dialog) { dialog.accept(); });
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, nullptr));
    EXPECT_TRUE(dir.exists("dialog.pdf"));
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(ImagePrintQt, WithoutAnImageOnlyTheOverlaysPrint) {
    doc.m_image.reset();
    ZBasicView view(doc);
    QImage sheet(1000, 1400, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    const ImagePrintPlacement p = printImagePage(view, painter, QRect(0, 0, 1000, 1400), 96, 96, 0);
    painter.end();
    EXPECT_EQ(p.scale, 1);
    EXPECT_EQ(p.origin, CPoint(0, 0));
    // No header frame: the page's top rows stay white but for the origin's green cross at (0, 0).
    for (int x = 10; x < 1000; x += 7)
        EXPECT_EQ(sheet.pixel(x, 2), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(sheet.pixel(0, 3), qRgb(0, 255, 0));
    EXPECT_EQ(sheet.pixel(3, 0), qRgb(0, 255, 0));
}

} // namespace
