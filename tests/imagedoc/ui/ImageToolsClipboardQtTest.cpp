// Copy and paste of a dimension through the desktop clipboard: the record goes
// out under its MIME type and comes back into another list.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/framework/qt/QtUi.h"
#include "support/DimTestSupport.h"
#include "support/ImageToolsTestSupport.h"
#include "support/QtTestEnvironment.h"

TEST_F(ToolsTest, DimensionTravelsThroughTheQtClipboard) {
    QtUi qtUi;
    ScopedUi desktop(qtUi);
    auto circle = makeDim<CDimCircle>({{10, 10}, {30, 10}});
    list().AddCopy(circle.get());
    tools.currentDim = 0;
    tools.OnEditCopy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kDimClipboardFormat));

    doc.current = 2;
    tools.OnEditPaste();
    ASSERT_EQ(doc.lists[2].GetCount(), 1);
    EXPECT_NE(dynamic_cast<CDimCircle*>(doc.lists[2].GetAt(0)), nullptr);
    EXPECT_EQ(doc.lists[2].GetAt(0)->points, circle->points);
}
