// The live-video view over the synthetic camera: the camera opened and closed with the
// window, frames drawn as they come, Save Image and timed series, another program's
// freeze-save, Set pixel clock, and the window and zoom kept between starts.

#include <QImage>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "imagecore/Movie.h"
#include "imagedoc/FocusMeasureDlg.h"
#include "imagedoc/FrameSkipDlg.h"
#include "imagedoc/GrabSizeDlg.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/SelectCameraDlg.h"

#include "imagedoc/ImageReadouts.h"
#include "imagedoc/LiveViewLogic.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "imagedoc/ui/ZBasicfgView.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/LiveChartDouble.h"
#include "support/LiveDocFixture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/Tav1InputDouble.h"

namespace {

int timesIn(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The command through the live window's route (view, then document); its check mark.
bool runLive(CView& view, unsigned id) {
    return view.OnCmdMsg(id, nullptr);
}
int liveCheck(CView& view, unsigned id) {
    CCmdUI state(id);
    view.OnCmdMsg(id, &state);
    return state.m_nCheck;
}

void liveMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// Pixels of a colour in the rectangle of a picture.
int pixelsOf(const QImage& shot, QRgb colour, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The recording document, ending the movie's recording when the live view stops it.
struct RecordingDocDouble : IRecordingDoc {
    CZZMovie* movie = nullptr;
    int stops = 0;
    void StartRecording() override {}
    void StopRecording() override {
        ++stops;
        if (movie != nullptr) movie->stopCapture();
    }
    void OnImageSequenceSettings() override {}
};

class LiveView : public LiveDocFixture {
protected:
    void SetUp() override {
        prepareCamera();
        openDocument();
    }
    void TearDown() override {
        // The view goes first: its window closes the camera while the document exists, which
        // the fixture closes itself.
        closeView();
        LiveDocFixture::TearDown();
    }
    void closeView() {
        if (view != nullptr && static_cast<CView*>(view.get())->GetDocument() == doc) {
            doc->m_bAutoDelete = false;
            doc->RemoveView(view.get());
            doc->m_bAutoDelete = true;
        }
        view.reset();
    }
    void openView() {
        view.reset(ZBasicfgView::create(*doc));
        ASSERT_NE(view, nullptr);
        // The document's view, so that commands travel the live window's route.
        doc->AddView(view.get());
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
    EXPECT_EQ(context.liveView, static_cast<ILiveView*>(view.get()));
    startLive();
    EXPECT_TRUE(view->IsLive());
    view->OnDestroy();
    EXPECT_EQ(context.liveView, nullptr);
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(grabber().fgGetImage(), nullptr) << "the camera is closed";
    EXPECT_TRUE(log.contains("fgterm ok"));
}

// The camera fills the live picture: a still image's Bin and Import and an image window's
// printing are not on the live window's route, so they show greyed there; Print Setup, the
// program's, is greyed by the view.
TEST_F(LiveView, HasNoStillImageCommandsAndPrintsNothing) {
    openView();
    InContext<ZBasicDoc> still;
    ZBasicView stillView(still);
    auto handles = [](CCmdTarget& route, unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return route.OnCmdMsg(id, &probe);
    };
    for (unsigned id : {unsigned(ID_EDIT_BIN), unsigned(ID_FILE_IMPORT), unsigned(ID_FILE_PRINT),
                        unsigned(ID_FILE_PRINT_PREVIEW)}) {
        EXPECT_FALSE(handles(*view, id)) << id;
        EXPECT_TRUE(handles(stillView, id) || handles(still, id)) << id << " is an image window's";
    }
    CCmdUI setup(ID_FILE_PRINT_SETUP);
    ASSERT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_SETUP, &setup));
    EXPECT_FALSE(setup.m_bEnabled);
}

TEST_F(LiveView, WithoutACameraNoWindowOpens) {
    grabber().fgterm();
    library.present = false;
    view.reset(ZBasicfgView::create(*doc));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(context.liveView, nullptr);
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
    ASSERT_TRUE(live->preparedraw(&bits, DisplayContrast{}));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const RGBQUAD& q = bits.colours[live->row(y)[x]];
            matching += shot.pixel(x, y) == qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    EXPECT_GT(matching, 96 * 64 * 9 / 10);
    // The next frame is drawn within the driver's poll that takes it: nothing asks the view.
    const int32_t drawn = view->framesDrawn();
    nextFrame();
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
    context.greyLevelChart = &chart;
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
    context.greyLevelChart = nullptr;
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

TEST_F(LiveView, FreezeSaveTakesANameInTheRecordingFolderOnly) {
    openView();
    startLive();
    const std::string name = "from-peer";
    EXPECT_EQ(view->OnFreezeSaveMessage(&name, 0), 1);
    EXPECT_TRUE(savedWithImage("from-peer"));
    EXPECT_FALSE(view->timedSeries().running());
    // The whole path, as the sending tool makes it.
    const std::string whole = recorded("whole-path.vt1");
    EXPECT_EQ(view->OnFreezeSaveMessage(&whole, 0), 1);
    EXPECT_TRUE(savedWithImage("whole-path"));

    const std::string refused[] = {"../outside", "/tmp/elsewhere", "sub/name", "", std::string(261, 'a')};
    for (const std::string& bad : refused) {
        script.messages.clear();
        EXPECT_EQ(view->OnFreezeSaveMessage(&bad, 0), 0) << bad;
    }
    EXPECT_FALSE(IsRegularFile(dir.file("outside.vt1")));
    EXPECT_FALSE(IsRegularFile("/tmp/elsewhere.vt1"));
    EXPECT_TRUE(log.contains("not in the recording folder"));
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
    closeView();
    theProfile.WriteInt("ueyeP", "DualMonitor", 0);
    openView();
    view->resize(40, 30);
    processFor(0);
    EXPECT_LT(view->mapping().zoom(), 0.5);
}

// The live document's camera settings commands, sent as the menu sends them, reach the driver.
TEST_F(LiveView, SettingsCommandsReachTheCamera) {
    openView();
    startLive();
    const int starts = timesIn(log.text(), "fginit ok");

    // Show all errors: a flag of the driver, kept in its settings, checked in the menu.
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_SHOW_ALL_ERRORS), 0);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_SHOW_ALL_ERRORS));
    EXPECT_EQ(grabber().fgGetShowErrors(), 1);
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_SHOW_ALL_ERRORS), 1);

    // Video Input: the channel names and number asked; the camera has the one channel.
    script.answerDialog<CInputDlg>([](CInputDlg& dlg) {
        EXPECT_EQ(dlg.m_prompt, "not supported");
        EXPECT_EQ(dlg.m_value, "1");
        dlg.m_value = "3";
    });
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_VIDEO_INPUT));
    EXPECT_EQ(grabber().fgGetInputChannel(), 1);

    // Select camera: the type is shown and not changed; the document takes the live frame.
    script.answerDialog<CSelectCameraDlg>([](CSelectCameraDlg& dlg) {
        EXPECT_EQ(dlg.m_type, 2);
        dlg.m_type = 11;
    });
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_SELECT_CAMERA));
    EXPECT_EQ(grabber().fgGetCameraType(), 2);
    CZZimage* still = doc->ZBasicDoc::GetImage();
    CZZimage* live = grabber().fgGetImage();
    ASSERT_NE(still, nullptr);
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(still->width(), 96);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            differing += still->row(y)[x] != live->row(y)[x];
    EXPECT_EQ(differing, 0) << "the new image holds the live frame";

    // Frame skip: kept by the document and handed to the driver at the next start.
    script.answerDialog<CFrameSkipDlg>([](CFrameSkipDlg& dlg) {
        EXPECT_EQ(dlg.m_skip, 0);
        dlg.m_skip = 3;
    });
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_FRAME_SKIP));
    EXPECT_EQ(grabber().fgGetSkip(), 0);
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO)); // stop
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO)); // start
    EXPECT_EQ(grabber().fgGetSkip(), 3);

    // Half resolution: the camera starts again and binning stays off; the document keeps
    // its size and calibration.
    doc->magx = 0.5;
    doc->magy = 0.25;
    doc->calibrated = 1;
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_HALF_RESOLUTION), 0);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_HALF_RESOLUTION));
    EXPECT_EQ(timesIn(log.text(), "fginit ok"), starts + 1);
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_HALF_RESOLUTION), 0);
    EXPECT_EQ(doc->ZBasicDoc::GetImage()->width(), 96);
    EXPECT_EQ(doc->magx, 0.5);
    EXPECT_EQ(doc->magy, 0.25);
    // The flag went into the settings as the camera closed.
    EXPECT_EQ(theProfile.GetInt("ueyeP", "ShowErrors", -1), 1);
}

// Grab Image Size stores the size (the camera still gives its whole frame), starts the camera
// again, and the live window's size and magnification readouts are shown anew, OK or Cancel.
TEST_F(LiveView, GrabSizeStoresTheSizeAndShowsTheReadoutsAgain) {
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, context.modeless));
    openView();
    startLive();
    box.SetOwner(view.get());
    doc->magx = 0.5;
    doc->magy = 0.25;
    doc->calibrated = 1;
    const int starts = timesIn(log.text(), "fginit ok");

    script.answerDialog<CGrabSizeDlg>([](CGrabSizeDlg& dlg) {
        // The stored size, 200 x 100 pixels by default; in calibrated units at 0.5 x 0.25.
        EXPECT_EQ(dlg.m_units, int(CGrabSizeDlg::pixels));
        EXPECT_DOUBLE_EQ(dlg.m_width, 200.0);
        EXPECT_DOUBLE_EQ(dlg.m_height, 100.0);
        dlg.SetUnits(CGrabSizeDlg::calibrated);
        EXPECT_DOUBLE_EQ(dlg.m_width, 100.0);
        EXPECT_DOUBLE_EQ(dlg.m_height, 25.0);
        dlg.m_width = 20.0;
        dlg.m_height = 5.0;
    });
    box.ClearLines();
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_GRAB_SIZE));
    int w = 0, h = 0, fixed = -1, full = -1;
    grabber().fgGetUserGrabSize(&w, &h, &fixed, &full);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(theProfile.GetInt("ueyeP", "usergrabwidth", 0), 40);
    EXPECT_EQ(timesIn(log.text(), "fginit ok"), starts + 1) << "the camera started again";
    EXPECT_EQ(box.GetLine(2), "size= 48.0x 16.0");
    EXPECT_EQ(box.GetLine(6), "mag=0.500, 0.250");

    doc->magx = 2.0;
    script.cancelDialog<CGrabSizeDlg>();
    box.ClearLines();
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_GRAB_SIZE));
    EXPECT_EQ(box.GetLine(2), "size=192.0x 16.0");
    EXPECT_EQ(box.GetLine(6), "mag=2.000, 0.250");
    EXPECT_EQ(timesIn(log.text(), "fginit ok"), starts + 1) << "Cancel leaves the camera";
}

// Start and freeze are told to the instrument when it is there, and only then.
TEST_F(LiveView, StartAndFreezeAreToldToTheInstrument) {
    Tav1InputDouble instrument;
    context.tav1 = &instrument;
    openView();
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO));
    EXPECT_TRUE(grabber().fgIsGrabbing());
    ASSERT_TRUE(runLive(*view, ID_LIVE_STOP));
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(instrument.commands, (std::vector<int>{255, 1}));

    instrument.open = false;
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO));
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO));
    EXPECT_EQ(instrument.commands.size(), 2u) << "no instrument open: nothing sent";
    context.tav1 = nullptr;
}

// The live line scan as the live window drives it: it counts its starts.
class ScanStartsDouble : public ILiveLineScan {
public:
    CView* owner = nullptr;
    int starts = 0, setups = 0, shown = 0;
    std::string unsaved; // the title of rows not saved yet
    CView* lineScanOwner() const override { return owner; }
    void setLineScanOwner(CView* view) override { owner = view; }
    int lineScanMethod() const override { return 0; }
    bool lineScanInterlaced() const override { return false; }
    Cubyte2Vect* SetupLineScan(CView*, int, int, double, double, const std::string&,
                               const std::string&) override {
        ++setups;
        unsaved.clear();
        return nullptr;
    }
    void SetupTwoLineScan(CView*, int, int, double, double, const std::string&, const std::string&) override {
    }
    Cubyte2Vect* SkipFields(int) override { return nullptr; }
    Cubyte2Vect* AddSampledLines(int) override { return nullptr; }
    Cubyte2Vect* sampleBuffer() override { return nullptr; }
    Cubyte2Vect* secondSampleBuffer() override { return nullptr; }
    void StartScan() override { ++starts; }
    void StopScan() override {}
    void ShowScanWindow() override { ++shown; }
    void markUnmodified() override {}
    void setScanRows(int) override {}
    std::string unsavedScan() const override { return unsaved; }
};

// Window > Linescan in the live window over a scan made from a recording and not saved: it asks
// before the rows go; No keeps them and brings their window forward, Yes scans the live line.
// Without a line to scan it says what to draw.
TEST_F(LiveView, WindowLinescanAsksBeforeAnUnsavedScanGoes) {
    ScanStartsDouble scan;
    CDocTemplate scans{10016, "\nScan\n\n\n\n\n", RUNTIME_CLASS(CDocument)};
    context.liveLineScan = &scan;
    context.linescanTemplate = &scans;
    openView();
    struct Recording : CView {
        void OnUpdate(CView*, intptr_t, CObject*) override {}
    } recording;
    scan.owner = &recording;
    scan.unsaved = "clip line1";

    ASSERT_TRUE(view->OnCmdMsg(ID_WINDOW_LINESCAN, nullptr));
    EXPECT_TRUE(log.contains(doc->GetTitle() + " has no line to scan"));
    EXPECT_TRUE(script.messages.empty()) << "no line: nothing asked";
    doc->CurrentList().AddCopy(makeDim<CDimLine>(std::vector<CPoint>{{10, 10}, {60, 30}}).get());
    scan.owner = &recording;
    scan.unsaved = "clip line1";
    const int setups = scan.setups;
    script.answers.push_back(IDNO);
    ASSERT_TRUE(view->OnCmdMsg(ID_WINDOW_LINESCAN, nullptr));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("The line scan clip line1 has not been saved."), std::string::npos)
        << script.messages[0].text;
    EXPECT_EQ(scan.owner, &recording) << "kept";
    EXPECT_EQ(scan.setups, setups);
    EXPECT_EQ(scan.unsaved, "clip line1");
    const int shown = scan.shown;
    EXPECT_GE(shown, 1);

    script.answers.push_back(IDYES);
    ASSERT_TRUE(view->OnCmdMsg(ID_WINDOW_LINESCAN, nullptr));
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(scan.owner, static_cast<CView*>(view.get()));
    EXPECT_GT(scan.setups, setups);
    EXPECT_GT(scan.shown, shown) << "brought forward";
    // The live scan again: its own rows are no question.
    scan.unsaved = "live line1";
    ASSERT_TRUE(view->OnCmdMsg(ID_WINDOW_LINESCAN, nullptr));
    EXPECT_EQ(script.messages.size(), 2u);
    context.liveLineScan = nullptr;
    context.linescanTemplate = nullptr;
}

// A camera that opened but will not stream: the window runs nothing as if live (no start told
// to the instrument, the line scan it feeds not restarted), and Live tries again, which runs as
// usual once the camera streams.
TEST_F(LiveView, ACameraThatWillNotStreamStartsNothingInItsWindow) {
    Tav1InputDouble instrument;
    context.tav1 = &instrument;
    ScanStartsDouble scan;
    context.liveLineScan = &scan;
    openView();
    scan.owner = view.get();
    library.startRefusal = camera::kError;
    script.messages.clear();
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO));
    EXPECT_FALSE(view->IsLive());
    EXPECT_EQ(scan.starts, 0);
    EXPECT_TRUE(instrument.commands.empty());
    EXPECT_EQ(script.messages.size(), 1u) << script.lastMessage();

    library.startRefusal = camera::kOk;
    ASSERT_TRUE(runLive(*view, ID_LIVE_VIDEO));
    EXPECT_TRUE(view->IsLive());
    EXPECT_EQ(scan.starts, 1);
    EXPECT_EQ(instrument.commands, std::vector<int>{255});
    ASSERT_TRUE(runLive(*view, ID_LIVE_STOP));
    context.liveLineScan = nullptr;
    context.tav1 = nullptr;
}

// Flickerless display, the information line (key O) and the recording mark.
TEST_F(LiveView, FlickerlessInformationAndRecordingOverlays) {
    openView();
    startLive();
    view->mapping().SetZoom(1, 1);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_FLICKERLESS));
    EXPECT_TRUE(grabber().fgGetFlickerless());
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_FLICKERLESS), 1);
    theProfile.WriteInt("fgdoc", "wright", 0);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_FLICKERLESS));
    EXPECT_FALSE(grabber().fgGetFlickerless());
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_FLICKERLESS), 0);
    EXPECT_EQ(theProfile.GetInt("fgdoc", "wright", 0), view->width()) << "flickerless off keeps the size";

    const QRgb green = qRgb(0x00, 0x88, 0x00), red = qRgb(0xFF, 0x00, 0x00);
    // The information line lies 50 pixels above the frame's bottom, the mark at the top left.
    const QRect information(0, 14, 96, 20), mark(0, 0, 96, 14);
    QImage shot = view->grab().toImage();
    const int greenBefore = pixelsOf(shot, green, information), redBefore = pixelsOf(shot, red, mark);
    ASSERT_TRUE(runLive(*view, ID_SHOW_INFORMATION));
    EXPECT_TRUE(view->showInformation());
    shot = view->grab().toImage();
    EXPECT_GT(pixelsOf(shot, green, information), greenBefore + 10);
    EXPECT_EQ(pixelsOf(shot, red, mark), redBefore) << "no mark before a recording";

    CZZMovie movie;
    ASSERT_TRUE(movie.Record(10, "", 0, 0, 0, 32, 16, context.movieCamera(), true));
    ASSERT_TRUE(grabber().fgIsRecording());
    nextFrame();
    shot = view->grab().toImage();
    EXPECT_GT(pixelsOf(shot, red, mark), redBefore + 10) << "RECORDING";
    movie.stopCapture();
    ASSERT_TRUE(runLive(*view, ID_SHOW_INFORMATION));
    shot = view->grab().toImage();
    EXPECT_EQ(pixelsOf(shot, green, information), greenBefore);
    EXPECT_EQ(pixelsOf(shot, red, mark), redBefore);
}

// Settings/Auto Brightness control shows and hides the auto-brightness dialog, checked
// while shown.
TEST_F(LiveView, AutoBrightnessCommandShowsAndHidesItsDialog) {
    openView();
    ASSERT_NE(view->dialogs().autoBrightness(), nullptr);
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_AUTO_BRIGHTNESS), 0);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_AUTO_BRIGHTNESS));
    EXPECT_TRUE(view->dialogs().autoBrightness()->isVisible());
    EXPECT_EQ(view->dialogs().autoBrightness()->pos(), QPoint(570, 100));
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_AUTO_BRIGHTNESS), 1);
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_AUTO_BRIGHTNESS));
    EXPECT_FALSE(view->dialogs().autoBrightness()->isVisible());
    EXPECT_EQ(liveCheck(*view, ID_SETTINGS_AUTO_BRIGHTNESS), 0);
}

// Dragging the ROI while a recording runs moves the recorded rectangle with it.
TEST_F(LiveView, ADraggedRoiMovesARunningRecording) {
    openView();
    startLive();
    view->mapping().SetZoom(1, 1);
    view->SetScrollOrigin(0, 0);
    doc->m_roi = CRect(10, 10, 42, 26);
    context.imageTool = MouseTool::select;
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(10, "", 0, 10, 10, 32, 16, context.movieCamera(), true));
    nextFrame();
    ASSERT_EQ(movie.frameCount(), 1);

    liveMouse(*view, QEvent::MouseButtonPress, {20, 15}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(context.imageTool, MouseTool::moveRoi);
    liveMouse(*view, QEvent::MouseMove, {40, 35}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(doc->m_roi, CRect(30, 30, 62, 46));
    nextFrame();
    liveMouse(*view, QEvent::MouseButtonRelease, {40, 35}, Qt::LeftButton, Qt::NoButton);
    movie.stopCapture();
    ASSERT_EQ(movie.frameCount(), 2);

    // The second frame is the camera's frame at the ROI's new place.
    const CZZimage* live = grabber().fgGetImage();
    const CZZimage* recorded = movie.setCurrentFrame(1);
    ASSERT_EQ(recorded->width(), 32);
    int atNew = 0, atOld = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            atNew += recorded->row(y)[x] == live->row(30 + y)[30 + x];
            atOld += recorded->row(y)[x] == live->row(10 + y)[10 + x];
        }
    EXPECT_EQ(atNew, 32 * 16);
    EXPECT_LT(atOld, 32 * 16 / 2);
}

// The live window's stop ends a recording that runs.
TEST_F(LiveView, StopEndsTheRecording) {
    openView();
    startLive();
    CZZMovie movie;
    RecordingDocDouble recording;
    recording.movie = &movie;
    context.recordingDoc = &recording;
    ASSERT_TRUE(movie.Record(10, "", 0, 0, 0, 32, 16, context.movieCamera(), true));
    nextFrame();
    ASSERT_TRUE(runLive(*view, ID_LIVE_STOP));
    EXPECT_EQ(recording.stops, 1);
    EXPECT_FALSE(grabber().fgIsRecording());
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(movie.frameCount(), 1);
    context.recordingDoc = nullptr;
}

// Focus measurement settings from the live window: the switch and the controller take the
// values, and the status timer then measures the live frame.
TEST_F(LiveView, FocusMeasurementSettingsTurnTheLiveReadoutOn) {
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, context.modeless));
    openView();
    startLive();
    box.SetOwner(view.get());
    view->OnTimer(TIMER_LIVE_STATUS);
    EXPECT_EQ(box.GetLine(3), "") << "no focus readout while measuring is off";

    script.answerDialog<CFocusMeasureDlg>([](CFocusMeasureDlg& dlg) {
        dlg.m_enable = true;
        dlg.m_gap = 3;
        dlg.m_box = 50;
    });
    ASSERT_TRUE(runLive(*view, ID_SETTINGS_FOCUS_MEASUREMENT));
    EXPECT_TRUE(context.focus.enable);
    EXPECT_EQ(theFocusControl.gap, 3);
    view->OnTimer(TIMER_LIVE_STATUS);
    EXPECT_EQ(box.GetLine(3).rfind("focus", 0), 0u) << box.GetLine(3);
}

// A save of a timed series that fails is shown, once while its message is up, and the
// series goes on.
TEST_F(LiveView, AFailedSaveOfATimedSeriesIsShownAndTheSeriesGoesOn) {
    doc->m_timedCount = 4;
    doc->m_timedInterval = 1;
    openView();
    startLive();
    EXPECT_EQ(view->OnFreezeSaveMessage(nullptr, 0), 1);
    const std::string stem = "nail" + stamp(clock);

    // The recording folder goes: the next image is lost, and the timer ticks again while
    // its message is on screen.
    const std::string kept = recordings;
    context.record.recorddir = dir.write("notafolder", "");
    struct TickingUi : ScriptedUi {
        std::function<void()> duringMessage;
        int MessageBox(const std::string& text, unsigned flags, const std::string& caption) override {
            if (auto tick = std::exchange(duringMessage, nullptr)) tick();
            return ScriptedUi::MessageBox(text, flags, caption);
        }
    } user;
    ScopedUi shown(user);
    user.duringMessage = [&] { view->OnTimer(ID_TIMED_SAVE); };
    view->OnTimer(ID_TIMED_SAVE);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find("could not be saved as"), std::string::npos);
    EXPECT_NE(user.messages[0].text.find(stem + "_001"), std::string::npos) << user.messages[0].text;
    EXPECT_TRUE(log.contains("DoTimedSave failed " + stem + "_002.vt1")) << "the second failure is logged";

    context.record.recorddir = kept;
    view->OnTimer(ID_TIMED_SAVE);
    EXPECT_TRUE(savedWithImage(stem + "_003"));
    EXPECT_FALSE(view->timedSeries().running());
}

} // namespace
