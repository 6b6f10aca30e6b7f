// A stored line scan opened through File > Open in the real program's windows: it opens as
// a chart window over the ".zzl" template, and its commands reach the document through
// the main window's routing, greyed where they have nothing to work on.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ui/ChartViews.h"
#include "charts/ui/ZchartView.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/profile/ProfileIni.h"
#include "shell/ResultDoc.h"
#include "shell/ResultOpeners.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "signal/SignalClasses.h"
#include "support/LineScanWindowFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

class LineScanWindow : public LineScanWindowFixture {
protected:
    // A scan with two segments, saved as a document saves it.
    std::string writeScan() {
        ZlineScanBaseDoc doc;
        doc.m_bAutoDelete = false;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.EnsureSegmentTable());
        doc.segments.Append({0, 0, 2, 4});
        doc.segments.Append({3, 6, 5, 0});
        const std::string path = dir.file("stored.zzl");
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
};

} // namespace

TEST_F(LineScanWindow, AStoredScanOpensInAChartWindowAndTakesItsCommands) {
    auto* doc = dynamic_cast<ZlineScanBaseDoc*>(app->OpenDocumentFile(writeScan()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ASSERT_EQ(doc->views().size(), 1u);
    EXPECT_NE(dynamic_cast<ZchartView*>(doc->views().front()), nullptr);
    EXPECT_EQ(doc->segmentCount(), 2);

    EXPECT_FALSE(frame->SendCommand(ID_SETTINGS_USE_INTERLACE)); // greyed in a stored scan
    ASSERT_TRUE(frame->SendCommand(ID_LINESCAN_SLOPE_VELOCITIES));
    ASSERT_NE(theSlopeVelocityResults, nullptr);
    EXPECT_EQ(theSlopeVelocityResults->RowCount(), 3);

    ASSERT_TRUE(frame->SendCommand(ID_EDIT_DELETE_ALL_SLOPES));
    EXPECT_EQ(doc->segmentCount(), 0);
    EXPECT_FALSE(frame->SendCommand(ID_LINESCAN_SLOPE_VELOCITIES)); // nothing to report now

    const bool before = doc->showcbvcorrel;
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_CBV_CORRELATION));
    EXPECT_NE(doc->showcbvcorrel, before);
}
