// The instrument monitor window: opened from the Window menu through the "Ctav1Doc" template,
// started by the main frame's start chain, fed by the idle pass from the synthetic source and
// painting as it scrolls; the monitor commands through the main window's routing, and the
// settings dialogs' forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "charts/ScreenTrace.h"
#include "charts/Tav1Dlgs.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/Tav1ViewCommands.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ChartWindowFixture.h"
#include "charts/ui/Tav1View.h"
#include "platform/profile/ProfileIni.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "signal/ZZTrace.h"
#include "support/IdleCamera.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"

namespace {

constexpr int kDeviceRate = 96000;

class MonitorWindow : public ChartWindowFixture {
protected:
    void SetUp() override {
        startWithSyntheticInput(TemplateSwitches{}, [this] { return now; });
        ASSERT_NE(app->context().tav1Template, nullptr);
    }

    void runBuffers(int buffers) {
        for (int i = 0; i < buffers; ++i) {
            ++m_buffers;
            now = (m_buffers * double(sound::Ctav1::kFramesPerBuffer) + 0.5) / kDeviceRate;
            app->OnIdle(0);
        }
    }
    Ctav1View* monitorView() const {
        auto* doc = dynamic_cast<Ctav1Doc*>(app->context().tav1Doc);
        if (doc == nullptr || doc->views().empty()) return nullptr;
        return dynamic_cast<Ctav1View*>(doc->views().front());
    }

    double now = 0.0;
    int m_buffers = 0;
};

// The camera behind a live window: it grabs until the window stops it.
struct GrabbingCamera : IdleCamera {
    GrabbingCamera() { grabbing = true; }
};

// The live window, counting what the main window asks of it.
class LiveWindow : public ILiveView {
public:
    explicit LiveWindow(GrabbingCamera& camera) : m_camera(camera) {}
    void StartLive() override {
        ++starts;
        m_camera.grabbing = true;
    }
    void OnStop() override {
        ++stops;
        m_camera.grabbing = false;
    }
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void ActivateFrame() override {}
    int starts = 0, stops = 0;

private:
    GrabbingCamera& m_camera;
};

// The main window's action that carries a key.
QAction* keyAction(QWidget& window, const char* key) {
    for (QAction* a : window.actions())
        if (a->shortcuts().contains(QKeySequence(key))) return a;
    return nullptr;
}

} // namespace

// Live video runs (the examination started it) and the monitor is opened from the Window
// menu: the first F10 starts the monitor and leaves the camera grabbing, the monitor records
// and its time ruler counts the seconds since it started; the second F10 pauses both. (The
// first F10 froze the camera and left the monitor empty.)
// With the raw signal recorded too, the monitor opens on the spectrum: the raw samples lie
// beneath the spectrum and the CBV line, and stay so while it runs. A raw buffer shorter than
// the spectrum's ends where it does, at the chart's right edge, as the monitor opens and once
// the capture's rate is taken at the start. (It started at the chart's start, far from the
// newest blocks.)
TEST_F(MonitorWindow, WithRawSamplesTheSpectrumIsActiveAndOnTop) {
    theProfile.WriteInt("Ctav1Doc", "rawenabled", 1);
    theProfile.WriteInt("Ctav1Doc", "rawnpts", 200);
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
    Ctav1View* view = monitorView();
    ASSERT_NE(view, nullptr);
    Ctav1Doc& doc = view->GetDocument();
    ASSERT_NE(doc.rawTrace, nullptr);
    ASSERT_NE(doc.spectrumTrace, nullptr);
    const auto endOf = [](const ZZTrace& t) { return t.startMs * 0.001 + t.data->count * t.sampleInterval; };
    const auto check = [&](const char* when) {
        EXPECT_EQ(view->logic().activeTrace, doc.spectrumTrace) << when;
        ASSERT_GE(view->logic().screenTraces.size(), 3u) << when;
        EXPECT_EQ(view->logic().screenTraces.at(0)->trace, doc.rawTrace) << "drawn first, " << when;

        const ZZTrace& raw = *doc.rawTrace;
        const ZZTrace& spectrum = *doc.spectrumTrace;
        ASSERT_LT(raw.data->count * raw.sampleInterval, 0.1 * spectrum.data->count * spectrum.sampleInterval);
        EXPECT_NEAR(endOf(raw), endOf(spectrum), 0.002) << when;
        const CScreenTrace* rawOnScreen = view->logic().screenTraces.Lookup(doc.rawTrace);
        const CScreenTrace* spectrumOnScreen = view->logic().screenTraces.Lookup(doc.spectrumTrace);
        ASSERT_NE(rawOnScreen, nullptr);
        ASSERT_NE(spectrumOnScreen, nullptr);
        EXPECT_NEAR(rawOnScreen->SampleToPixel(raw.data->count),
                    spectrumOnScreen->SampleToPixel(spectrum.data->count), 1.0)
            << "the last raw sample's column, " << when;
    };
    check("opened");
    ASSERT_TRUE(frame->SendCommand(ID_START_PAUSE));
    runBuffers(4);
    processFor(0);
    check("running");
}

TEST_F(MonitorWindow, FirstF10AfterOpeningTheMonitorStartsIt) {
    GrabbingCamera camera;
    LiveWindow live(camera);
    app->context().cameraDriver = &camera;
    app->context().liveView = &live;
    struct Restore {
        AppContext& context;
        ~Restore() {
            context.cameraDriver = nullptr;
            context.liveView = nullptr;
        }
    } restore{app->context()};

    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
    Ctav1View* view = monitorView();
    ASSERT_NE(view, nullptr);
    Ctav1Doc& doc = view->GetDocument();
    processFor(50);
    EXPECT_FALSE(doc.running) << "opening the monitor does not start it";
    QAction* f10 = keyAction(*frame, "F10");
    ASSERT_NE(f10, nullptr);
    EXPECT_EQ(f10->data().toUInt(), unsigned(ID_START_PAUSE));

    f10->trigger();
    processFor(0);
    EXPECT_TRUE(doc.running) << "the first F10 starts the monitor";
    EXPECT_EQ(live.stops, 0) << "and does not freeze the camera";
    EXPECT_EQ(live.starts, 0) << "nor start it again";
    EXPECT_TRUE(camera.grabbing);

    const int blocks = int(10.0 * 96000 / sound::Ctav1::kFramesPerBuffer);
    runBuffers(blocks);
    processFor(20);
    EXPECT_GE(int(doc.cbvTrace->head), blocks - 1) << "the monitor records";
    const double seconds = doc.runSeconds;
    const ChartViewLogic& logic = view->logic();
    const CAxis& ruler = view->xRuler().Axis();
    EXPECT_EQ(ruler.origin, tav1TimeRulerOrigin(doc, logic, logic.scrollOrigin));
    const double rightEdge = (ruler.origin + logic.chartWidth()) * logic.secondsPerPixel;
    std::printf("%.2f s into the run the time ruler reads %.2f .. %.2f s\n", seconds,
                ruler.origin * logic.secondsPerPixel, rightEdge);
    EXPECT_NEAR(rightEdge, seconds, logic.secondsPerPixel) << "the right edge is the run's length";

    f10->trigger();
    processFor(0);
    EXPECT_FALSE(doc.running) << "the second F10 pauses both";
    EXPECT_EQ(live.stops, 1);
    EXPECT_FALSE(camera.grabbing);

    // The x read-out counts as the ruler does.
    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, app->context().modeless));
    view->OnActivateView(true, view, nullptr);
    double readOut = -1e9;
    ASSERT_EQ(std::sscanf(box.GetLine(1).c_str(), "x = %lf", &readOut), 1) << box.GetLine(1);
    EXPECT_NEAR(readOut, (ruler.origin + logic.cursorX) * logic.secondsPerPixel, 1e-3);
}

// Window/TAV1 Monitor opens the one monitor; the start chain runs it; each block scrolls the
// window; the monitor commands reach the view through the main window; Stop stops it.
TEST_F(MonitorWindow, RunsFromTheStartChainAndTakesItsCommands) {
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
    Ctav1View* view = monitorView();
    ASSERT_NE(view, nullptr);
    Ctav1Doc& doc = view->GetDocument();
    EXPECT_EQ(doc.GetTitle(), "TAV1 Input Data (synthetic signal)");
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
    EXPECT_EQ(app->docManager().allDocuments().size(), 1u) << "still one monitor";
    processFor(50);

    CStatusDlg box;
    ASSERT_TRUE(box.Create(nullptr, app->context().modeless));
    view->OnActivateView(true, view, nullptr);
    EXPECT_EQ(box.GetLine(5), "BW=6.25kHz");

    ASSERT_TRUE(frame->SendCommand(ID_START_TAV1));
    ASSERT_TRUE(doc.running);
    const QImage before = view->grab().toImage();
    runBuffers(40);
    processFor(20);
    EXPECT_EQ(int(doc.cbvTrace->head), 40);
    EXPECT_NE(view->grab().toImage(), before) << "the new blocks are painted";

    ASSERT_TRUE(frame->SendCommand(ID_INCREASE_BANDWIDTH));
    EXPECT_EQ(doc.bandwidthIndex, 1);
    EXPECT_EQ(box.GetLine(5), "BW=12.50kHz");
    ASSERT_TRUE(doc.LaserOn()) << "the run switched the laser on";
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_LASER));
    EXPECT_FALSE(doc.LaserOn());

    EXPECT_FALSE(frame->QueryCommand(ID_SETTINGS_INPUT_SETTINGS).m_bEnabled) << "not while running";
    ASSERT_TRUE(frame->SendCommand(ID_STOP));
    EXPECT_FALSE(doc.running);
    EXPECT_TRUE(frame->QueryCommand(ID_SETTINGS_INPUT_SETTINGS).m_bEnabled);
}

// The input settings form: every edit refreshes the memory read-outs; OK takes the fields.
TEST_F(MonitorWindow, InputSettingsFormFollowsTheEdits) {
    CInputSettingsDlg data;
    data.rate = 20.0;
    data.enabled = {true, true, false};
    data.duration = {HmsDuration{0, 10, 0}, HmsDuration{0, 10, 0}, HmsDuration{0, 0, 5}};
    const int code = runModalDialog(data, [](QDialog& d) {
        auto* memory = d.findChild<QLabel*>(QStringLiteral("memory_spectrum"));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->text(), QStringLiteral("6000 kBytes"));
        d.findChild<QLineEdit*>(QStringLiteral("spectrum_m"))->setText(QStringLiteral("20"));
        EXPECT_EQ(memory->text(), QStringLiteral("12000 kBytes"));
        d.findChild<QRadioButton*>(QStringLiteral("fft64"))->setChecked(true);
        EXPECT_EQ(memory->text(), QStringLiteral("3000 kBytes"));
        d.findChild<QCheckBox*>(QStringLiteral("enable_raw"))->setChecked(true);
        d.findChild<QRadioButton*>(QStringLiteral("mode2"))->setChecked(true);
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.duration[CInputSettingsDlg::kSpectrum].minutes, 20);
    EXPECT_FALSE(data.fft256);
    EXPECT_TRUE(data.enabled[CInputSettingsDlg::kRaw]);
    EXPECT_EQ(data.bufferMode, 2);
}

// The channel, hardware and auxiliary forms show and take their fields.
TEST_F(MonitorWindow, SmallSettingsForms) {
    CInputChannelDlg channel;
    channel.choice = 3;
    EXPECT_EQ(runModalDialog(channel,
                             [](QDialog& d) {
                                 EXPECT_TRUE(
                                     d.findChild<QRadioButton*>(QStringLiteral("channel3"))->isChecked());
                                 d.findChild<QRadioButton*>(QStringLiteral("channel5"))->setChecked(true);
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(channel.choice, 5);

    CHardwareSettingsDlg hardware;
    EXPECT_EQ(
        runModalDialog(hardware,
                       [](QDialog& d) {
                           d.findChild<QLineEdit*>(QStringLiteral("address"))->setText(QStringLiteral("784"));
                           d.findChild<QCheckBox*>(QStringLiteral("resetFifo"))->setChecked(false);
                           d.accept();
                       }),
        IDOK);
    EXPECT_EQ(hardware.address, 784);
    EXPECT_FALSE(hardware.alwaysResetFifo);

    CAuxInputsDlg aux;
    aux.names[4] = "IP4";
    EXPECT_EQ(runModalDialog(aux,
                             [](QDialog& d) {
                                 EXPECT_EQ(d.windowTitle(), QStringLiteral("Auxiliary Inputs"));
                                 auto* box = d.findChild<QCheckBox*>(QStringLiteral("aux4"));
                                 EXPECT_EQ(box->text(), QStringLiteral("IP4"));
                                 box->setChecked(true);
                                 d.accept();
                             }),
              IDOK);
    EXPECT_TRUE(aux.checked[4]);
}

// The monitor opens on the spectrum and its velocity line, with the spectrum's value ruler,
// whether or not the raw samples are recorded too: the raw samples, as long a buffer as the
// spectrum's, fill every column they reach and so lie beneath the spectrum. (They were drawn
// over it, and the chart was black.)
TEST_F(MonitorWindow, OpensShowingTheSpectrumAndItsLineWithTheSpectrumsRuler) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw samples on" : "raw samples off");
        theProfile.WriteInt("Ctav1Doc", "rawenabled", raw ? 1 : 0);
        ASSERT_TRUE(frame->SendCommand(ID_WINDOW_TAV1_MONITOR));
        Ctav1View* view = monitorView();
        ASSERT_NE(view, nullptr);
        Ctav1Doc& doc = view->GetDocument();
        ASSERT_NE(doc.spectrumTrace, nullptr);
        ASSERT_NE(doc.cbvTrace, nullptr);
        ASSERT_EQ(doc.rawTrace != nullptr, raw);
        ASSERT_TRUE(frame->SendCommand(ID_START_PAUSE));
        processFor(0);
        ASSERT_TRUE(doc.running);
        constexpr int kBlocks = 40;
        runBuffers(kBlocks);
        processFor(0);
        ASSERT_GE(doc.blocksTaken, kBlocks - 1);

        // The newest blocks end at the chart's right edge: their columns.
        const ChartViewLogic& logic = view->logic();
        const CScreenTrace* spectrum = logic.screenTraces.Lookup(doc.spectrumTrace);
        const CScreenTrace* cbv = logic.screenTraces.Lookup(doc.cbvTrace);
        ASSERT_NE(spectrum, nullptr);
        ASSERT_NE(cbv, nullptr);
        const QImage chart = view->grab(view->chartArea()).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(chart.isNull());
        const int columns = int(double(doc.blocksTaken) / spectrum->samplesPerPixel) - 4;
        ASSERT_GT(columns, 10);
        int64_t black = 0, all = 0;
        int onLine = 0;
        const QRgb pen =
            qRgb(GetRValue(cbv->penColour), GetGValue(cbv->penColour), GetBValue(cbv->penColour));
        for (int x = chart.width() - columns; x < chart.width(); ++x) {
            for (int y = 0; y < chart.height(); ++y) {
                black += (chart.pixel(x, y) | 0xff000000u) == qRgb(0, 0, 0);
                ++all;
            }
            // The CBV line crosses the column at its sample's height.
            const int32_t index = int32_t(cbv->PixelToSample(double(logic.scrollOrigin) + x));
            const int lineY = chart.height() + cbv->ValueToPixelY(index);
            bool drawn = false;
            for (int y = std::max(lineY - 1, 0); y <= std::min(lineY + 1, chart.height() - 1); ++y)
                drawn = drawn || (chart.pixel(x, y) | 0xff000000u) == pen;
            onLine += drawn ? 1 : 0;
        }
        EXPECT_LT(black, all / 2) << black << " of " << all << " pixels of the newest blocks are black";
        EXPECT_GT(onLine, columns / 2) << "the CBV line is drawn";

        EXPECT_EQ(logic.activeTrace, doc.spectrumTrace);
        const CAxis& ruler = view->yRuler().Axis();
        EXPECT_EQ(ruler.name, "Doppler spectrum");
        EXPECT_EQ(ruler.units, "mm/s");
        EXPECT_EQ(ruler.origin, spectrum->offsetPixels);

        ASSERT_TRUE(frame->SendCommand(ID_START_PAUSE));
        processFor(0);
        app->docManager().CloseAllDocuments(false);
        processFor(0);
    }
}
