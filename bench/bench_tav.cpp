// The Doppler monitor's display: per captured block (512 samples at 96 kHz, i.e. every
// 43 ms at the first bandwidth) a spectrum row and a velocity sample are stored and the
// Doppler view scrolls by one block and paints the new strip. The counter "budget%" is the
// share of the 43 ms between blocks that this takes (wall time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QScrollBar>

#include "BenchQtApplication.h"
#include "DidWork.h"
#include "charts/Tav1Doc.h"
#include "charts/Tav1Input.h"
#include "charts/ZcommonTAVDoc.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/Tav1View.h"
#include "charts/ui/ZcommonTAVView.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/VantrelApp.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"

namespace {

constexpr int kWidth = 1600, kHeight = 600;
constexpr uint32_t kRows = 12000;
constexpr double kBlockSeconds = 4096.0 / 96000.0; // one block per 4096 device frames
constexpr int kBins[] = {64, 256};

class CountingTavView : public ZcommonTAVView {
public:
    using ZcommonTAVView::ZcommonTAVView;
    int64_t paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        ZcommonTAVView::paintEvent(event);
    }
};

struct MonitorDisplay {
    explicit MonitorDisplay(int bins) : n(bins), power(size_t(bins)) {
        benchApplication("bench_tav");
        doc.m_bAutoDelete = false;
        spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, kRows, uint16_t(n), false));
        cbv = doc.NewTrace(SAMPLE_U16, kRows, false);
        for (ZZTrace* t : {static_cast<ZZTrace*>(spectrum), cbv}) {
            t->wrap = 1;
            t->sampleInterval = kBlockSeconds;
            t->displayXScale = kBlockSeconds; // one block per pixel
        }
        spectrum->intensityFullScale = 128000.0 / n;
        cbv->setScale(doc.content.velocityPerHz);
        cbv->displayYScale = 0.01;
        view = std::make_unique<CountingTavView>(doc);
        doc.AddView(view.get());
        view->OnInitialUpdate();
        view->resize(kWidth + view->yRuler().GetThickness(),
                     kHeight + view->xRuler().GetThickness() + view->scrollBar().sizeHint().height());
        view->show();
        for (int i = 0; i < 100 && view->paints == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        view->StartMonitor();
        QCoreApplication::sendPostedEvents();
    }
    ~MonitorDisplay() {
        view->StopMonitor();
        view.reset();
    }

    // The next block's row (a band whose top moves with the block count) and its velocity.
    void addBlock(uint32_t k) {
        const int top = n / 4 + int(double(n) / 4 * (1.0 + std::sin(k * 0.15)));
        for (int i = 0; i < n; ++i)
            power[size_t(i)] = i <= top ? 400.0 + double((k * 31u + uint32_t(i) * 17u) % 200u) : 20.0;
        ZcommonTAVDoc::storeSpectrumRow(*spectrum, spectrum->head, power.data(), n, 6250.0);
        spectrum->advanceHead(1);
        cbv->data->set(cbv->head, uint16_t(top * 6250 / n));
        cbv->advanceHead(1);
        view->AdvanceLiveScroll(kBlockSeconds);
        QCoreApplication::sendPostedEvents();
    }

    int n;
    std::vector<double> power;
    InContext<ZcommonTAVDoc> doc;
    C2DTrace* spectrum = nullptr;
    ZZTrace* cbv = nullptr;
    std::unique_ptr<CountingTavView> view;
};

void BM_DopplerViewPerBlock(benchmark::State& state) {
    MonitorDisplay m(int(state.range(0)));
    uint32_t k = 0;
    m.view->paints = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        m.addBlock(k++);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["paints/block"] = double(m.view->paints) / double(state.iterations());
    state.counters["budget%"] = 100.0 * spent.count() / (double(state.iterations()) * kBlockSeconds);
    didWork(state, m.view->paints >= state.iterations(), "the new strip painted for every block");
}
BENCHMARK(BM_DopplerViewPerBlock)->Arg(kBins[0])->Arg(kBins[1])->Unit(benchmark::kMicrosecond);

// The instrument monitor as the idle pass drives it: each block of the synthetic source goes
// through the document (window, spectrum, velocity, the traces' rings, the markers) and the
// monitor window scrolls and paints the new strip.
struct Tav1Monitor {
    static constexpr int kBlocks = 64;
    Tav1Monitor() {
        benchApplication("bench_tav");
        app = std::make_unique<CVantrelApp>();
        sound::SyntheticDopplerSettings settings;
        input.useDevice(std::make_unique<sound::SyntheticAudioDevice>(settings, [] { return 0.0; }));
        app->context().tav1 = &input;
        app->context().tav1->init(1);
        // The blocks the capture hands over at the first bandwidth: every 8th frame of 96 kHz.
        sound::SyntheticDoppler source(settings, 96000);
        std::vector<int16_t> frames(4096 * 2);
        for (auto& block : blocks) {
            source.generate(frames.data(), 4096, 2);
            block.resize(512);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = frames[i * 8 * 2];
        }
        doc = std::make_unique<InContext<Ctav1Doc>>();
        doc->m_bAutoDelete = false;
        doc->OnNewDocument();
        doc->threshold = 20000;
        view = std::make_unique<Ctav1View>(*doc);
        doc->AddView(view.get());
        view->OnInitialUpdate();
        view->resize(kWidth + view->yRuler().GetThickness(),
                     kHeight + view->xRuler().GetThickness() + view->scrollBar().sizeHint().height());
        view->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        doc->ApplyBufferMode(Ctav1Doc::kCircular);
        view->StartMonitor();
        QCoreApplication::sendPostedEvents();
    }
    ~Tav1Monitor() {
        view->StopMonitor();
        view.reset();
        doc.reset();
        app.reset();
    }
    void addBlock(uint32_t k) {
        doc->ProcessInputBlock(DopplerSettings{}, blocks[k % kBlocks].data(), 512, 1, aux, 7);
        QCoreApplication::sendPostedEvents();
    }

    Tav1Input input;
    std::unique_ptr<CVantrelApp> app;
    std::vector<int16_t> blocks[kBlocks];
    const double aux[7] = {};
    std::unique_ptr<Ctav1Doc> doc;
    std::unique_ptr<Ctav1View> view;
};

void BM_Tav1MonitorPerBlock(benchmark::State& state) {
    Tav1Monitor m;
    uint32_t k = 0;
    const double seconds = m.doc->runSeconds;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        m.addBlock(k++);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["budget%"] = 100.0 * spent.count() / (double(state.iterations()) * kBlockSeconds);
    // A block the monitor does not take (it is not running, the spectrum failed) adds no time.
    didWork(state, m.doc->runSeconds > seconds, "the blocks taken into the traces");
}
BENCHMARK(BM_Tav1MonitorPerBlock)->Unit(benchmark::kMicrosecond);

} // namespace
