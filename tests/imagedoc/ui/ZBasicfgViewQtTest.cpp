// The live-video view over the synthetic camera: the camera opened and closed with the
// window, frames drawn as they come, Save Image and timed series, another program's
// freeze-save, Set pixel clock, and the window and zoom kept between starts.

#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

#include "imagedoc/ImageReadouts.h"
#include "imagedoc/LiveViewLogic.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "support/LiveChartDouble.h"
#include "support/LiveDocFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"

namespace {

class LiveView : public LiveDocFixture {
protected:
    void SetUp() override {
        prepareCamera();
        openDocument();
    }
    void TearDown() override {
        // The view goes first: its window closes the camera while the document exists.
        view.reset();
        LiveDocFixture::TearDown();
    }
    void openView() {
        view.reset(ZBasicfgView::create(*doc));
        ASSERT_NE(view, nullptr);
        view->resize(96, 64);
        view->show();
        ASSERT_TRUE(
            waitFor([&] { return view->windowHandle() != nullptr && view->windowHandle()->isExposed(); }));
    }
    void startLive() {
        view->StartLive();
        ASSERT_TRUE(grabber().fgIsGrabbing());
        nextFrame();
    }
    CVantrelApp app;
    std::unique_ptr<ZBasicfgView> view;
};

TEST_F(LiveView, OwnsTheCameraWhileItsWindowExists) {
    openView();
    EXPECT_EQ(theLiveView, static_cast<ILiveView*>(view.get()));
    startLive();
    EXPECT_TRUE(view->IsLive());
    view->OnDestroy();
    EXPECT_EQ(theLiveView, nullptr);
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(grabber().fgGetImage(), nullptr) << "the camera is closed";
    EXPECT_TRUE(log.contains("fgterm ok"));
}

TEST_F(LiveView, WithoutACameraNoWindowOpens) {
    grabber().fgterm();
    library.present = false;
    view.reset(ZBasicfgView::create(*doc));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(theLiveView, nullptr);
    EXPECT_TRUE(log.contains("nofg\n"));
    EXPECT_TRUE(script.shown("Could not initialise video input device."));
    EXPECT_TRUE(doc->creationRefusalShown) << "the template adds no second box";
}

TEST_F(LiveView, DrawsEachNewFrame) {
    openView();
    startLive();
    view->mapping().SetZoom(1, 1);
    const QImage shot = view->grab().toImage();
    CZZimage* live = grabber().fgGetImage();
    ASSERT_NE(live, nullptr);
    // The window shows the camera's frame, not the grey around it.
    int matching = 0;
    ImageDisplayBits bits;
    ASSERT_TRUE(live->preparedraw(&bits));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const RGBQUAD& q = bits.colours[live->row(y)[x]];
            matching += shot.pixel(x, y) == qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    EXPECT_GT(matching, 96 * 64 * 9 / 10);
    const int32_t drawn = view->framesDrawn();
    nextFrame();
    view->RedrawNow();
    EXPECT_EQ(view->framesDrawn(), drawn + 1);
}

// The status timer rereads the live picture into a grey-level profile this view fills,
// and leaves one that another view fills alone.
TEST_F(LiveView, TheStatusTimerRefreshesTheProfileItFills) {
    openView();
    startLive();
    const int32_t index = doc->AddDimension(CPoint(10, 5), CDimList::line);
    const CPoint end(20, 5);
    doc->AddDimensionPoint(index, &end);
    view->tools().currentDim = index;
    LiveChartDouble chart;
    theGreyLevelDoc = &chart;
    view->SetupLinescan();
    ASSERT_EQ(chart.sourceView(), static_cast<CView*>(view.get()));
    ASSERT_NE(chart.data, nullptr);
    ASSERT_EQ(chart.data->count, 10u);

    nextFrame();
    chart.data->fill(1.0);
    view->OnTimer(TIMER_LIVE_STATUS);
    const CZZimage* live = doc->GetImage();
    ASSERT_NE(live, nullptr);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(chart.data->getValue(i), live->row(5)[10 + i]) << i;

    chart.source_ = nullptr;
    chart.data->fill(1.0);
    view->OnTimer(TIMER_LIVE_STATUS);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(chart.data->getValue(i), 1.0) << i;
    theGreyLevelDoc = nullptr;
}

TEST_F(LiveView, SaveImageStartsATimedSeriesThatEndsAtItsCount) {
    doc->m_timedCount = 3;
    doc->m_timedInterval = 2;
    openView();
    startLive();
    const std::string stem = "nail" + stamp(clock);
    EXPECT_EQ(view->OnFreezeSaveMessage(nullptr, 0), 1);
    EXPECT_TRUE(savedWithImage(stem + "_000"));
    ASSERT_TRUE(view->timedSeries().running());
    // Stopping live leaves the series going; its later images come from the frozen frame.
    view->OnStop();
    EXPECT_FALSE(grabber().fgIsGrabbing());
    clock += 2;
    view->OnTimer(ID_TIMED_SAVE);
    EXPECT_TRUE(savedWithImage(stem + "_001"));
    EXPECT_TRUE(view->timedSeries().running());
    clock += 2;
    view->OnTimer(ID_TIMED_SAVE);
    EXPECT_TRUE(savedWithImage(stem + "_002"));
    EXPECT_FALSE(view->timedSeries().running());
    view->OnTimer(ID_TIMED_SAVE);
    EXPECT_FALSE(savedWithImage(stem + "_003"));
    EXPECT_EQ(script.beeps, 3);
}

TEST_F(LiveView, SaveImageWithoutATimerSavesOneImageAndASecondPressStopsASeries) {
    openView();
    startLive();
    EXPECT_EQ(view->OnFreezeSaveMessage(nullptr, 0), 1);
    EXPECT_FALSE(view->timedSeries().running());
    EXPECT_TRUE(savedWithImage("nail" + stamp(clock) + "_000"));

    doc->m_timedCount = 5;
    clock += 10;
    view->OnFreezeSaveMessage(nullptr, 0);
    EXPECT_TRUE(view->timedSeries().running());
    clock += 1;
    view->OnFreezeSaveMessage(nullptr, 0);
    EXPECT_FALSE(view->timedSeries().running()) << "the second F4 stops the series";
}

TEST_F(LiveView, FreezeSaveTakesABareNameInTheRecordingFolderOnly) {
    openView();
    startLive();
    const std::string name = "from-peer";
    EXPECT_EQ(view->OnFreezeSaveMessage(&name, 0), 1);
    EXPECT_TRUE(savedWithImage("from-peer"));
    EXPECT_FALSE(view->timedSeries().running());

    const std::string refused[] = {"../outside", "/tmp/elsewhere", "sub/name", "", std::string(261, 'a')};
    for (const std::string& bad : refused) {
        script.messages.clear();
        EXPECT_EQ(view->OnFreezeSaveMessage(&bad, 0), 0) << bad;
    }
    EXPECT_FALSE(IsRegularFile(dir.file("outside.vt1")));
    EXPECT_FALSE(IsRegularFile("/tmp/elsewhere.vt1"));
    EXPECT_TRUE(log.contains("not a bare file name"));
}

TEST_F(LiveView, SetPixelClockRestartsOnlyALiveCamera) {
    openView();
    // Frozen: the clock changes and live display does not start.
    script.answerDialog<CInputDlg>([](CInputDlg& dlg) {
        EXPECT_NE(dlg.m_prompt.find("Set Pixel Clock (MHz)\n\nUse a lower value"), std::string::npos);
        EXPECT_NE(dlg.m_prompt.find("min clk = "), std::string::npos);
        dlg.m_value = "30";
    });
    view->OnSetPixelClock();
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(grabber().fgGetPixelClock(), 30);
    EXPECT_EQ(theProfile.GetInt("fgdoc", "dograbchk", -1), 1);

    startLive();
    script.answerDialog<CInputDlg>([](CInputDlg& dlg) { dlg.m_value = "25"; });
    view->OnSetPixelClock();
    EXPECT_TRUE(grabber().fgIsGrabbing());
    EXPECT_EQ(grabber().fgGetPixelClock(), 25);
}

TEST_F(LiveView, StopKeepsTheZoomAndStartTakesItBack) {
    openView();
    startLive();
    view->OnLiveZoomIn();
    const int32_t num = view->mapping().zoomNum(), den = view->mapping().zoomDen();
    EXPECT_EQ(theProfile.GetInt("fgdoc", "zoomx", 0), num);
    EXPECT_EQ(theProfile.GetInt("fgdoc", "zoomy", 0), den);
    view->OnStop();
    EXPECT_EQ(theProfile.GetInt("fgdoc", "wright", 0), view->width());
    EXPECT_EQ(theProfile.GetInt("fgdoc", "wbottom", 0), view->height());

    view->mapping().SetZoom(1, 1);
    startLive();
    EXPECT_EQ(view->mapping().zoomNum(), num);
    EXPECT_EQ(view->mapping().zoomDen(), den);

    // A pair that is no zoom step would end in a zero zoom: 1/1 instead.
    view->OnStop();
    theProfile.WriteInt("fgdoc", "zoomx", 2);
    theProfile.WriteInt("fgdoc", "zoomy", 3);
    startLive();
    EXPECT_EQ(view->mapping().zoomNum(), 1);
    EXPECT_EQ(view->mapping().zoomDen(), 1);
}

// On a monitor of its own the live picture is drawn pixel for pixel: a small window, a zoom
// command or a pan changes nothing, and the pointer reads the pixel it is over.
TEST_F(LiveView, OnASecondMonitorThePictureKeepsItsPixels) {
    theProfile.WriteInt("ueyeP", "DualMonitor", 1);
    openView();
    ASSERT_EQ(grabber().fgGetDualMonitor(), 1);
    view->resize(40, 30); // a window that fits the 96 x 64 frame only at 3/8 or less
    processFor(0);
    startLive();
    view->OnLiveZoomIn();
    view->ScrollImage(-7, -5);
    EXPECT_EQ(view->mapping().zoomNum(), 1);
    EXPECT_EQ(view->mapping().zoomDen(), 1);
    CPoint p(33, 21);
    view->ClientToImage(&p);
    EXPECT_EQ(p, CPoint(33, 21));

    // A single monitor fits the picture to the window.
    view.reset();
    theProfile.WriteInt("ueyeP", "DualMonitor", 0);
    openView();
    view->resize(40, 30);
    processFor(0);
    EXPECT_LT(view->mapping().zoom(), 0.5);
}

} // namespace
