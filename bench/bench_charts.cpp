// Chart drawing: a full repaint of a 1600-pixel chart area with four
// 12 000-sample traces (min/max per pixel column) and a 12 000 x 256 spectrum
// through the screen traces, the line columns alone, and the rulers' repaint.
// The chart view with the same content: a full repaint, a crosshair move
// (drawing no trace) and a live scroll by one 512-sample block.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>

#include "BenchQtApplication.h"
#include "DidWork.h"
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "charts/ScreenTrace.h"
#include "charts/ui/AxisRulerQt.h"
#include "charts/ui/ScreenTraceQt.h"
#include "charts/ui/ZchartView.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"

namespace {

// Every benchmark that draws with Qt calls this first, so a QApplication exists before any painter
// or widget is made.
QApplication& application() {
    return benchApplication("bench_charts");
}

constexpr int kWidth = 1600, kHeight = 600;
constexpr uint32_t kSamples = 12000;
constexpr double kInterval = 0.001;
constexpr double kSecondsPerPixel = kInterval * kSamples / kWidth; // the whole record in the width

struct Chart {
    Chart() {
        // Each line uses a different sample type, so the repaint goes through four type paths.
        const int32_t types[] = {SAMPLE_S16, SAMPLE_U16, SAMPLE_FLOAT, SAMPLE_DOUBLE};
        for (int i = 0; i < 4; ++i) {
            auto t = std::make_unique<ZZTrace>(types[i], kSamples);
            t->sampleInterval = kInterval;
            t->displayXScale = kSecondsPerPixel;
            t->colour = RGB(60 * i, 0, 255 - 60 * i);
            t->displayYOffset = 100 * i;
            for (uint32_t k = 0; k < kSamples; ++k)
                t->data->set(k, 50.0 + 40.0 * std::sin(k * 0.01 * (i + 1)) + double((k * 7919u) % 13u));
            // The screen trace keeps the trace's raw pointer. Moving the unique_ptr into traces
            // afterwards does not move the trace itself, so that pointer stays valid.
            lines.push_back(std::make_unique<CScreenTrace>(t.get()));
            // The screen trace is recomputed once here, so timed passes only draw.
            lines.back()->Recompute();
            traces.push_back(std::move(t));
        }
        // The spectrum has one row per line sample and the same interval and scale, so it spans
        // the same width as the lines.
        spectrum = std::make_unique<C2DTrace>(SAMPLE_2D_U16, kSamples, 256);
        spectrum->sampleInterval = kInterval;
        spectrum->displayXScale = kSecondsPerPixel;
        for (uint32_t r = 0; r < kSamples; ++r) {
            auto* row = static_cast<uint16_t*>(spectrum->data->getAddress(r));
            for (uint32_t e = 0; e < 256; ++e)
                row[e] = uint16_t((r * 3 + e * 5) % 600);
            spectrum->rowValues->set(r, 256.0);
        }
        spectrumView = std::make_unique<C2DScreenTrace>(spectrum.get());
    }
    // Members are destroyed in reverse order, so lines and spectrumView go before the traces and
    // spectrum they point at.
    std::vector<std::unique_ptr<ZZTrace>> traces;
    std::vector<std::unique_ptr<CScreenTrace>> lines;
    std::unique_ptr<C2DTrace> spectrum;
    std::unique_ptr<C2DScreenTrace> spectrumView;
};

Chart& chart() {
    // Built on first use and shared by every benchmark in the file, so its construction is never
    // timed.
    static Chart c;
    return c;
}

void BM_ChartFullRepaint(benchmark::State& state) {
    application();
    Chart& c = chart();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const QRect area(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(area, Qt::white);
        // The spectrum is drawn first, so the four lines land on top of it.
        DrawScreenTrace(p, *c.spectrumView, area, 0, 0, kWidth);
        for (auto& s : c.lines)
            DrawScreenTrace(p, *s, area, 0, 0, kWidth);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    didWork(state, painted(image), "the traces drawn");
}
BENCHMARK(BM_ChartFullRepaint)->Unit(benchmark::kMillisecond);

// The parts of the repaint: 0 the four lines, 1 the spectrum.
void BM_ChartRepaintPart(benchmark::State& state) {
    application();
    Chart& c = chart();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The image is cleared only once, so later passes draw over the output of earlier ones.
    image.fill(Qt::white);
    const QRect area(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        QPainter p(&image);
        // range(0) picks the part: 0 draws the four lines, and 1 draws the spectrum.
        if (state.range(0) == 0)
            for (auto& s : c.lines)
                DrawScreenTrace(p, *s, area, 0, 0, kWidth);
        else
            DrawScreenTrace(p, *c.spectrumView, area, 0, 0, kWidth);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    didWork(state, painted(image), "the traces drawn");
}
BENCHMARK(BM_ChartRepaintPart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The model's share of a line: the min/max columns of one trace over the width.
void BM_LineColumns(benchmark::State& state) {
    Chart& c = chart();
    // cols is reused, so after the first pass LineColumns refills storage it has already grown.
    std::vector<CScreenTrace::Column> cols;
    for (auto _ : state) {
        c.lines[0]->LineColumns(0, 0, kWidth, cols);
        benchmark::DoNotOptimize(cols.data());
    }
    didWork(state, !cols.empty(), "columns made");
}
BENCHMARK(BM_LineColumns)->Unit(benchmark::kMicrosecond);

void BM_RulerRepaint(benchmark::State& state) {
    application();
    QWidget view;
    CXAxisWnd x(&view);
    CYAxisWnd y(&view);
    // Each ruler is sized to its own thickness along one side and to the chart area along the
    // other. The x ruler uses the same seconds per pixel as the traces.
    x.resize(kWidth, x.GetThickness());
    y.resize(y.GetThickness(), kHeight);
    y.SetHeight(kHeight);
    x.SetScale(kSecondsPerPixel, false);
    y.SetScale(0.37, false);
    // The widgets are shown before render is called, so they render at the sizes set above.
    view.show();
    QImage xImage(x.size(), QImage::Format_RGB32), yImage(y.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        x.render(&xImage);
        y.render(&yImage);
        benchmark::DoNotOptimize(xImage.constBits());
    }
    didWork(state, painted(xImage) && painted(yImage), "the rulers drawn");
}
BENCHMARK(BM_RulerRepaint)->Unit(benchmark::kMicrosecond);

// The chart view over a document holding copies of the chart's traces.
class CountingView : public ZchartView {
public:
    using ZchartView::ZchartView;
    void DrawScreenTrace(CScreenTrace& trace, QPainter& painter, const QRect& area, int32_t origin,
                         int32_t x0, int32_t x1) override {
        // Counts each trace that the view draws, then draws it as usual.
        ++traceDraws;
        ZchartView::DrawScreenTrace(trace, painter, area, origin, x0, x1);
    }
    int64_t traceDraws = 0;
    int64_t paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Counts paint events that actually reach the view.
        ++paints;
        ZchartView::paintEvent(event);
    }
};

struct ViewBench {
    ViewBench() {
        application();
        Chart& c = chart();
        // The document gets clones, so the shared chart keeps its own traces.
        doc.m_bAutoDelete = false;
        doc.AddTrace(c.spectrum->clone(), false);
        for (auto& t : c.traces)
            doc.AddTrace(t->clone(), false);
        view = std::make_unique<CountingView>(doc);
        doc.AddView(view.get());
        view->OnInitialUpdate();
        // The window is enlarged by the y ruler's thickness, the x ruler's thickness and the
        // scroll bar's height, leaving room for a kWidth x kHeight chart area.
        view->resize(kWidth + view->yRuler().GetThickness(),
                     kHeight + view->xRuler().GetThickness() + view->scrollBar().sizeHint().height());
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        // The window paints once it is exposed.
        for (int i = 0; i < 100 && view->paints == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Releases the view while doc is still alive.
    ~ViewBench() { view.reset(); }
    // Delivers posted events, so repaints that the code queued run inside the timed pass.
    static void paintPending() { QCoreApplication::sendPostedEvents(); }

    InContext<ZchartDoc> doc;
    std::unique_ptr<CountingView> view;
};

void BM_ChartViewFullRepaint(benchmark::State& state) {
    ViewBench b;
    for (auto _ : state) {
        // repaint() paints at once rather than queueing, so each pass includes a whole paint.
        b.view->OnUpdate(nullptr, 0, nullptr);
        b.view->repaint();
    }
    // Per-pass averages show whether a pass painted more than once or drew extra traces.
    state.counters["traceDraws/iter"] = double(b.view->traceDraws) / double(state.iterations());
    state.counters["paints/iter"] = double(b.view->paints) / double(state.iterations());
    // Each repaint draws the five traces.
    didWork(state, b.view->traceDraws >= 5 * state.iterations(), "the traces drawn in every repaint");
}
BENCHMARK(BM_ChartViewFullRepaint)->Unit(benchmark::kMillisecond);

void BM_ChartViewCrosshairMove(benchmark::State& state) {
    ViewBench b;
    const QRect area = b.view->chartArea();
    int step = 0;
    // Paints and draws made while the view was set up are not counted.
    b.view->traceDraws = 0;
    b.view->paints = 0;
    for (auto _ : state) {
        // x runs from 100 to 1099 pixels past the area's left edge and wraps every 1000 moves, so
        // it stays inside the 1600-pixel area.
        const QPointF at(area.left() + 100 + (step++ % 1000), area.top() + 50);
        QMouseEvent move(QEvent::MouseMove, at, b.view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(b.view.get(), &move);
        ViewBench::paintPending();
    }
    // traceDraws is reported as a total over all passes rather than per pass.
    state.counters["traceDraws"] = double(b.view->traceDraws);
    state.counters["paints/iter"] = double(b.view->paints) / double(state.iterations());
    didWork(state, b.view->paints >= state.iterations(), "the crosshair painted at every move");
}
BENCHMARK(BM_ChartViewCrosshairMove)->Unit(benchmark::kMicrosecond);

void BM_ChartViewLiveScroll(benchmark::State& state) {
    ViewBench b;
    b.view->StartMonitor();
    // The paint triggered by starting the monitor is flushed, and its counts are cleared next, so
    // they stay out of the totals.
    ViewBench::paintPending();
    b.view->paints = 0;
    b.view->traceDraws = 0;
    for (auto _ : state) {
        // 512 * 0.001 = 0.512 s, one 512-sample block per pass.
        b.view->AdvanceLiveScroll(512 * kInterval);
        ViewBench::paintPending();
    }
    state.counters["paints/iter"] = double(b.view->paints) / double(state.iterations());
    state.counters["traceDraws/iter"] = double(b.view->traceDraws) / double(state.iterations());
    didWork(state, b.view->paints >= state.iterations() && b.view->traceDraws > 0, "the new strip painted");
    // Stops the monitor before the view and document are torn down.
    b.view->StopMonitor();
}
BENCHMARK(BM_ChartViewLiveScroll)->Unit(benchmark::kMicrosecond);

} // namespace
