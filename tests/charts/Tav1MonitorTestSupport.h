#pragma once
// The instrument monitor as the chart tests run it: its document kept by the test, its
// window as the chart logic without a screen, the synthetic source it listens to on the
// fixture's clock, the idle pass over capture buffers, and the source's true top frequency
// over each block.

#include <algorithm>
#include <memory>

#include "charts/ChartViewLogicTestSupport.h"
#include "charts/DopplerAccuracySupport.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/Tav1ViewCommands.h"
#include "platform/profile/ProfileIni.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "support/InContext.h"

namespace tav1_monitor {

constexpr int kDeviceRate = 96000;
constexpr double kBufferSeconds = double(sound::Ctav1::kFramesPerBuffer) / kDeviceRate;

class TestTav1Doc : public Ctav1Doc {
public:
    TestTav1Doc() { m_bAutoDelete = false; }
};

// The monitor window without a screen: the chart logic runs the monitor and scrolls.
class MonitorView : public LogicView, public ITav1MonitorView {
public:
    explicit MonitorView(ZchartDoc& doc) : LogicView(doc, 600, 300) {}
    void StartMonitor() override { logic.StartMonitor(); }
    void StopMonitor() override { logic.StopMonitor(); }
    void AdvanceLiveScroll(double seconds) override {
        scrolledSeconds += seconds;
        logic.AdvanceLiveScroll(seconds);
    }
    double scrolledSeconds = 0.0;
};

// 3420 Hz at the peak of a beat, half between beats, 20 dB over the noise.
inline sound::SyntheticDopplerSettings sourceSettings() {
    sound::SyntheticDopplerSettings s;
    s.snr = 20.0;
    s.level = doppler_accuracy::kLevel;
    return s;
}

// The lowest and highest top frequency of the source while block b was captured.
inline doppler_accuracy::Block blockTruth(const sound::SyntheticDoppler& truth, int b) {
    doppler_accuracy::Block block;
    block.topLow = 1e300;
    for (int j = 0; j <= 32; ++j) {
        const double f = truth.maxFrequencyAt(b * kBufferSeconds + j * kBufferSeconds / 32);
        block.topLow = std::min(block.topLow, f);
        block.topHigh = std::max(block.topHigh, f);
    }
    return block;
}

// The monitor on the synthetic source; openMonitor makes its document and window, after
// whatever settings a test writes first.
class MonitorFixture : public ChartFixture {
protected:
    explicit MonitorFixture(const sound::SyntheticDopplerSettings& source = sourceSettings()) {
        app.context().modules.tavEN = 1;
        theHardwareProfile.SetPath(dir.file("vantrel.HW"));
        tav1Input.useDevice(std::make_unique<sound::SyntheticAudioDevice>(source, [this] { return now; }));
        app.context().tav1 = &tav1Input;
        EXPECT_TRUE(app.context().tav1->init(1));
    }
    ~MonitorFixture() override {
        view.reset();
        doc.reset();
        // The source's clock is this fixture's: the input forgets it.
        tav1Input.useDevice(nullptr);
    }
    void openMonitor() {
        doc = std::make_unique<InContext<TestTav1Doc>>(app.context());
        EXPECT_TRUE(doc->OnNewDocument());
        EXPECT_EQ(app.context().tav1Doc, doc.get());
        view = std::make_unique<MonitorView>(*doc);
        doc->UpdateAllViews(nullptr);
    }
    // The idle pass over `buffers` more buffers of capture time.
    void runBuffers(int buffers) {
        for (int i = 0; i < buffers; ++i) {
            ++m_buffers;
            now = (m_buffers * double(sound::Ctav1::kFramesPerBuffer) + 0.5) / kDeviceRate;
            app.OnIdle(0);
        }
    }

    double now = 0.0;
    int m_buffers = 0;
    // The monitor's own input, installed into the application object's context.
    Tav1Input tav1Input;
    CVantrelApp app;
    std::unique_ptr<TestTav1Doc> doc;
    std::unique_ptr<MonitorView> view;
};

} // namespace tav1_monitor
