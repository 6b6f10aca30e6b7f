// Image documents: opening and saving a camera-size document (2048 x 1536 grey)
// with nine lists of 1 000 dimensions each. The archive (through the document's
// open and save, as File > Open and File > Save run them) and the image file
// (".bmp" and ".zzg") are timed apart.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "BenchFolder.h"
#include "DidWork.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/profile/ProfileIni.h"
#include "support/InContext.h"

namespace {

const BenchFolder& folder() {
    static BenchFolder f("bench_zbasicdoc");
    return f;
}

void fill(ZBasicDoc& doc) {
    doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < 1536; ++y)
        for (int32_t x = 0; x < 2048; ++x)
            doc.m_image->row(y)[x] = uint8_t(rng());
    std::uniform_int_distribution<int32_t> px(0, 2047), py(0, 1535);
    for (int32_t list = 0; list < ZBasicDoc::kListCount; ++list) {
        doc.SetCurrentListIndex(list);
        for (int i = 0; i < 1000; ++i) {
            const CPoint end(px(rng), py(rng));
            doc.AddDimensionPoint(doc.AddDimension(CPoint(px(rng), py(rng)), i % 7), &end);
        }
    }
    doc.SetCurrentListIndex(0);
}

// The archive only: the image is unchanged and there is no ROI.
void BM_SaveArchive(benchmark::State& state) {
    InContext<ZBasicDoc> doc;
    fill(doc);
    doc.m_imagePath = "big.bmp";
    const std::string path = folder().file("big.vt1");
    for (auto _ : state)
        if (!doc.OnSaveDocument(path)) state.SkipWithError("save failed");
    // Two points of two 32-bit coordinates for each of the 9 000 dimensions at least.
    didWork(state, fileBytes(path) >= 9000 * 16, "every list written");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SaveArchive)->Unit(benchmark::kMillisecond);

void BM_OpenArchive(benchmark::State& state) {
    InContext<ZBasicDoc> source;
    fill(source);
    source.m_image.reset(); // no image file to look for
    const std::string path = folder().file("lists.vt1");
    if (!source.OnSaveDocument(path)) state.SkipWithError("save failed");
    InContext<ZBasicDoc> doc;
    for (auto _ : state)
        if (!doc.OnOpenDocument(path)) state.SkipWithError("open failed");
    bool everyList = true;
    for (int32_t list = 0; list < ZBasicDoc::kListCount; ++list)
        everyList = everyList && doc.List(list).GetCount() == 1000;
    didWork(state, everyList, "every list read");
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenArchive)->Unit(benchmark::kMillisecond);

const char* const kTypes[] = {".bmp", ".zzg"};

void BM_SaveImage(benchmark::State& state) {
    InContext<ZBasicDoc> doc;
    fill(doc);
    const std::string path = folder().file(std::string("big") + kTypes[state.range(0)]);
    for (auto _ : state)
        if (!doc.SaveImage(path, nullptr)) state.SkipWithError("save failed");
    didWork(state, fileBytes(path) >= 2048 * 1536, "the whole image written");
    state.SetBytesProcessed(state.iterations() * 2048 * 1536);
    state.SetLabel(kTypes[state.range(0)]);
}
BENCHMARK(BM_SaveImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadImage(benchmark::State& state) {
    InContext<ZBasicDoc> doc;
    fill(doc);
    const std::string path = folder().file(std::string("load") + kTypes[state.range(0)]);
    if (!doc.SaveImage(path, nullptr)) state.SkipWithError("save failed");
    std::memset(doc.m_image->pixels(), 0, doc.m_image->capacity()); // for the loads to fill
    for (auto _ : state)
        if (!doc.LoadImage(path, nullptr)) state.SkipWithError("load failed");
    didWork(state, holdsValues(doc.m_image->pixels(), doc.m_image->capacity()), "the image read");
    state.SetBytesProcessed(state.iterations() * 2048 * 1536);
    state.SetLabel(kTypes[state.range(0)]);
}
BENCHMARK(BM_LoadImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
