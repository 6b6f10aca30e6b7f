// The image view's paint: a camera-size image (2048 x 1536 grey) with 2 000
// dimensions over it, at 9/16 (the whole image in a 1154 x 866 client) and at
// 5/4 (a 1600 x 1000 part of it), painted as the window system asks for it.
// The aim is a frame within 16 ms, so live video can run at 60 frames a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include <QApplication>

#include "BenchQtApplication.h"
#include <QImage>
#include <QPainter>

#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"

namespace {

QApplication& application() {
    return benchApplication("bench_zbasicview");
}

struct Scene {
    Scene() {
        doc.m_bAutoDelete = false;
        doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
        std::mt19937 rng(5);
        for (int32_t y = 0; y < 1536; ++y)
            for (int32_t x = 0; x < 2048; ++x)
                doc.m_image->row(y)[x] = uint8_t(rng());
        std::uniform_int_distribution<int32_t> px(0, 2047), py(0, 1535), step(-60, 60);
        for (int32_t i = 0; i < 2000; ++i) {
            doc.SetCurrentListIndex(i % 4);
            const CPoint start(px(rng), py(rng));
            // Lines, circles and five-point polylines, as a measured image holds them.
            const int32_t type = i % 3 == 0 ? 4 : 1;
            const int32_t index = doc.AddDimension(start, type);
            CPoint p = start;
            for (int k = 0; k < (type == 4 ? 1 : 4); ++k) {
                p = CPoint(p.x + step(rng), p.y + step(rng));
                doc.AddDimensionPoint(index, &p);
            }
        }
        doc.SetCurrentListIndex(0);
        doc.m_roi = CRect(100, 100, 1900, 1400);
        doc.m_showTarget = 1;
        doc.m_target = CPoint(1024, 768);
    }
    ZBasicDoc doc;
};

enum Part { whole, imageOnly, overlaysOnly };

void paint(benchmark::State& state, int32_t zoomSteps, int32_t width, int32_t height, Part part) {
    application();
    Scene scene;
    ZBasicView view(scene.doc);
    view.resize(width, height);
    view.mapping().ZoomToFit(2048, 1536, 2048, 1536); // 3/4, then the steps
    for (int32_t i = 0; i < zoomSteps; ++i)
        view.mapping().ZoomIn();
    for (int32_t i = 0; i > zoomSteps; --i)
        view.mapping().ZoomOut();
    QImage surface(width, height, QImage::Format_RGB32);
    const QRect all(0, 0, width, height);
    for (auto _ : state) {
        QPainter painter(&surface);
        if (part != overlaysOnly) view.DrawImage(painter, all);
        if (part != imageOnly) view.DrawOverlays(painter, false);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.SetLabel(view.mapping().zoomStatus());
}

// 3/4 -> 9/16 is one step out; 3/4 -> 1/1 -> 5/4 two steps in. The argument
// says what is painted: 0 all, 1 the image, 2 the overlays.
void BM_PaintZoom9of16(benchmark::State& state) {
    paint(state, -1, 1154, 866, Part(state.range(0)));
}
void BM_PaintZoom5of4(benchmark::State& state) {
    paint(state, 2, 1600, 1000, Part(state.range(0)));
}

} // namespace

BENCHMARK(BM_PaintZoom9of16)->Arg(whole)->Arg(imageOnly)->Arg(overlaysOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintZoom5of4)->Arg(whole)->Arg(imageOnly)->Arg(overlaysOnly)->Unit(benchmark::kMillisecond);
