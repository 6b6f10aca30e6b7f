// The results view without a screen: hit testing, the mouse selection and its
// normalising, the copy text, scroll limits, automatic scrolling while dragging,
// printed pages and drawing only what is visible.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ResultDoc.h"
#include "shell/ResultViewLogic.h"
#include "support/ScriptedUi.h"

namespace {

// Character width 10, line height 20: column 0 spans x 0..30, column 1 x 30..80.
const ResultColumnDesc kCols[] = {{0, 1, "first", 3, 0, 0}, {1, 1, "second", 5, 0, 0}};

void fill(CResultDoc& doc, const std::vector<std::pair<std::string, std::string>>& rows) {
    doc.AddColumns(2, kCols);
    doc.UpdateTextMetrics(10, 20);
    for (const auto& [a, b] : rows) {
        CResultRecord r;
        r.m_text1 = a;
        r.m_text2 = b;
        doc.AddRow(r);
    }
}

void fillCount(CResultDoc& doc, int n) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({"r" + std::to_string(i), "v" + std::to_string(i)});
    fill(doc, rows);
}

struct Drawn {
    CRect cell;
    std::string text;
    bool opaque;
};
class RecordingCanvas : public ResultCanvas {
public:
    void DrawCellText(const CRect& cell, const std::string& text, bool opaque) override {
        drawn.push_back({cell, text, opaque});
    }
    std::vector<Drawn> drawn;
};

} // namespace

TEST(ResultHitTest, CellsRowsAndTheEdges) {
    CResultDoc doc;
    fillCount(doc, 5);
    struct Case {
        int x, y, col, row;
        CRect cell;
    };
    const Case cases[] = {
        {0, 20, 0, 0, {0, 20, 30, 40}},                                        // first cell
        {29, 39, 0, 0, {0, 20, 30, 40}},     {30, 40, 1, 1, {30, 40, 80, 60}}, // next column and row
        {79, 119, 1, 4, {30, 100, 80, 120}},                                   // last row
        {10, 500, 0, 4, {0, 100, 30, 120}}, // below the table: the last row
        {10, 5, 0, 0, {0, 20, 30, 40}},     // in the heading: the first row
        {80, 60, 1, 2, {80, 60, 80, 80}},   // beyond the last column: it, with no width
        {900, 60, 1, 2, {80, 60, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        CRect cell;
        const CPoint hit = doc.HitTest(c.x, c.y, &cell);
        EXPECT_EQ(hit.x, c.col);
        EXPECT_EQ(hit.y, c.row);
        EXPECT_EQ(cell, c.cell);
    }
}

TEST(ResultSelection, DragSelectsTheNormalisedRectangleAndCopiesIt) {
    CResultDoc doc;
    fill(doc, {{"-", "-"}, {"-", "-"}, {"a", "b"}, {"c", "d"}, {"e", "f"}, {"-", "-"}});
    ResultViewLogic view(doc);
    view.SetClientSize(200, 200);

    ASSERT_TRUE(view.ButtonDown(35, 65)); // cell (1, 2)
    EXPECT_TRUE(view.Capturing());
    view.MouseMove(5, 105); // cell (0, 4)
    view.ButtonUp(5, 105);
    EXPECT_FALSE(view.Capturing());
    EXPECT_EQ(doc.GetSelection(), CRect(0, 2, 1, 4));
    EXPECT_EQ(view.m_selRect, CRect(0, 60, 80, 120));
    ASSERT_TRUE(view.CanCopy());
    EXPECT_EQ(view.CopyText(), "a\tb\r\nc\td\r\ne\tf");

    ScriptedUi script;
    ScopedUi installed{script};
    doc.CopySelection();
    EXPECT_EQ(script.clipboardText(), "a\tb\r\nc\td\r\ne\tf");

    // One cell alone: no tab, no line end.
    doc.SetSelection(1, 3, 1, 3);
    EXPECT_EQ(doc.SelectionText(), "d");
}

TEST(ResultSelection, HeadingClickStartsNothingAndBeyondTheLastColumnSelectsIt) {
    CResultDoc doc;
    fillCount(doc, 5);
    ResultViewLogic view(doc);
    view.SetClientSize(200, 200);
    EXPECT_FALSE(view.ButtonDown(10, 20)); // the heading row's last pixel line
    EXPECT_FALSE(view.Capturing());
    EXPECT_FALSE(view.CanCopy());

    ASSERT_TRUE(view.ButtonDown(150, 45));
    view.ButtonUp(150, 45);
    EXPECT_EQ(doc.GetSelection(), CRect(1, 1, 1, 1));
}

TEST(ResultSelection, EmptyTableClickAndCopyTouchNoRow) {
    CResultDoc doc;
    fillCount(doc, 0);
    ResultViewLogic view(doc);
    view.SetClientSize(200, 200);
    EXPECT_FALSE(view.ButtonDown(10, 50));
    EXPECT_FALSE(view.CanCopy());
    EXPECT_EQ(view.CopyText(), "");
    doc.SetSelection(0, 0, 1, 3);
    EXPECT_EQ(doc.SelectionText(), "");
    CResultDoc noColumns;
    EXPECT_EQ(noColumns.HitTest(5, 50, nullptr).x, 0);
    EXPECT_EQ(noColumns.SelectionText(), "");
}

TEST(ResultSelection, HighlightStartsBelowTheHeadingWhenRowsScrollUnderIt) {
    CResultDoc doc;
    fillCount(doc, 40);
    ResultViewLogic view(doc);
    view.SetClientSize(200, 200);
    view.m_vpos = 3;                     // window top at logical y 60
    ASSERT_TRUE(view.ButtonDown(5, 25)); // logical 85: row 3, cell top 80
    view.MouseMove(5, 150);              // logical 210: row 9
    EXPECT_EQ(view.m_selRect, CRect(0, 80, 30, 220));
    ASSERT_TRUE(view.ScrollVertical(SB_LINEDOWN));
    ASSERT_TRUE(view.ScrollVertical(SB_LINEDOWN)); // window top at 100, heading to 120
    view.InvalidateSelection();
    EXPECT_EQ(view.m_selRect, CRect(0, 120, 30, 220));
    EXPECT_EQ(view.SelectionOnScreen(), CRect(0, 20, 30, 120));
}

TEST(ResultSelection, DraggingOutsideAsksForOneScrollStep) {
    CResultDoc doc;
    fillCount(doc, 40);
    ResultViewLogic view(doc);
    view.SetClientSize(200, 200);
    EXPECT_EQ(view.MouseMove(-5, -5).code, -1); // not captured
    ASSERT_TRUE(view.ButtonDown(5, 45));
    struct Case {
        int x, y;
        bool vertical;
        int code;
    };
    const Case cases[] = {{-5, -5, true, SB_LINEUP},
                          {250, 205, true, SB_LINEDOWN},
                          {-1, 50, false, SB_LINEUP},
                          {200, 50, false, SB_LINEDOWN},
                          {10, 50, false, -1}};
    for (const Case& c : cases) {
        const ResultViewLogic::AutoScroll s = view.MouseMove(c.x, c.y);
        EXPECT_EQ(s.code, c.code) << c.x << "," << c.y;
        if (c.code >= 0) {
            EXPECT_EQ(s.vertical, c.vertical) << c.x << "," << c.y;
        }
    }
}

TEST(ResultScroll, PositionsStayWithinTheTable) {
    CResultDoc doc;
    fillCount(doc, 100);
    ResultViewLogic view(doc);
    view.SetClientSize(40, 200); // 9 visible rows, 4 visible characters of 8
    EXPECT_EQ(view.VisibleRows(), 9);
    struct Step {
        bool vertical;
        int code, thumb;
        bool changed;
        int pos;
    };
    const Step steps[] = {
        {true, SB_LINEUP, 0, false, 0},    {true, SB_THUMBTRACK, 1000, true, 91},
        {true, SB_LINEDOWN, 0, false, 91}, {true, SB_PAGEUP, 0, true, 83},
        {true, SB_TOP, 0, true, 0},        {true, SB_PAGEDOWN, 0, true, 8},
        {true, SB_BOTTOM, 0, true, 91},    {true, 4, 0, false, 91},
        {false, SB_PAGEDOWN, 0, true, 4},  {false, SB_LINEDOWN, 0, false, 4},
        {false, SB_LINEUP, 0, true, 3},    {false, SB_THUMBTRACK, -7, true, 0},
        {false, SB_BOTTOM, 0, true, 4},    {false, SB_TOP, 0, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.vertical << " code " << s.code);
        EXPECT_EQ(s.vertical ? view.ScrollVertical(s.code, s.thumb) : view.ScrollHorizontal(s.code, s.thumb),
                  s.changed);
        EXPECT_EQ(s.vertical ? view.m_vpos : view.m_hpos, s.pos);
    }
    EXPECT_EQ(view.Origin(), CPoint(0, 1820));

    // A table shorter than the window does not scroll.
    CResultDoc shortDoc;
    fillCount(shortDoc, 5);
    ResultViewLogic shortView(shortDoc);
    shortView.SetClientSize(400, 200);
    EXPECT_FALSE(shortView.ScrollVertical(SB_THUMBTRACK, 3));
    EXPECT_FALSE(shortView.ScrollVertical(SB_BOTTOM));
    EXPECT_FALSE(shortView.ScrollHorizontal(SB_PAGEDOWN));
    EXPECT_EQ(shortView.m_vpos, 0);
}

TEST(ResultPrint, RowsPerPageAndPages) {
    CResultDoc doc;
    fillCount(doc, 20);
    struct Case {
        int pageHeight, perPage, pages;
    };
    const Case cases[] = {{200, 9, 3}, {410, 19, 2}, {440, 21, 1}, {20, 1, 20}, {5, 1, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(doc.RowsPerPage(c.pageHeight), c.perPage) << c.pageHeight;
        EXPECT_EQ(doc.PageCount(c.pageHeight), c.pages) << c.pageHeight;
    }

    // Page 3 of a 10-line page: the heading at the top, then rows 18 and 19.
    RecordingCanvas canvas;
    ResultPrintPage page{3, CRect(50, 100, 500, 300)};
    doc.Draw(canvas, &page);
    std::vector<std::string> texts;
    for (const Drawn& d : canvas.drawn)
        if (d.cell.left == 50)
            texts.push_back(d.text + "@" + std::to_string(d.cell.top) + (d.opaque ? "!" : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"r18@120", "r19@140", "first@100!"}));
}

// On paper each column is as wide as its widest text and a gap, whatever its screen width;
// a table wider than the page goes on in bands, each after the first led by the first column
// when there is room for it, and the pages of a page of rows follow one another band by band.
TEST(ResultPrint, ColumnsFitTheirTextsAndGoOnInBands) {
    const ResultColumnDesc four[] = {
        {0, 1, "name", 3, 0, 0}, {1, 1, "a long title", 3, 0, 0}, {2, 1, "v", 3, 5, 1}, {3, 1, "w", 3, 5, 1}};
    CResultDoc doc;
    doc.AddColumns(4, four);
    doc.UpdateTextMetrics(10, 20);
    for (int r = 0; r < 3; ++r) {
        CResultRecord row;
        row.m_text1 = "image-000" + std::to_string(r) + ".vt1";
        row.m_text2 = "x";
        row.m_values = {r + 1.0, r + 2.0};
        doc.AddRow(row);
    }
    const auto tenPerLetter = [](const std::string& text) { return int(text.size()) * 10; };
    struct Case {
        int pageWidth;
        std::vector<std::vector<int>> bands;
    };
    const Case cases[] = {
        {400, {{0, 1, 2, 3}}},
        {1000, {{0, 1, 2, 3}}},
        {300, {{0, 1}, {0, 2, 3}}},
        {140, {{0}, {1}, {2, 3}}}, // no room for the names beside the others
    };
    for (const Case& c : cases) {
        const ResultPrintLayout layout = doc.PrintLayout(tenPerLetter, 10, c.pageWidth);
        EXPECT_EQ(layout.widths, (std::vector<int>{150, 130, 60, 60})) << c.pageWidth;
        EXPECT_EQ(layout.bands, c.bands) << c.pageWidth;
    }

    // Two rows a page (a page of 60), two bands: rows 0-1 in bands 1 and 2, then row 2 in both.
    const ResultPrintLayout layout = doc.PrintLayout(tenPerLetter, 10, 300);
    EXPECT_EQ(doc.PageCount(60, &layout), 4);
    EXPECT_EQ(doc.PageCount(60), 2);
    struct Page {
        int page;
        std::vector<std::string> drawn; // text@left,top, the headings marked with "!"
    };
    const Page pages[] = {
        {2,
         {"image-0000.vt1@50,120", "image-0001.vt1@50,140", "name@50,100!", "  1.0@200,120", "  2.0@200,140",
          "v@200,100!", "  2.0@260,120", "  3.0@260,140", "w@260,100!"}},
        {3, {"image-0002.vt1@50,120", "name@50,100!", "x@200,120", "a long title@200,100!"}},
    };
    for (const Page& p : pages) {
        RecordingCanvas canvas;
        ResultPrintPage print{p.page, CRect(50, 100, 350, 160), &layout};
        doc.Draw(canvas, &print);
        std::vector<std::string> drawn;
        for (const Drawn& d : canvas.drawn)
            drawn.push_back(d.text + "@" + std::to_string(d.cell.left) + "," + std::to_string(d.cell.top) +
                            (d.opaque ? "!" : ""));
        EXPECT_EQ(drawn, p.drawn) << "page " << p.page;
    }
}

TEST(ResultDraw, ScreenDrawsOnlyVisibleRowsAndKeepsTheHeadingOnTop) {
    CResultDoc doc;
    fillCount(doc, 100000);
    RecordingCanvas canvas;
    doc.Draw(canvas, nullptr, 1000, 1000, 1200); // window top at row 49's line
    ASSERT_FALSE(canvas.drawn.empty());
    EXPECT_LE(canvas.drawn.size(), 2u * 14u);
    int headings = 0;
    for (const Drawn& d : canvas.drawn) {
        if (d.opaque) {
            ++headings;
            EXPECT_EQ(d.cell.top, 1000);
            continue;
        }
        EXPECT_LT(d.cell.top, 1200);
        EXPECT_GT(d.cell.bottom, 1000);
        const int row = d.cell.top / 20 - 1;
        EXPECT_EQ(d.text, (d.cell.left == 0 ? "r" : "v") + std::to_string(row));
    }
    EXPECT_EQ(headings, 2);
}

TEST(ResultSelection, KeysMoveAndGrowTheSelectionAndKeepItInView) {
    CResultDoc doc;
    fill(doc, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}, {"i", "j"}, {"k", "l"}});
    ResultViewLogic view(doc);
    view.SetClientSize(200, 80); // 3 visible rows
    // Without a selection the first key selects the first visible cell.
    ASSERT_TRUE(view.MoveCurrent(1, 1, true));
    EXPECT_EQ(doc.GetSelection(), CRect(0, 0, 0, 0));
    EXPECT_EQ(view.CopyText(), "a");
    struct Step {
        int dc, dr;
        bool extend, changed;
        CRect selection;
        int vpos;
    };
    const Step steps[] = {
        {1, 0, true, true, {0, 0, 1, 0}, 0},   {0, 1, true, true, {0, 0, 1, 1}, 0},
        {1, 0, true, false, {0, 0, 1, 1}, 0}, // already in the last column
        {0, 3, true, true, {0, 0, 1, 4}, 2},  // the view follows the current row
        {0, 5, false, true, {1, 5, 1, 5}, 3}, // without extend the anchor follows
        {-1, -5, true, true, {0, 0, 1, 5}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dc << "," << s.dr);
        EXPECT_EQ(view.MoveCurrent(s.dc, s.dr, s.extend), s.changed);
        EXPECT_EQ(doc.GetSelection(), s.selection);
        EXPECT_EQ(view.m_vpos, s.vpos);
    }
    EXPECT_EQ(view.CopyText(), "a\tb\r\nc\td\r\ne\tf\r\ng\th\r\ni\tj\r\nk\tl");

    CResultDoc empty;
    fillCount(empty, 0);
    ResultViewLogic none(empty);
    EXPECT_FALSE(none.MoveCurrent(0, 1, true));
}
