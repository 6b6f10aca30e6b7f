// The results view on an offscreen screen: painting, the mouse selection and
// Copy through the command route, following new rows, printing to PDF, and the
// template's windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>

#include <fstream>
#include <iterator>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "shell/ui/ResultView.h"
#include "shell/ui/ResultsChildWnd.h"
#include "shell/ui/ResultsViews.h"
#include "support/PdfPages.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// These are the three columns: name, unit and value. The painting test treats the name column as 8
// character widths wide.
const ResultColumnDesc kCols[] = {{0, 1, "name", 8, 0, 0}, {1, 1, "unit", 5, 0, 0}, {2, 1, "value", 8, 8, 2}};

// Row i is named "row<i>", has unit "um" and one value of i * 1.5, so row 3 holds 4.5.
void addRows(CResultDoc& doc, int n) {
    for (int i = 0; i < n; ++i) {
        CResultRecord r;
        r.m_text1 = "row" + std::to_string(i);
        r.m_text2 = "um";
        r.m_values = {i * 1.5};
        doc.AddRow(r);
    }
}

// buttons() reports the state after the event: held on a press and empty on the release.
void click(QWidget& w, QEvent::Type type, QPoint p) {
    QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// The document is a fixture member, so m_bAutoDelete is turned off to stop the view's teardown
// from deleting it. The view is deleted in TearDown.
class ResultViewQt : public ::testing::Test {
protected:
    void SetUp() override {
        doc.m_bAutoDelete = false;
        doc.AddColumns(3, kCols);
        view = new CResultView(doc);
        doc.AddView(view);
        // The view is resized before OnInitialUpdate, so the first layout and visible-row count
        // use 400 by 300.
        view->resize(400, 300);
        view->OnInitialUpdate();
    }
    void TearDown() override { delete view; }
    ScriptedUi script;
    ScopedUi installed{script};
    CResultDoc doc;
    CResultView* view = nullptr;
};

} // namespace

// The reference colour is a pixel near the bottom middle, which lies below the five rows and so
// shows bare background.
TEST_F(ResultViewQt, PaintsTheTableAndInvertsTheSelection) {
    addRows(doc, 5);
    const QImage plain = view->grab().toImage();
    const int lh = doc.LineHeight(), cw = doc.CharWidth();
    ASSERT_GT(lh, 1);
    // Ink in the heading and in the first row's name cell.
    auto inked = [&](const QImage& img, QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixel(x, y) != plain.pixel(view->width() / 2, view->height() - 40)) return true;
        return false;
    };
    EXPECT_TRUE(inked(plain, QRect(0, 0, 8 * cw, lh)));
    EXPECT_TRUE(inked(plain, QRect(0, lh, 8 * cw, lh)));
    // The heading and five rows fill lh to 6 * lh, so the band starting at 7 * lh must be blank.
    EXPECT_FALSE(inked(plain, QRect(0, 7 * lh, 8 * cw, lh))); // below the last row

    // y = lh + lh / 2 is the middle of the first data row, so this click selects row 0's name
    // cell.
    click(*view, QEvent::MouseButtonPress, QPoint(2, lh + lh / 2));
    click(*view, QEvent::MouseButtonRelease, QPoint(2, lh + lh / 2));
    const QImage selected = view->grab().toImage();
    const QPoint inside(8 * cw - 2, lh + lh / 2);
    EXPECT_NE(selected.pixel(inside), plain.pixel(inside));
    // This point lies right of the name column on row 2, outside the selection, so its pixel stays
    // as painted.
    const QPoint outside(8 * cw + 2, 3 * lh + lh / 2);
    EXPECT_EQ(selected.pixel(outside), plain.pixel(outside));
}

TEST_F(ResultViewQt, CopyFollowsTheMouseThroughTheCommandRoute) {
    addRows(doc, 5);
    const int lh = doc.LineHeight(), cw = doc.CharWidth();
    // A CCmdUI asks for the command's state. OnCmdMsg returns true because the view handles Copy,
    // but it stays disabled with nothing selected.
    CCmdUI state(ID_EDIT_COPY);
    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_COPY, &state));
    EXPECT_FALSE(state.m_bEnabled);

    // x = 9 * cw falls in the unit column, which starts at 8 * cw, and y = 2 * lh + 2 is data row
    // 1.
    click(*view, QEvent::MouseButtonPress, QPoint(9 * cw, 2 * lh + 2)); // (1, 1)
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 3 * lh + 2), view->mapToGlobal(QPointF(2, 3 * lh + 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move); // (0, 2)
    click(*view, QEvent::MouseButtonRelease, QPoint(2, 3 * lh + 2));
    CCmdUI again(ID_EDIT_COPY);
    view->OnCmdMsg(ID_EDIT_COPY, &again);
    EXPECT_TRUE(again.m_bEnabled);
    // A null CCmdUI runs the command instead of asking for its state.
    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_COPY, nullptr));
    // The drag from (1, 1) to (0, 2) copies columns 0 and 1 of rows 1 and 2. Cells are separated
    // by tabs and rows by CRLF, with no trailing newline.
    EXPECT_EQ(script.clipboardText(), "row1\tum\r\nrow2\tum");

    // Shift+Down grows it by a row; Ctrl+C copies.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(view, &down);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(view, &copy);
    EXPECT_EQ(script.clipboardText(), "row1\tum\r\nrow2\tum\r\nrow3\tum");
}

TEST_F(ResultViewQt, NewRowsScrollTheViewToTheEnd) {
    addRows(doc, 200);
    // Processing events lets the scroll update queued by the added rows take effect.
    QCoreApplication::processEvents();
    const int visible = view->logic().VisibleRows();
    ASSERT_GT(visible, 0);
    // The view follows the last row. If 20 rows are visible, the top row is 180, and that is also
    // the scroll bar's maximum.
    EXPECT_EQ(view->logic().m_vpos, 200 - visible);
    EXPECT_EQ(view->verticalBar()->value(), 200 - visible);
    EXPECT_EQ(view->verticalBar()->maximum(), 200 - visible);
    // The link works both ways: moving the bar sets the view's top row.
    view->verticalBar()->setValue(3);
    EXPECT_EQ(view->logic().m_vpos, 3);
}

TEST_F(ResultViewQt, PrintsEveryPageToPdf) {
    TempDir dir;
    addRows(doc, 300);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("table.pdf")));
    const int pages = view->PrintTo(printer);
    EXPECT_GT(pages, 1);
    std::ifstream in(dir.file("table.pdf"), std::ios::binary);
    const std::string pdf(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(pdf.substr(0, 4), "%PDF");
    int pageObjects = 0;
    // Each page object carries "/Type /Page", and the page tree carries "/Type /Pages". The
    // 12-character compare skips the latter.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pageObjects;
    EXPECT_EQ(pageObjects, pages);
}

// A table too wide for a sheet either way round at a size still easy to read keeps the
// printer's page and font and goes on in bands of columns, a page each, every band after
// the first led by the rows' names; every heading and value reaches the paper.
TEST(ResultViewPrint, ATableWiderThanAnySheetGoesOnInBands) {
    ScriptedUi script;
    ScopedUi installed{script};
    TempDir dir;
    CResultDoc doc;
    doc.m_bAutoDelete = false;
    std::vector<std::string> titles{"name", "unit"};
    for (int c = 1; c <= 30; ++c)
        titles.push_back("measure " + std::to_string(c));
    std::vector<ResultColumnDesc> columns;
    for (size_t c = 0; c < titles.size(); ++c)
        columns.push_back({uint16_t(c), 1, titles[c].c_str(), 10, 9, 2});
    doc.AddColumns(int(columns.size()), columns.data());
    for (int r = 0; r < 12; ++r) {
        CResultRecord row;
        row.m_text1 = "row" + std::to_string(r);
        row.m_text2 = "um";
        for (int c = 0; c < 30; ++c)
            row.m_values.push_back(r * 100 + c + 0.25);
        doc.AddRow(row);
    }
    auto* view = new CResultView(doc);
    doc.AddView(view);
    view->OnInitialUpdate();

    QPrinter printer(QPrinter::HighResolution);
    const std::string pdf = dir.file("wide.pdf");
    printToPdf(printer, pdf, 600, QPageLayout::Portrait);
    const int pages = view->PrintTo(printer);
    // The page count PrintTo returns must match the number of pages actually in the file.
    ASSERT_EQ(pdfPageCount(pdf), pages);
    ASSERT_GE(pages, 2);
    const QImage first = pdfPageImage(pdf, 1, 30, dir.file("first"));
    EXPECT_LT(first.width(), first.height()) << "the printer's own portrait sheet";

    const std::string all = pdfText(pdf, 0, dir.file("all.txt"), true);
    // All headings must appear in column order on the lines that carry "name", even across pages.
    EXPECT_TRUE(inOrderOnLinesWith(all, "name", titles)) << all;
    for (int r = 0; r < doc.RowCount(); ++r) {
        std::vector<std::string> cells;
        for (int p = 0; p < doc.ColumnCount(); ++p)
            cells.push_back(doc.CellText(r, p));
        EXPECT_TRUE(inOrderOnLinesWith(all, cells[0], cells)) << "row " << r << "\n" << all;
    }
    for (int page = 1; page <= pages; ++page) {
        // Blanks are removed from the text, which is why the last heading is searched for as
        // "measure30".
        const std::string text = withoutBlanks(pdfText(pdf, page, dir.file("page.txt"), true));
        // Each band starts with the names of the rows: its heading, then row 0 to row 11.
        const size_t heading = text.find("name"), firstRow = text.find("row0"), lastRow = text.find("row11");
        EXPECT_NE(heading, std::string::npos) << "page " << page << ": " << text;
        EXPECT_TRUE(heading < firstRow && firstRow < lastRow && lastRow != std::string::npos)
            << "page " << page;
        // The last measure comes only in the final band, so it must appear on the last page and on
        // no earlier one.
        EXPECT_EQ(text.find("measure30") != std::string::npos, page == pages) << "page " << page;
    }
    delete view;
}

TEST(ResultViewWindows, TemplateOpensTablesInResultsWindows) {
    TempDir dir;
    theProfile.SetPath(dir.file("vantrel.ini"));
    ScriptedUi script;
    ScopedUi installed{script};
    {
        CVantrelApp app;
        CMDIFrameWndQt main;
        main.resize(800, 600);
        // The template uses resource id 10023 for both its number and its string text, and it
        // makes CResultDoc documents.
        auto* tmpl = new CDocTemplate(10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc));
        app.AddDocTemplate(tmpl);
        app.context().resultsTemplate = tmpl;
        registerResultsViews();
        // Exactly one view factory is attached for this set of templates.
        ASSERT_EQ(AttachViewFactories(app, app.context(), main), 1);

        app.context().OpenImageResults();
        ASSERT_NE(app.context().imageResults, nullptr);
        const std::vector<CView*>& views = app.context().imageResults->views();
        ASSERT_EQ(views.size(), 1u);
        auto* view = dynamic_cast<CResultView*>(views.front());
        ASSERT_NE(view, nullptr);
        EXPECT_NE(dynamic_cast<CMDIResultsChildWnd*>(view->parentWidget()), nullptr);
        EXPECT_EQ(view->placementSection(), "CResultView");
        const std::optional<WindowPlacement> wp = view->defaultPlacement();
        ASSERT_TRUE(wp.has_value());
        const QSize free = main.mdiArea()->viewport()->size();
        // By default the results window takes the lower half of the MDI viewport. For a 780 by 560
        // viewport, that is the rectangle from (0, 280) to (780, 560).
        EXPECT_EQ(wp->normalRect(), CRect(0, free.height() / 2, free.width(), free.height()));

        app.context().imageResults->OnCloseDocument();
        EXPECT_EQ(app.context().imageResults, nullptr);
        // Unregistering the factory keeps it from leaking into later tests that build their own
        // templates.
        unregisterViewFactory("CResultDoc");
    }
}
