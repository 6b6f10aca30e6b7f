// The display commands on a camera-size image (2048 x 1536 grey): a palette change (key C)
// or a level key through the document's command table, then the view's redraw of the whole
// image at 9/16 in a 1154 x 866 client, as the window system asks for it after the command.
// The redraw alone, with the automatic contrast on and off, is the yardstick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include <QApplication>

#include "BenchQtApplication.h"
#include <QImage>
#include <QPainter>

#include "DidWork.h"
#include "imagecore/DisplayPalettes.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/InContext.h"

namespace {

QApplication& application() {
    return benchApplication("bench_display");
}

constexpr int32_t kWidth = 1154, kHeight = 866;

// A document with a noisy camera-size image and its view fitted at 9/16.
struct Scene {
    Scene() {
        application();
        doc.SetContext(&context);
        doc.m_bAutoDelete = false;
        doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
        std::mt19937 rng(7);
        std::normal_distribution<double> grey(120.0, 30.0);
        for (int32_t y = 0; y < 1536; ++y)
            for (int32_t x = 0; x < 2048; ++x)
                doc.m_image->row(y)[x] = uint8_t(std::clamp(grey(rng), 0.0, 255.0));
        view = std::make_unique<ZBasicView>(doc);
        doc.AddView(view.get()); // the command's redraw request reaches it
        view->resize(kWidth, kHeight);
        view->mapping().ZoomToFit(2048, 1536, 2048, 1536);
        view->mapping().ZoomOut();
    }
    ~Scene() { view.reset(); }

    void redraw() {
        QPainter painter(&surface);
        view->DrawImage(painter, QRect(0, 0, kWidth, kHeight));
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }

    AppContext context; // the switch and levels start as the program's do
    InContext<ZBasicDoc> doc;
    std::unique_ptr<ZBasicView> view;
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};
};

// Whether every key C of the runs moved the palette on by one, round the ten.
bool palettesStepped(benchmark::State& state, const Scene& scene, int32_t first) {
    return didWork(state, scene.doc.m_paletteIndex == (first + state.iterations()) % kDisplayPalettes,
                   "the palette changed at every key");
}

// Key C over all ten palettes, each step redrawn.
void BM_PaletteChangeAndRedraw(benchmark::State& state) {
    Scene scene;
    const int32_t first = scene.doc.m_paletteIndex;
    for (auto _ : state) {
        scene.doc.OnCmdMsg(ID_NEXT_PALETTE, nullptr);
        scene.redraw();
    }
    if (palettesStepped(state, scene, first)) didWork(state, painted(scene.surface), "the image drawn");
    state.SetLabel(scene.view->mapping().zoomStatus());
}

// Only the palette change, without the redraw.
void BM_PaletteChangeOnly(benchmark::State& state) {
    Scene scene;
    const int32_t first = scene.doc.m_paletteIndex;
    for (auto _ : state) {
        scene.doc.OnCmdMsg(ID_NEXT_PALETTE, nullptr);
        benchmark::DoNotOptimize(scene.doc.m_paletteIndex);
    }
    palettesStepped(state, scene, first);
}

// A level key with the stretch on, then the redraw; the bright level goes down and up.
void BM_LevelKeyAndRedraw(benchmark::State& state) {
    Scene scene;
    const int bright = scene.context.displayContrast.limits.adjustpallight;
    bool down = true;
    for (auto _ : state) {
        scene.doc.OnCmdMsg(down ? ID_DISPLAY_BRIGHTNESS_DOWN : ID_DISPLAY_BRIGHTNESS_UP, nullptr);
        down = !down;
        scene.redraw();
    }
    // Down and up in turn: after an odd number of keys the level is one below.
    if (didWork(state, scene.context.displayContrast.limits.adjustpallight == bright - (down ? 0 : 1),
                "the level moved at the keys"))
        didWork(state, painted(scene.surface), "the image drawn");
}

// The redraw alone: argument 1 with the automatic contrast (levels from 32 rows every
// draw), 0 without.
void BM_Redraw(benchmark::State& state) {
    Scene scene;
    scene.context.displayContrast.autoContrast = state.range(0) != 0;
    for (auto _ : state)
        scene.redraw();
    didWork(state, painted(scene.surface), "the image drawn");
}

} // namespace

BENCHMARK(BM_PaletteChangeAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteChangeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelKeyAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
