// The dimension-list window: its report-style table, and the road from an image
// window's Window/Dimension list through measuring to closing the table.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZDimDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "imagedoc/ui/ZDimView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/AppContext.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

constexpr const char* kDimDocString = "\nDimension List\n\ncsv files (*.csv)\n.csv\n";

QString cell(const QTreeView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

QStringList rowTexts(const QTreeView* table, int row) {
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << cell(table, row, c);
    return out;
}

int alignmentOf(const QVariant& value) {
    return value.toInt() & Qt::AlignHorizontal_Mask;
}

int rowCount(const QTreeView* table) {
    return table->model()->rowCount();
}

// The row is within the list's viewport.
bool rowInView(const QTreeView* table, int row) {
    const QRect place = table->visualRect(table->model()->index(row, 0));
    return place.isValid() && table->viewport()->rect().contains(place);
}

// How often a table's model told its views of a reset, inserted rows and changed cells.
struct ModelSpies {
    explicit ModelSpies(const QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++inserts; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [this] { ++changes; });
    }
    void clear() { resets = inserts = changes = 0; }
    int resets = 0, inserts = 0, changes = 0;
};

// n counting points along a diagonal.
void fillPoints(CDimList& list, int n) {
    for (int i = 0; i < n; ++i)
        list.AddNew(CPoint(i, i), CDimList::countingPoint);
}

// A table window on a document of its own, attached for the test's length.
struct DimViewQt : ::testing::Test {
    DimViewQt() {
        doc.m_bAutoDelete = false;
        doc.AddView(&view);
    }
    ~DimViewQt() override { doc.RemoveView(&view); }

    ScriptedUi script;
    ScopedUi installed{script};
    InContext<ZDimDoc> doc;
    ZDimView view{doc};
    CDimList list;
};

TEST_F(DimViewQt, ColumnsOfTheReport) {
    QTreeView* table = view.listControl();
    EXPECT_EQ(table->model()->columnCount(), 0) << "no columns before the first update";
    view.OnInitialUpdate();
    ASSERT_EQ(table->model()->columnCount(), kDimTableColumnCount);
    ASSERT_EQ(table->header()->count(), kDimTableColumnCount);
    const QFontMetrics metrics(table->font());
    const char* headers[] = {"Line",  "X",     "Y",     "Length", "Area",
                             "Width", "Tort0", "Tort1", "Tort1n", "comments"};
    for (int c = 0; c < kDimTableColumnCount; ++c) {
        EXPECT_EQ(table->model()->headerData(c, Qt::Horizontal).toString().toStdString(), headers[c]);
        EXPECT_EQ(alignmentOf(table->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)),
                  Qt::AlignRight);
        EXPECT_EQ(table->columnWidth(c),
                  metrics.horizontalAdvance(QString::fromUtf8(kDimTableColumns[size_t(c)].sample)) + 15)
            << headers[c];
    }
    EXPECT_FALSE(table->rootIsDecorated());
    EXPECT_EQ(table->objectName(), "8023");

    // The table covers the client area at every size.
    view.show();
    view.resize(300, 120);
    EXPECT_EQ(table->geometry(), QRect(0, 0, 300, 120));
    view.resize(410, 90);
    EXPECT_EQ(table->geometry(), QRect(0, 0, 410, 90));
}

TEST_F(DimViewQt, RowsFollowTheTable) {
    view.OnInitialUpdate();
    // Hidden, the window is shown when a first item arrives in the empty table.
    EXPECT_TRUE(view.isHidden());
    const int32_t first = list.AddNew(CPoint(3, 4), CDimList::countingPoint);
    const CPoint origin(1, 1);
    doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &list, "amber");
    EXPECT_FALSE(view.isHidden());
    QTreeView* table = view.listControl();
    ASSERT_EQ(rowCount(table), 1);
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"1", "   2.00", "   3.00", "   0.00", "   0.00", "   1.00",
                                               "   1.00", " 0.0000", "  0", ""}));
    EXPECT_EQ(alignmentOf(table->model()->index(0, 1).data(Qt::TextAlignmentRole)), Qt::AlignRight);

    // One item's hint rewrites its row only; a new index appends one.
    list.GetAt(first)->label = "loop";
    list.AddNew(CPoint(9, 9), CDimList::countingPoint);
    doc.FillFromViews(kHintDimension | first, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(rowCount(table), 1);
    EXPECT_EQ(cell(table, 0, 9), "loop");
    doc.FillFromViews(kHintDimension | 1, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(rowCount(table), 2);
    EXPECT_EQ(cell(table, 1, 0), "2");

    // Cleared and refilled.
    list.RemoveAll();
    doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &list, "amber");
    EXPECT_EQ(rowCount(table), 0);
    EXPECT_EQ(doc.CsvText().find("\"1\""), std::string::npos);
    // Told of no list at all, the table empties too.
    list.AddNew(CPoint(9, 9), CDimList::countingPoint);
    doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(rowCount(table), 1);
    view.dimTable().Update(kHintOrigin, &origin, 1.0, 1.0, TortuositySettings{}, nullptr);
    EXPECT_EQ(rowCount(table), 0);
}

// However many rows a refill makes, the list hears of it once and scrolls once, to the
// last row (after the fill the window opened with, which shows row 1 first); a row measured
// while the window is open is one insert and a scroll to it.
TEST_F(DimViewQt, ARefillIsOneResetWhateverItsLength) {
    view.OnInitialUpdate();
    view.resize(400, 200);
    view.show();
    QTreeView* table = view.listControl();
    ModelSpies spies(table->model());
    const CPoint origin(0, 0);
    {
        CDimList opened;
        fillPoints(opened, 50);
        doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &opened, "amber");
        ASSERT_EQ(rowCount(table), 50);
        EXPECT_TRUE(rowInView(table, 0));
        EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    }
    for (const int n : {10, 3000}) {
        SCOPED_TRACE(n);
        CDimList shown;
        fillPoints(shown, n);
        spies.clear();
        doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &shown, "amber");
        EXPECT_EQ(spies.resets, 1);
        EXPECT_EQ(spies.inserts, 0);
        EXPECT_EQ(spies.changes, 0);
        ASSERT_EQ(rowCount(table), n);
        EXPECT_EQ(cell(table, n - 1, 0), QString::number(n));
        EXPECT_TRUE(rowInView(table, n - 1));
        EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());

        // The same list again, as at every focus: nothing to tell.
        spies.clear();
        doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &shown, "amber");
        EXPECT_EQ(spies.resets + spies.inserts + spies.changes, 0);

        // A measurement added: one insert and that row's cells, shown.
        table->scrollToTop();
        shown.AddNew(CPoint(5, 7), CDimList::countingPoint);
        spies.clear();
        doc.FillFromViews(kHintDimension | n, &origin, 1.0, 1.0, &shown, "amber");
        EXPECT_EQ(spies.resets, 0);
        EXPECT_EQ(spies.inserts, 1);
        EXPECT_EQ(spies.changes, 1);
        ASSERT_EQ(rowCount(table), n + 1);
        EXPECT_EQ(cell(table, n, 1), "   5.00");
        EXPECT_TRUE(rowInView(table, n));

        // A row rewritten far up the list is scrolled back into view.
        shown.GetAt(0)->label = "first";
        doc.FillFromViews(kHintDimension | 0, &origin, 1.0, 1.0, &shown, "amber");
        EXPECT_EQ(cell(table, 0, 9), "first");
        EXPECT_TRUE(rowInView(table, 0));
    }
    view.hide();
}

// The whole road in the main window.
class DimListRoad : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        app->context().dimListTemplate = new CDocTemplate(IDR_DIMLIST, kDimDocString, RUNTIME_CLASS(ZDimDoc));
        app->context().dimListTemplate->setContext(&app->context());
        setViewFactory(*app->context().dimListTemplate, *frame,
                       [](CDocument& doc) -> CViewQt* { return new ZDimView(dynamic_cast<ZDimDoc&>(doc)); });
    }
    void TearDown() override {
        // The windows go before their template.
        frame.reset();
        processFor(0);
        delete app->context().dimListTemplate;
        ImageWindowFixture::TearDown();
    }
};

TEST_F(DimListRoad, WindowDimensionListFollowsTheMeasurements) {
    auto* image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(image, nullptr);
    image->m_image = patternImage(40, 30);
    image->SetCurrentListIndex(1);
    image->AddDimension(CPoint(5, 6), CDimList::countingPoint);
    auto* imageView = dynamic_cast<ZBasicView*>(image->views().front());
    ASSERT_NE(imageView, nullptr);
    imageView->resize(41, 31);
    processFor(0);

    // Window/Dimension list opens the table, filled with the current list.
    ASSERT_TRUE(app->context().dimListTemplate->documents().empty());
    ASSERT_TRUE(imageView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    ASSERT_EQ(app->context().dimListTemplate->documents().size(), 1u);
    ASSERT_NE(app->context().dimDoc, nullptr);
    ASSERT_EQ(&app->context().dimDoc->listDocument(), app->context().dimListTemplate->documents().front());
    EXPECT_EQ(app->context().dimDoc->listDocument().GetTitle(),
              std::string("Dimensions-") + ZBasicDoc::ListName(1));
    auto* dimView = dynamic_cast<ZDimView*>(app->context().dimDoc->listDocument().views().front());
    ASSERT_NE(dimView, nullptr);
    QTreeView* table = dimView->listControl();
    ASSERT_EQ(rowCount(table), 1);
    EXPECT_EQ(cell(table, 0, 1), "   5.00");

    // A second time it brings the same table back.
    IDimensionList* open = app->context().dimDoc;
    ASSERT_TRUE(imageView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    EXPECT_EQ(app->context().dimDoc, open);
    EXPECT_EQ(app->context().dimListTemplate->documents().size(), 1u);

    // A counting click in the image adds a row.
    ASSERT_TRUE(imageView->OnCmdMsg(ID_TOOL_COUNTING, nullptr));
    const QPoint at(20, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), imageView->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imageView, &press);
    ASSERT_EQ(rowCount(table), 2);
    EXPECT_EQ(cell(table, 1, 0), "2");
    EXPECT_EQ(cell(table, 1, 1), "  20.00");

    // Closing the table's window ends it.
    app->context().dimDoc->listDocument().OnCloseDocument();
    EXPECT_EQ(app->context().dimDoc, nullptr);
    // The image view goes on without it.
    imageView->OnUpdate(nullptr, kHintOrigin, nullptr);
}

// On a small screen the window cannot show a long list whole: it opens at row 1, the last
// rows below it, not scrolled to its end.
TEST_F(DimListRoad, ALongListOpensAtItsFirstRow) {
    frame->resize(520, 380);
    processFor(0);
    auto* image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(image, nullptr);
    image->m_image = patternImage(40, 30);
    for (int32_t i = 0; i < 60; ++i)
        image->AddDimension(CPoint(i % 40, i % 30), CDimList::countingPoint);
    auto* imageView = dynamic_cast<ZBasicView*>(image->views().front());
    ASSERT_NE(imageView, nullptr);
    processFor(0);

    ASSERT_TRUE(imageView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    processFor(0);
    ASSERT_NE(app->context().dimDoc, nullptr);
    QTreeView* table =
        dynamic_cast<ZDimView*>(app->context().dimDoc->listDocument().views().front())->listControl();
    ASSERT_EQ(rowCount(table), 60);
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->verticalScrollBar()->maximum(), 0) << "the window has room for the whole list";
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(rowInView(table, 0));

    // A row measured after that is scrolled to, as before.
    const CPoint origin(0, 0);
    CDimList& list = image->CurrentList();
    list.AddNew(CPoint(3, 3), CDimList::countingPoint);
    dynamic_cast<ZDimDoc&>(app->context().dimDoc->listDocument())
        .FillFromViews(kHintDimension | 60, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(rowCount(table), 61);
    EXPECT_TRUE(rowInView(table, 60));
    app->context().dimDoc->listDocument().OnCloseDocument();
}

// The list follows the image that has the focus, and is rebuilt only when what it
// would show has changed.
TEST_F(DimListRoad, FocusRebuildsOnlyWhatChanged) {
    auto openImage = [this](int32_t x) {
        auto* image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
        image->m_image = patternImage(40, 30);
        image->AddDimension(CPoint(x, 6), CDimList::countingPoint);
        return image;
    };
    ZBasicDoc* first = openImage(5);
    ZBasicDoc* second = openImage(9);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* firstView = dynamic_cast<ZBasicView*>(first->views().front());
    auto* secondView = dynamic_cast<ZBasicView*>(second->views().front());
    ASSERT_TRUE(firstView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    processFor(0);
    QTreeView* table =
        dynamic_cast<ZDimView*>(app->context().dimDoc->listDocument().views().front())->listControl();
    ModelSpies spies(table->model());
    auto focus = [](ZBasicView* view) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(view, &in);
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        int resets;
        QString firstX; // column X of row 1 afterwards
    };
    const std::vector<Step> steps = {
        {"the focus back, nothing changed", [&] { focus(firstView); }, 0, "   5.00"},
        {"and again", [&] { focus(firstView); }, 0, "   5.00"},
        {"another image", [&] { focus(secondView); }, 1, "   9.00"},
        {"the first image again", [&] { focus(firstView); }, 1, "   5.00"},
        {"its dimension moved behind the window's back",
         [&] {
             first->CurrentList().MoveWithSelection(0, CPoint(7, 6));
             focus(firstView);
         },
         1, "   7.00"},
        {"a click that only selects",
         [&] {
             first->CurrentList().HitTest(CPoint(7, 6), -1);
             focus(firstView);
         },
         0, "   7.00"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        spies.clear();
        step.act();
        EXPECT_EQ(spies.resets, step.resets);
        EXPECT_EQ(spies.inserts, 0);
        ASSERT_EQ(rowCount(table), 1);
        EXPECT_EQ(cell(table, 0, 1), step.firstX);
    }
    app->context().dimDoc->listDocument().OnCloseDocument();
}

} // namespace
