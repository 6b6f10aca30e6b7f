// The live line scan in the real program's windows: Window > Linescan on an image window
// opens the one live scan in its chart window and gives it to that image view, the Measuring
// line command lays the current item over the image, and the view's new images become scan
// rows while the scan runs, and only then.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ui/ChartViews.h"
#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ImageViews.h"
#include "imagedoc/ui/ZBasicView.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LineScanViews.h"
#include "linescan/ui/LiveLineScanView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "signal/C2DTrace.h"
#include "signal/LineScanCorrelation.h"
#include "signal/SignalClasses.h"
#include "support/DimTestSupport.h"
#include "support/LineScanWindowFixture.h"
#include "support/QtEventLoop.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

class LiveLineScanWindow : public LineScanWindowFixture {};

} // namespace

TEST_F(LiveLineScanWindow, AnImageViewOpensTheLiveScanAndFeedsItWhileItRuns) {
    auto* image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(image, nullptr);
    image->m_image = patternImage(80, 60);
    image->CurrentList().AddCopy(makeDim<CDimLine>({CPoint(10, 20), CPoint(50, 20)}, 3).get());
    auto* view = dynamic_cast<ZBasicView*>(image->views().front());
    ASSERT_NE(view, nullptr);
    view->tools().currentDim = 0;
    processFor(0);

    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_LINESCAN));
    processFor(0);
    auto* scan = dynamic_cast<ZlineScanDoc*>(app->context().liveLineScan);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(scan->views().size(), 1u);
    EXPECT_NE(dynamic_cast<LiveLineScanView*>(scan->views().front()), nullptr);
    EXPECT_EQ(scan->ownerView, view);
    EXPECT_EQ(scan->GetTitle(), "Linescan");
    ASSERT_NE(scan->traces.scanTrace, nullptr);
    const uint32_t points = scan->traces.scanTrace->data->width;
    EXPECT_GE(points, 40u);
    EXPECT_EQ(scan->lineWidth, 3);

    // A second item made the measuring line through the view's context command.
    image->CurrentList().AddCopy(makeDim<CDimLine>({CPoint(10, 40), CPoint(30, 40)}, 1).get());
    view->tools().currentDim = 1;
    view->ActivateFrame();
    processFor(0);
    ASSERT_TRUE(frame->SendCommand(ID_MEASURING_LINE));
    EXPECT_EQ(view->tools().measuringLine, 1);
    EXPECT_EQ(scan->lineWidth, 1);
    EXPECT_LT(scan->traces.scanTrace->data->width, points);

    // Not running: a new image is no row.
    const uint32_t head = scan->traces.scan2D->head;
    view->SampleLineScan(2, 0, 0);
    EXPECT_EQ(scan->traces.scan2D->head, head);
    scan->StartScan();
    EXPECT_TRUE(scan->running);
    view->SampleLineScan(2, 0, 0);
    EXPECT_EQ(scan->traces.scan2D->head, head + 1);
    // Row 40 of the pattern: x + 400, kept to a byte.
    EXPECT_EQ(static_cast<const uint16_t*>(scan->traces.scan2D->data->getAddress(head))[0],
              (10 + 400) & 0xFF);
    scan->StopScan();
    EXPECT_FALSE(scan->running);
    view->SampleLineScan(2, 0, 0);
    EXPECT_EQ(scan->traces.scan2D->head, head + 1);

    // The next run starts from an empty scan: the row the last one left is no row of it.
    EXPECT_NE(scan->traces.scan2D->rowValues->getValue(head), 0.0);
    scan->StartScan();
    EXPECT_EQ(scan->traces.scan2D->rowValues->getValue(head), 0.0);
    EXPECT_EQ(static_cast<const uint16_t*>(scan->traces.scan2D->data->getAddress(head))[0], 0);
    if (scan->traces.cbv != nullptr)
        EXPECT_EQ(scan->traces.cbv->data->getValue(head), linescan::kRejectedVelocity);
    scan->StopScan();
}
