// The Image Results table as the clinician fills it with "=" and prints it to PDF: every
// column's heading and every row's values on paper, read back with pdftotext and looked at
// with pdftoppm.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "shell/ui/ResultView.h"
#include "shell/ui/ResultsViews.h"
#include "support/InContext.h"
#include "support/ModalDialog.h"
#include "support/PdfPages.h"
#include "support/QtTestEnvironment.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

class ImageResultsPrint : public ZBasicDocFixture {
protected:
    void SetUp() override {
        main.resize(900, 700);
        auto* tmpl = new CDocTemplate(10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc));
        app.AddDocTemplate(tmpl);
        app.context().resultsTemplate = tmpl;
        registerResultsViews();
        ASSERT_EQ(AttachViewFactories(app, app.context(), main), 1);
    }
    void TearDown() override {
        if (app.context().imageResults != nullptr) app.context().imageResults->OnCloseDocument();
        unregisterViewFactory("CResultDoc");
    }

    // An image with lines, points and a winding freehand line in its current list, measured
    // with "=" under the title given.
    void measure(const std::string& title, int shift) {
        InContext<ZBasicDoc> doc;
        doc.m_bAutoDelete = false;
        doc.m_image = patternImage(400, 300, shift);
        doc.SetTitle(title);
        doc.magx = doc.magy = 0.5;
        doc.calibrated = 1;
        doc.m_roi = CRect(10, 10, 310 + shift, 260);
        const int32_t line = doc.AddDimension(CPoint(20, 40), CDimList::line);
        const CPoint end(120 + shift, 40);
        doc.AddDimensionPoint(line, &end);
        doc.AddDimension(CPoint(50, 60), CDimList::countingPoint);
        const int32_t winding = doc.AddDimension(CPoint(30, 100), CDimList::freehandLine);
        for (const CPoint p : {CPoint(50, 130), CPoint(70, 100), CPoint(90, 140 + shift), CPoint(110, 100)})
            doc.AddDimensionPoint(winding, &p);
        ASSERT_TRUE(doc.OnCmdMsg(ID_AVERAGE_OF_SELECTION, nullptr));
    }

    CResultView* view() {
        CResultDoc* table = app.context().imageResults;
        if (table == nullptr || table->views().empty()) return nullptr;
        return dynamic_cast<CResultView*>(table->views().front());
    }

    CVantrelApp app;
    CMDIFrameWndQt main;
};

} // namespace

// Two images measured into the table, printed as the print dialog leaves the printer (A4,
// portrait): one sheet, turned for the table, with every heading in the heading row and
// every value of a row on that row's line; the printer keeps its orientation.
TEST_F(ImageResultsPrint, EveryColumnOfTheRowsReachesThePaper) {
    measure("P001-left-ring-231107_000.vt1", 0);
    measure("P001-left-ring-231107_001.vt1", 17);
    CResultView* v = view();
    ASSERT_NE(v, nullptr);
    const CResultDoc& table = *app.context().imageResults;
    ASSERT_EQ(table.ColumnCount(), 21);
    ASSERT_EQ(table.RowCount(), 2);

    QPrinter printer(QPrinter::HighResolution);
    const std::string pdf = dir.file("results.pdf");
    printToPdf(printer, pdf, 600, QPageLayout::Portrait);
    EXPECT_EQ(v->PrintTo(printer), 1);
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    const QImage page = pdfPageImage(pdf, 1, 30, dir.file("page"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "a landscape sheet";

    const std::string text = pdfText(pdf, 0, dir.file("results.txt"), true);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) reads the file";
    EXPECT_NE(text.find("Image Results"), std::string::npos) << "the unsaved table's title in the header";
    std::vector<std::string> titles;
    for (int p = 0; p < table.ColumnCount(); ++p)
        titles.push_back(table.ColumnBySlot(p)->m_title);
    EXPECT_TRUE(inOrderOnLinesWith(text, "filename", titles)) << text;
    for (int r = 0; r < table.RowCount(); ++r) {
        std::vector<std::string> cells;
        for (int p = 0; p < table.ColumnCount(); ++p)
            cells.push_back(table.CellText(r, p));
        EXPECT_TRUE(inOrderOnLinesWith(text, cells[0], cells)) << "row " << r << "\n" << text;
    }
}

// Print Preview lays the pages out on the sheet they are printed on: turned for the table.
TEST_F(ImageResultsPrint, ThePreviewShowsTheTurnedSheet) {
    measure("P001-left-ring-231107_000.vt1", 0);
    CResultView* v = view();
    ASSERT_NE(v, nullptr);
    std::optional<QPageLayout::Orientation> shown;
    int pages = -1;
    whenModal([&](QDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        shown = preview->orientation();
        pages = preview->pageCount();
        dialog.reject();
    });
    ASSERT_TRUE(v->OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr));
    EXPECT_EQ(shown, QPageLayout::Landscape);
    EXPECT_EQ(pages, 1);
}
