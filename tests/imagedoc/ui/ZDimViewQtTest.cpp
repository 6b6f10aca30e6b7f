// The dimension-list window: its report-style table, and the road from an image
// window's Window/Dimension list through measuring to closing the table.

#include <gtest/gtest.h>

#include <memory>

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZDimDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "imagedoc/ui/ZDimView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "support/ImageWindowFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

constexpr const char* kDimDocString = "\nDimension List\n\ncsv files (*.csv)\n.csv\n";

QStringList rowTexts(QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; item != nullptr && c < item->columnCount(); ++c)
        out << item->text(c);
    return out;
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
    ZDimDoc doc;
    ZDimView view{doc};
    CDimList list;
};

TEST_F(DimViewQt, ColumnsOfTheReport) {
    QTreeWidget* table = view.listControl();
    EXPECT_EQ(table->columnCount(), 0) << "no columns before the first update";
    view.OnInitialUpdate();
    ASSERT_EQ(table->columnCount(), kDimTableColumnCount);
    const QFontMetrics metrics(table->font());
    const char* headers[] = {"Line",  "X",     "Y",     "Length", "Area",
                             "Width", "Tort0", "Tort1", "Tort1n", "comments"};
    for (int c = 0; c < kDimTableColumnCount; ++c) {
        EXPECT_EQ(table->headerItem()->text(c).toStdString(), headers[c]);
        EXPECT_EQ(table->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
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
    QTreeWidget* table = view.listControl();
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(table->topLevelItem(0)), (QStringList{"1", "   2.00", "   3.00", "   0.00", "   0.00",
                                                             "   1.00", "   1.00", " 0.0000", "  0", ""}));
    EXPECT_EQ(table->topLevelItem(0)->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // One item's hint rewrites its row only; a new index appends one.
    list.GetAt(first)->label = "loop";
    list.AddNew(CPoint(9, 9), CDimList::countingPoint);
    doc.FillFromViews(kHintDimension | first, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(table->topLevelItem(0)->text(9), "loop");
    doc.FillFromViews(kHintDimension | 1, &origin, 1.0, 1.0, &list, "amber");
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(table->topLevelItem(1)->text(0), "2");

    // Cleared and refilled.
    list.RemoveAll();
    doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &list, "amber");
    EXPECT_EQ(table->topLevelItemCount(), 0);
    EXPECT_EQ(doc.CsvText().find("\"1\""), std::string::npos);
}

// The whole road in the main window.
class DimListRoad : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        theDimListTemplate = new CDocTemplate(IDR_DIMLIST, kDimDocString, RUNTIME_CLASS(ZDimDoc));
        setViewFactory(*theDimListTemplate, *frame,
                       [](CDocument& doc) -> CViewQt* { return new ZDimView(dynamic_cast<ZDimDoc&>(doc)); });
    }
    void TearDown() override {
        // The windows go before their template.
        frame.reset();
        processFor(0);
        delete theDimListTemplate;
        ImageWindowFixture::TearDown();
    }
};

TEST_F(DimListRoad, WindowDimensionListFollowsTheMeasurements) {
    auto* image = dynamic_cast<ZBasicDoc*>(theImageTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(image, nullptr);
    image->m_image = patternImage(40, 30);
    image->SetCurrentListIndex(1);
    image->AddDimension(CPoint(5, 6), CDimList::countingPoint);
    auto* imageView = dynamic_cast<ZBasicView*>(image->views().front());
    ASSERT_NE(imageView, nullptr);
    imageView->resize(41, 31);
    processFor(0);

    // Window/Dimension list opens the table, filled with the current list.
    ASSERT_TRUE(theDimListTemplate->documents().empty());
    ASSERT_TRUE(imageView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    ASSERT_EQ(theDimListTemplate->documents().size(), 1u);
    ASSERT_EQ(theDimDoc, theDimListTemplate->documents().front());
    EXPECT_EQ(theDimDoc->GetTitle(), std::string("Dimensions-") + ZBasicDoc::ListName(1));
    auto* dimView = dynamic_cast<ZDimView*>(theDimDoc->views().front());
    ASSERT_NE(dimView, nullptr);
    QTreeWidget* table = dimView->listControl();
    ASSERT_EQ(table->topLevelItemCount(), 1);
    EXPECT_EQ(table->topLevelItem(0)->text(1), "   5.00");

    // A second time it brings the same table back.
    ZDimDoc* open = theDimDoc;
    ASSERT_TRUE(imageView->OnCmdMsg(ID_WINDOW_DIMENSION_LIST, nullptr));
    EXPECT_EQ(theDimDoc, open);
    EXPECT_EQ(theDimListTemplate->documents().size(), 1u);

    // A counting click in the image adds a row.
    imageView->OnToolCounting();
    const QPoint at(20, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), imageView->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imageView, &press);
    ASSERT_EQ(table->topLevelItemCount(), 2);
    EXPECT_EQ(table->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(table->topLevelItem(1)->text(1), "  20.00");

    // Closing the table's window ends it.
    theDimDoc->OnCloseDocument();
    EXPECT_EQ(theDimDoc, nullptr);
    // The image view goes on without it.
    imageView->OnUpdate(nullptr, kHintOrigin, nullptr);
}

} // namespace
