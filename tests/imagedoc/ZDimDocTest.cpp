// The dimension-list document: the table its views keep, how the image views' hints
// refill it, and the CSV file it saves into the examination.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "imagedoc/DimList.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZDimDoc.h"
#include "platform/base/Csv.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

const char* const kDimDocString = "\nDimension List\n\ncsv files (*.csv)\n.csv\n";

// What the table told its window, in order.
struct RecordingObserver : DimTableObserver {
    std::vector<std::string> calls;
    void showTable() override { calls.push_back("show"); }
    void rowsAboutToBeRefilled() override { calls.push_back("refill"); }
    void rowsRefilled() override { calls.push_back("refilled"); }
    void rowsCleared() override { calls.push_back("clear"); }
    void rowAppended(int32_t row) override { calls.push_back("append " + std::to_string(row)); }
    void rowChanged(int32_t row) override { calls.push_back("change " + std::to_string(row)); }
};

// A view of the document with a table and no window.
class TableView : public CView, public IDimListView {
public:
    TableView() { table.CreateColumns(); }
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    DimTable& dimTable() override { return table; }
    RecordingObserver seen;
    DimTable table{&seen};
};

// Any other view of the document: not a table.
class PlainView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

// A line (10, 20)-(40, 60) labelled with quotes and a comma, and a circle of radius 5
// at (105, 100).
void addTwoItems(CDimList& list) {
    const int32_t line = list.AddNew(CPoint(10, 20), CDimList::line);
    list.GetAt(line)->AddPoint(CPoint(40, 60));
    list.GetAt(line)->label = "a \"b\", c";
    const int32_t circle = list.AddNew(CPoint(100, 100), CDimList::circle);
    list.GetAt(circle)->AddPoint(CPoint(110, 100));
}

const CPoint kOrigin(4, 5);

// Both items at 2 units per pixel from the origin (4, 5), then the id rows.
const std::string kGoldenCsv =
    "\"Line\",\"X\",\"Y\",\"Length\",\"Area\",\"Width\",\"Tort0\",\"Tort1\",\"Tort1n\",\"comments\",\r\n"
    "\"1\",\"  12.00\",\"  30.00\",\" 100.00\",\"   0.00\",\"   2.00\",\"   1.00\",\" 0.0000\",\"  0\","
    "\"a \"\"b\"\", c\",\r\n"
    "\"2\",\" 192.00\",\" 190.00\",\"  20.00\",\" 314.16\",\"   2.00\",\"   0.00\",\" 0.0000\",\"  "
    "0\",\"\",\r\n"
    "\"Subject ID\",\"AB\"\"1\"\r\n"
    "\"Exam ID\",\"12\"\r\n";

class DimDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.m_bAutoDelete = false;
        doc.SetContext(&context);
        doc.AddView(&view);
    }
    void TearDown() override { doc.RemoveView(&view); }

    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    AppContext context; // outlives the document, which looks into it as it goes
    InContext<ZDimDoc> doc;
    TableView view;
    CDimList list;
};

TEST_F(DimDocTest, CsvOfTwoItemsAndTheIdRows) {
    addTwoItems(list);
    doc.m_subjectId = "AB\"1";
    doc.m_examId = 12;
    doc.FillFromViews(kHintOrigin, &kOrigin, 2.0, 2.0, &list, "amber");
    EXPECT_EQ(doc.GetTitle(), "Dimensions-amber");
    EXPECT_EQ(doc.CsvText(), kGoldenCsv);
    // The file is exactly that text.
    EXPECT_EQ(storeBytes([&](CArchive& ar) { doc.Serialize(ar); }),
              std::vector<uint8_t>(kGoldenCsv.begin(), kGoldenCsv.end()));
}

TEST_F(DimDocTest, WhatTheFileHoldsWithoutRows) {
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    const std::string ids = "\"Subject ID\",\"\"\r\n\"Exam ID\",\"-1\"\r\n";
    // An empty table: the header row and the id rows.
    EXPECT_EQ(doc.CsvText(),
              "\"Line\",\"X\",\"Y\",\"Length\",\"Area\",\"Width\",\"Tort0\",\"Tort1\",\"Tort1n\","
              "\"comments\",\r\n" +
                  ids);
    // A view that has not made its columns yet, or no view: the id rows alone.
    TableView early;
    early.table = DimTable();
    InContext<ZDimDoc> other;
    other.m_bAutoDelete = false;
    other.AddView(&early);
    EXPECT_EQ(other.CsvText(), ids);
    other.RemoveView(&early);
    EXPECT_EQ(other.CsvText(), ids);
    // Reading a file changes nothing and is never offered.
    EXPECT_FALSE(doc.OnOpenDocument("/tmp/list.csv"));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("cannot be opened"), std::string::npos);
}

TEST_F(DimDocTest, OneRowHintRewritesOrAppendsOneRow) {
    addTwoItems(list);
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    ASSERT_EQ(view.table.RowCount(), 2);
    view.seen.calls.clear();

    // Item 0 moves: its row alone is rewritten, its number kept.
    list.GetAt(0)->MoveTo(CPoint(14, 25));
    doc.FillFromViews(kHintDimension | 0, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_EQ(view.seen.calls, std::vector<std::string>{"change 0"});
    EXPECT_EQ(view.table.Rows()[0][0], "1");
    EXPECT_EQ(view.table.Rows()[0][1], "  10.00");
    EXPECT_EQ(view.table.Rows()[0][2], "  20.00");
    EXPECT_EQ(view.table.Rows()[1][1], "  96.00") << "the other row is as it was";

    // A third item with hint 0x4000 + 2 on two rows: a row numbered "3" is appended.
    view.seen.calls.clear();
    const int32_t added = list.AddNew(CPoint(7, 9), CDimList::countingPoint);
    ASSERT_EQ(added, 2);
    doc.FillFromViews(kHintDimension | added, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_EQ(view.seen.calls, (std::vector<std::string>{"append 2", "change 2"}));
    ASSERT_EQ(view.table.RowCount(), 3);
    EXPECT_EQ(view.table.Rows()[2][0], "3");
    EXPECT_EQ(view.table.Rows()[2][1], "   3.00");

    // Any other hint changes nothing, and a hint naming no item of the list is stale.
    view.seen.calls.clear();
    doc.FillFromViews(0x1234, &kOrigin, 1.0, 1.0, &list, "");
    doc.FillFromViews(kHintDimension | 7, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_TRUE(view.seen.calls.empty());
    EXPECT_EQ(view.table.RowCount(), 3);
}

TEST_F(DimDocTest, RefillAfterTheListWasCleared) {
    addTwoItems(list);
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    ASSERT_EQ(view.table.RowCount(), 2);

    list.RemoveAll();
    view.seen.calls.clear();
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_EQ(view.table.RowCount(), 0);
    // A refill is one pair of notes, however many rows it makes.
    EXPECT_EQ(view.seen.calls, (std::vector<std::string>{"refill", "refilled"}));

    // The first item of a new list shows the window before its row arrives.
    view.seen.calls.clear();
    list.AddNew(CPoint(1, 2), CDimList::countingPoint);
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_EQ(view.seen.calls, (std::vector<std::string>{"show", "refill", "refilled"}));
    ASSERT_EQ(view.table.RowCount(), 1);
    EXPECT_EQ(view.table.Rows()[0][0], "1");

    // No list leaves the document alone; a table told of none empties.
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, nullptr, "x");
    EXPECT_EQ(doc.GetTitle(), "Dimensions-");
    EXPECT_EQ(view.table.RowCount(), 1);
    view.table.Update(kHintOrigin, &kOrigin, 1.0, 1.0, TortuositySettings{}, nullptr);
    EXPECT_EQ(view.table.RowCount(), 0);
}

TEST_F(DimDocTest, TortuosityColumnsOfABentLine) {
    // A zigzag long enough for the tortuosity thresholds (10 and 20 units, 5 degrees).
    const int32_t i = list.AddNew(CPoint(0, 0), CDimList::line);
    for (const CPoint p : {CPoint(30, 30), CPoint(60, 0), CPoint(90, 30), CPoint(120, 0)})
        list.GetAt(i)->AddPoint(p);
    doc.FillFromViews(kHintOrigin, nullptr, 1.0, 1.0, &list, "");
    // Four steps of 30 sqrt2 = 42.43, each turning 90 degrees. The first arc runs over two
    // steps to (60, 0): 60 sqrt2 / 60 - 1 = 0.4142; the second is one step over its own
    // chord: 0. Two bends; (2 - 1) x 0.4142 over the path of 120 sqrt2 = 169.71 gives
    // 0.00244. Length to chord: 120 sqrt2 / 120 = 1.414.
    EXPECT_EQ(view.table.Rows()[0][6], "   1.41");
    EXPECT_EQ(view.table.Rows()[0][7], " 0.0024");
    EXPECT_EQ(view.table.Rows()[0][8], "  2");
    // Without an origin positions are measured from (0, 0).
    EXPECT_EQ(view.table.Rows()[0][1], "   0.00");
    // A table follows the settings it is given: arcs of 84.85 and 42.43 are no bends when a
    // bend needs 100.
    DimTable own;
    own.Update(kHintOrigin, nullptr, 1.0, 1.0, TortuositySettings{.mincurvelength = 100.0}, &list);
    EXPECT_EQ(own.Rows()[0][7], " 0.0000");
    EXPECT_EQ(own.Rows()[0][8], "  0");
}

// The rows a table of its own makes of list under the user's tortuosity settings, as the
// document passes them.
std::vector<DimTable::Row> freshRows(const CDimList& list, const CPoint& origin, double sx, double sy,
                                     const TortuositySettings& tortuosity) {
    DimTable fresh;
    fresh.Update(kHintOrigin, &origin, sx, sy, tortuosity, &list);
    return fresh.Rows();
}

// What a table was filled from, and a list with the same items.
struct Shown {
    Shown() {
        for (CDimList* l : {&list, &twin}) {
            addTwoItems(*l);
            // A zigzag long enough to bend under the default tortuosity settings.
            const int32_t i = l->AddNew(CPoint(0, 0), CDimList::line);
            for (const CPoint p : {CPoint(30, 30), CPoint(60, 0), CPoint(90, 30), CPoint(120, 0)})
                l->GetAt(i)->AddPoint(p);
        }
    }
    CDimList list, twin;
    const CDimList* filled = &list;
    CPoint origin = kOrigin;
    double sx = 2.0, sy = 2.0;
};

TEST_F(DimDocTest, ARebuildIsLeftOutOnlyWhenItWouldMakeTheSameRows) {
    struct Case {
        const char* what;
        std::function<void(Shown&)> change;
        bool rebuilds;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Shown&) {}, false},
        {"hit tests and the selection",
         [](Shown& s) {
             s.list.HitTest(CPoint(10, 20), -1);
             s.list.ToggleSelectionAt(CPoint(100, 100));
             s.list.ClearSelection();
         },
         false},
        {"reading, measuring, drawing and storing",
         [](Shown& s) {
             const CDimList& read = s.list;
             EXPECT_GT(read.GetAt(0)->GetLength(1.0, 1.0), 0.0);
             int32_t bends = 0;
             read.SumTortuosity(TortuositySettings{}, 1.0, 1.0, &bends);
             RecordingCanvas canvas;
             read.DrawAll(canvas, 1);
             storeBytes([&](CArchive& ar) { s.list.Serialize(ar); });
         },
         false},
        {"an item added", [](Shown& s) { s.list.AddNew(CPoint(7, 7), CDimList::countingPoint); }, true},
        {"an item removed", [](Shown& s) { s.list.RemoveAt(0); }, true},
        {"a label", [](Shown& s) { s.list.SetLabel(1, "loop"); }, true},
        {"an item edited in place", [](Shown& s) { s.list.GetAt(1)->width = 4; }, true},
        {"moved", [](Shown& s) { s.list.MoveWithSelection(0, CPoint(1, 1)); }, true},
        {"turned", [](Shown& s) { s.list.RotateSelection(2, 0.5); }, true},
        {"offset", [](Shown& s) { s.list.OffsetAll(CSize(3, 4)); }, true},
        {"scaled", [](Shown& s) { s.list.ScaleAll(1, 2); }, true},
        {"clipped", [](Shown& s) { s.list.ClipAll(CRect(0, 0, 50, 50), false); }, true},
        {"loaded",
         [](Shown& s) {
             const std::vector<uint8_t> bytes = storeBytes([&](CArchive& ar) { s.twin.Serialize(ar); });
             s.list.RemoveAt(2);
             loadBytes(bytes, [&](CArchive& ar) { s.list.Serialize(ar); });
         },
         true},
        {"cleared", [](Shown& s) { s.list.RemoveAll(); }, true},
        {"another list with the same items", [](Shown& s) { s.filled = &s.twin; }, true},
        {"the origin", [](Shown& s) { s.origin.x += 1; }, true},
        {"units across", [](Shown& s) { s.sx = 3.0; }, true},
        {"units down", [](Shown& s) { s.sy = 3.0; }, true},
        {"the tortuosity settings", [this](Shown&) { context.tortuosity.minangle = 60.0; }, true},
        {"a row rewritten alone",
         [this](Shown& s) { doc.FillFromViews(kHintDimension | 0, &s.origin, 5.0, 5.0, s.filled, ""); },
         true},
        {"the rows deleted",
         [this](Shown&) { view.table.Update(kHintOrigin, nullptr, 1.0, 1.0, TortuositySettings{}, nullptr); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.tortuosity = TortuositySettings{};
        Shown s;
        doc.FillFromViews(kHintOrigin, &s.origin, s.sx, s.sy, s.filled, "");
        ASSERT_EQ(view.table.RowCount(), 3);
        c.change(s);
        view.seen.calls.clear();
        doc.FillFromViews(kHintOrigin, &s.origin, s.sx, s.sy, s.filled, "");
        const std::vector<std::string> rebuilt = {"refill", "refilled"};
        EXPECT_EQ(view.seen.calls, c.rebuilds ? rebuilt : std::vector<std::string>());
        // Left out or not, the rows are those of the list as it stands.
        EXPECT_EQ(view.table.Rows(), freshRows(*s.filled, s.origin, s.sx, s.sy, context.tortuosity));
    }
}

TEST_F(DimDocTest, UnitsAreComparedBitForBit) {
    CDimList list;
    addTwoItems(list);
    doc.FillFromViews(kHintOrigin, &kOrigin, 0.0, 1.0, &list, "");
    view.seen.calls.clear();
    // Equal as numbers, but a negative zero prints its sign.
    doc.FillFromViews(kHintOrigin, &kOrigin, -0.0, 1.0, &list, "");
    EXPECT_EQ(view.seen.calls, (std::vector<std::string>{"refill", "refilled"}));
    EXPECT_EQ(view.table.Rows()[0][1], "  -0.00");
}

TEST_F(DimDocTest, OnlyTheFirstDocumentIsTheOneFilled) {
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(context.dimDoc, &doc);
    {
        InContext<ZDimDoc> second;
        second.m_bAutoDelete = false;
        second.SetContext(&context);
        ASSERT_TRUE(second.OnNewDocument());
        EXPECT_EQ(context.dimDoc, &doc);
    }
    EXPECT_EQ(context.dimDoc, &doc);
    // Views that are not tables are passed over.
    PlainView plain;
    doc.AddView(&plain);
    addTwoItems(list);
    doc.FillFromViews(kHintOrigin, &kOrigin, 1.0, 1.0, &list, "");
    EXPECT_EQ(view.table.RowCount(), 2);
    doc.RemoveView(&plain);
}

// The document held as the context's dimension list; null for none.
CDocument* heldList(AppContext& context) {
    return context.dimDoc != nullptr ? &context.dimDoc->listDocument() : nullptr;
}

// Opened through a template that hands it the context only after making it.
TEST(DimDocLifetime, TheContextsPointerFollowsTheFirstDocumentOpened) {
    AppContext context;
    CDocTemplate tmpl{10009, kDimDocString, RUNTIME_CLASS(ZDimDoc)};
    tmpl.setContext(&context);
    CDocument* first = tmpl.OpenDocumentFile(std::string());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(heldList(context), first);
    CDocument* second = tmpl.OpenDocumentFile(std::string());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(heldList(context), first);
    // The second going leaves the first held; the first going leaves none.
    second->OnCloseDocument();
    EXPECT_EQ(heldList(context), first);
    first->OnCloseDocument();
    EXPECT_EQ(context.dimDoc, nullptr);
    // Then the next one opened is the one.
    CDocument* next = tmpl.OpenDocumentFile(std::string());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(heldList(context), next);
    next->OnCloseDocument();
    EXPECT_EQ(context.dimDoc, nullptr);
}

TEST(CsvCell, QuotesAreDoubled) {
    EXPECT_EQ(csvCell(""), "\"\"");
    EXPECT_EQ(csvCell("plain"), "\"plain\"");
    EXPECT_EQ(csvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvCell("\""), "\"\"\"\"");
}

// An image document refreshes the open table from its origin, calibration and current list.
class DimDocFromImage : public ZBasicDocFixture {
protected:
    // The image and the table share this context; the table opened is its dimension list.
    void share(ZBasicDoc& image, ZDimDoc& dims) {
        image.SetContext(&context);
        dims.SetContext(&context);
        ASSERT_TRUE(dims.OnNewDocument());
    }

    AppContext context;
};

TEST_F(DimDocFromImage, ImageDocumentFillsTheTable) {
    InContext<ZBasicDoc> image;
    image.SetContext(&context);
    image.m_origin = CPoint(2, 3);
    image.SetCurrentListIndex(1);
    const int32_t i = image.AddDimension(CPoint(12, 23), CDimList::line);
    ASSERT_GE(i, 0);
    const CPoint end(22, 23);
    image.AddDimensionPoint(i, &end);
    RefreshDimListDoc(image, 0); // no table open: nothing to fill

    InContext<ZDimDoc> dims;
    dims.m_bAutoDelete = false;
    share(image, dims);
    TableView view;
    dims.AddView(&view);

    // Not calibrated: pixels; hint 0 rebuilds every row.
    image.magx = 0.5;
    image.magy = 0.25;
    image.calibrated = 0;
    RefreshDimListDoc(image, 0);
    EXPECT_EQ(dims.GetTitle(), std::string("Dimensions-") + ZBasicDoc::ListName(1));
    ASSERT_EQ(view.table.RowCount(), 1);
    EXPECT_EQ(view.table.Rows()[0][1], "  10.00");
    EXPECT_EQ(view.table.Rows()[0][3], "  10.00");

    // Calibrated: units per pixel in x and y.
    image.calibrated = 1;
    RefreshDimListDoc(image, kHintDimension | 0);
    ASSERT_EQ(view.table.RowCount(), 1);
    EXPECT_EQ(view.table.Rows()[0][1], "   5.00");
    EXPECT_EQ(view.table.Rows()[0][2], "   5.00");
    EXPECT_EQ(view.table.Rows()[0][3], "   5.00");
    dims.RemoveView(&view);
}

// Every road by which an image's current list changes makes the next refresh rebuild
// the rows; a refresh with nothing changed (the focus coming back) rebuilds nothing.
TEST_F(DimDocFromImage, EveryChangeOfTheImageRebuildsAndNothingElseDoes) {
    struct Road {
        const char* what;
        std::function<void(ZBasicDoc&)> prepare; // before the table is filled
        std::function<void(ZBasicDoc&)> take;
    };
    const auto none = [](ZBasicDoc&) {};
    std::vector<uint8_t> stored;
    const std::vector<Road> roads = {
        {"a dimension added", none,
         [](ZBasicDoc& d) { d.AddDimension(CPoint(7, 8), CDimList::countingPoint); }},
        {"a point added", none,
         [](ZBasicDoc& d) {
             const CPoint p(30, 9);
             d.AddDimensionPoint(0, &p);
         }},
        {"a dimension deleted", none, [](ZBasicDoc& d) { d.RemoveDimension(0); }},
        {"the selection deleted", none,
         [](ZBasicDoc& d) {
             d.CurrentList().ToggleSelectionAt(CPoint(12, 23));
             d.RemoveSelectedDimensions();
         }},
        {"moved", none, [](ZBasicDoc& d) { d.CurrentList().MoveWithSelection(0, CPoint(20, 20)); }},
        {"pasted", none,
         [](ZBasicDoc& d) {
             CDimLine copy(CPoint(3, 3));
             copy.AddPoint(CPoint(9, 3));
             d.AddDimensionCopy(&copy);
         }},
        {"binned", none, [](ZBasicDoc& d) { d.OnCmdMsg(ID_EDIT_BIN, nullptr); }},
        {"undone", [](ZBasicDoc& d) { d.OnCmdMsg(ID_EDIT_BIN, nullptr); },
         [](ZBasicDoc& d) { d.OnCmdMsg(ID_EDIT_UNDO, nullptr); }},
        {"loaded",
         [&stored](ZBasicDoc& d) {
             stored = storeDoc(d);
             d.CurrentList().AddNew(CPoint(40, 40), CDimList::countingPoint);
         },
         [&stored](ZBasicDoc& d) { loadDoc(d, stored); }},
        {"cleared", none, [](ZBasicDoc& d) { d.OnClearDimensions(); }},
        {"trimmed to the ROI", none,
         [](ZBasicDoc& d) {
             d.m_roi = CRect(0, 0, 20, 30);
             d.OnTrimToRoi();
         }},
        {"points imported", none, [](ZBasicDoc& d) { d.ImportDimensions("2 5 5 6 6"); }},
        {"the overlays offset", none, [](ZBasicDoc& d) { d.OffsetOverlays(3, 4); }},
        {"a width set in place", none, [](ZBasicDoc& d) { d.CurrentList().GetAt(0)->width = 4; }},
        {"another list made current", none, [](ZBasicDoc& d) { d.SetCurrentListIndex(2); }},
        {"the origin moved", none, [](ZBasicDoc& d) { d.m_origin = CPoint(5, 5); }},
        {"calibrated", none, [](ZBasicDoc& d) { d.calibrated = 1; }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        InContext<ZBasicDoc> image;
        image.m_bAutoDelete = false;
        image.m_image = patternImage(64, 48);
        image.m_origin = CPoint(2, 3);
        image.magx = 0.5;
        image.magy = 0.25;
        image.SetCurrentListIndex(1);
        const int32_t line = image.AddDimension(CPoint(12, 23), CDimList::line);
        const CPoint end(22, 23);
        image.AddDimensionPoint(line, &end);
        image.AddDimension(CPoint(40, 30), CDimList::circle);
        const CPoint rim(46, 30);
        image.AddDimensionPoint(1, &rim);
        road.prepare(image);

        InContext<ZDimDoc> dims;
        dims.m_bAutoDelete = false;
        share(image, dims);
        TableView view;
        dims.AddView(&view);
        RefreshDimListDoc(image, 0);
        view.seen.calls.clear();
        RefreshDimListDoc(image, 0);
        EXPECT_TRUE(view.seen.calls.empty()) << "nothing changed: nothing rebuilt";

        road.take(image);
        RefreshDimListDoc(image, 0);
        EXPECT_EQ(view.seen.calls, (std::vector<std::string>{"refill", "refilled"}));
        double sx = 1.0, sy = 1.0;
        image.GetCalibration(&sx, &sy);
        EXPECT_EQ(view.table.Rows(),
                  freshRows(image.CurrentList(), image.m_origin, sx, sy, userSettingsOf(dims).tortuosity));
        dims.RemoveView(&view);
    }
}

// Saved into the current examination: the proposed name, the bytes and the results row.
class DimDocDatabase : public ZBasicDocFixture {
protected:
    void SetUp() override {
        tmpl.setContext(&app.context());
        openExamination(app, dir, script);
    }
    void TearDown() override { CloseVantrelDatabase(app); }

    CVantrelApp app;
    CDocTemplate tmpl{10009, kDimDocString, RUNTIME_CLASS(ZDimDoc)};
};

TEST_F(DimDocDatabase, FileSaveWritesTheCsvIntoTheExamination) {
    auto* doc = dynamic_cast<ZDimDoc*>(tmpl.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(app.context().dimDoc, doc);
    TableView view;
    doc->AddView(&view);
    CDimList list;
    addTwoItems(list);
    doc->FillFromViews(kHintOrigin, &kOrigin, 2.0, 2.0, &list, "amber");

    const std::string path = dir.path() + "/data/AB_1-left/Dimensions-amber.csv";
    script.saveFileAnswers.push_back(path);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected = kGoldenCsv;
    expected.replace(expected.find("\"AB\"\"1\""), 7, "\"AB_1\"");
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(filedNames(app), std::vector<std::string>{"Dimensions-amber.csv"});

    doc->OnCloseDocument();
    EXPECT_EQ(app.context().dimDoc, nullptr);
}

} // namespace
