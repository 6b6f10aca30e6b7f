// The image view's paint: a camera-size image (2048 x 1536 grey) with 2 000
// dimensions over it, at 9/16 (the whole image in a 1154 x 866 client) and at
// 5/4 (a 1600 x 1000 part of it), painted as the window system asks for it.
// The aim is a frame within 16 ms, so live video can run at 60 frames a second.
//
// Then 32 000 dimensions (a minima search over a large image leaves that many)
// painted through the view's paint event, once for the whole client and once for
// a 64 x 64 patch of it (what a moving rubber band or a small window on top asks
// for): a small patch should cost a small part of the whole.
//
// And the dimension-list window refilled with 100, 10 000 and 100 000 rows, each
// fill a list other than the one shown, the layout and paint it leaves included.
// The aim is a linear fill, 100 000 rows within a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include <QApplication>

#include "BenchQtApplication.h"
#include "DidWork.h"
#include "ScatteredDims.h"
#include <QImage>
#include <QPainter>
#include <QRegion>

#include "imagecore/ZZimage.h"
#include "imagedoc/DimList.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZDimDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "imagedoc/ui/ZDimView.h"
#include "support/InContext.h"

namespace {

QApplication& application() {
    return benchApplication("bench_zbasicview");
}

struct Scene {
    explicit Scene(int32_t dims = 2000) {
        doc.m_bAutoDelete = false;
        doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
        std::mt19937 rng(5);
        for (int32_t y = 0; y < 1536; ++y)
            for (int32_t x = 0; x < 2048; ++x)
                doc.m_image->row(y)[x] = uint8_t(rng());
        std::uniform_int_distribution<int32_t> px(0, 2047), py(0, 1535), step(-60, 60);
        for (int32_t i = 0; i < dims; ++i) {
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
    InContext<ZBasicDoc> doc;
};

// 3/4, then the steps: 3/4 -> 9/16 is one step out; 3/4 -> 1/1 -> 5/4 two steps in.
void zoomSteps(ZBasicView& view, int32_t steps) {
    view.mapping().ZoomToFit(2048, 1536, 2048, 1536);
    for (int32_t i = 0; i < steps; ++i)
        view.mapping().ZoomIn();
    for (int32_t i = 0; i > steps; --i)
        view.mapping().ZoomOut();
}

enum Part { whole, imageOnly, overlaysOnly };

void paint(benchmark::State& state, int32_t steps, int32_t width, int32_t height, Part part) {
    application();
    Scene scene;
    ZBasicView view(scene.doc);
    view.resize(width, height);
    zoomSteps(view, steps);
    QImage surface(width, height, QImage::Format_RGB32);
    surface.fill(Qt::black); // one colour until a paint draws on it
    const QRect all(0, 0, width, height);
    for (auto _ : state) {
        QPainter painter(&surface);
        if (part != overlaysOnly) view.DrawImage(painter, all);
        if (part != imageOnly) view.DrawOverlays(painter, false);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
    didWork(state, painted(surface), "the view painted");
    state.SetLabel(view.mapping().zoomStatus());
}

// The argument says what is painted: 0 all, 1 the image, 2 the overlays.
void BM_PaintZoom9of16(benchmark::State& state) {
    paint(state, -1, 1154, 866, Part(state.range(0)));
}
void BM_PaintZoom5of4(benchmark::State& state) {
    paint(state, 2, 1600, 1000, Part(state.range(0)));
}

// The whole image at 9/16 with 32 000 dimensions on it, through the paint event the
// window system sends: the argument is the side of the exposed square at the centre
// of the client, 0 for the whole client.
void BM_PaintExposed32000(benchmark::State& state) {
    application();
    constexpr int32_t kWidth = 1154, kHeight = 866;
    Scene scene(32000);
    ZBasicView view(scene.doc);
    view.resize(kWidth, kHeight);
    zoomSteps(view, -1);
    QImage surface(kWidth, kHeight, QImage::Format_RGB32);
    surface.fill(Qt::black); // one colour until a paint draws on it
    const int32_t side = int32_t(state.range(0));
    const QRect exposed = side == 0 ? QRect(0, 0, kWidth, kHeight)
                                    : QRect((kWidth - side) / 2, (kHeight - side) / 2, side, side);
    for (auto _ : state) {
        view.render(&surface, exposed.topLeft(), QRegion(exposed), QWidget::RenderFlags());
        benchmark::DoNotOptimize(surface.constBits());
    }
    didWork(state, painted(surface), "the exposed part painted");
    state.SetLabel(view.mapping().zoomStatus());
}

// Each fill is of the other list, as when the focus goes from one image to another.
void BM_DimListWindowFill(benchmark::State& state) {
    application();
    const int32_t rows = int32_t(state.range(0));
    CDimList lists[2];
    scatteredList(lists[0], rows, 1);
    scatteredList(lists[1], rows, 2);
    InContext<ZDimDoc> doc;
    doc.m_bAutoDelete = false;
    ZDimView view(doc);
    doc.AddView(&view);
    view.OnInitialUpdate();
    view.resize(700, 400);
    view.show();
    QCoreApplication::processEvents();
    const CPoint origin(0, 0);
    int32_t next = 0;
    for (auto _ : state) {
        doc.FillFromViews(kHintOrigin, &origin, 1.0, 1.0, &lists[next], "amber");
        // What the fill left for later: the list's layout and its paint.
        QCoreApplication::processEvents();
        next ^= 1;
    }
    didWork(state, view.dimTable().RowCount() == rows, "every row filled");
    view.hide();
    doc.RemoveView(&view);
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_PaintZoom9of16)->Arg(whole)->Arg(imageOnly)->Arg(overlaysOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintZoom5of4)->Arg(whole)->Arg(imageOnly)->Arg(overlaysOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintExposed32000)->ArgName("side")->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DimListWindowFill)
    ->ArgName("rows")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
