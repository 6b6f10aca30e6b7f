// Image buffer, pixel operations, display and image files on camera-sized frames
// (2048 x 1536 and 1024 x 768).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "DidWork.h"
#include "PairedTiming.h"
#include "imagecore/ZZimage.h"

namespace {

// A frame with some texture, so that histograms and levels have work to do.
void fillFrame(CZZimage& image, int32_t w, int32_t h, int32_t mode) {
    // The mode is set before the resize, and the resize gives RGB frames three bytes per pixel and
    // grey or Bayer frames one.
    image.colourset(mode);
    image.resize(w, h, mode == ZZ_RGB ? 3 : 1);
    // The seed is fixed, so every call with the same size and mode makes the same bytes;
    // changedFrame relies on this to rebuild the untouched frame for comparison.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t i = 0; i < image.rowBytes(); ++i) {
            // This is a linear congruential step, whose modulo 2^32 comes from unsigned
            // wraparound.
            seed = seed * 1664525u + 1013904223u;
            // Each byte is a ramp rising by one every 8 bytes along the row and by one per row
            // every 8 rows, plus the seed's top 4 bits as noise of 0 to 15. For example, i = 16
            // and y = 3 give 19 / 8 = 2, so the byte is 2 to 17. The cast wraps values above 255.
            p[i] = uint8_t(((i + y) / 8) + (seed >> 28));
        }
    }
}

// Whether two images hold the same pixels.
bool samePixels(const CZZimage& a, const CZZimage& b) {
    // Capacities are compared first, so memcmp never reads past the smaller buffer.
    return a.capacity() == b.capacity() && std::memcmp(a.pixels(), b.pixels(), a.capacity()) == 0;
}

// Whether an operation in place changed the frame fillFrame made.
bool changedFrame(benchmark::State& state, const CZZimage& image, int32_t mode) {
    CZZimage fresh;
    // The range arguments and mode are the ones the benchmark filled its own frame with, so any
    // difference comes from the timed operation.
    fillFrame(fresh, int32_t(state.range(0)), int32_t(state.range(1)), mode);
    return didWork(state, !samePixels(image, fresh), "the frame's levels changed");
}

void frameSizes(benchmark::internal::Benchmark* b) {
    // Every benchmark that applies this runs at both frame sizes and reports in microseconds.
    b->Args({2048, 1536})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
}

void setBytes(benchmark::State& state, int64_t perIteration) {
    // This is the total over the run, from which the library reports bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * perIteration);
}

void BM_Copy(benchmark::State& state) {
    CZZimage source, target;
    fillFrame(source, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    for (auto _ : state) {
        target.copy(&source);
        // Without this the copy's result is unused and the copy could be optimised away.
        benchmark::DoNotOptimize(target.pixels());
    }
    // The check runs after the loop, so it is not timed.
    didWork(state, samePixels(target, source), "the frame copied");
    setBytes(state, int64_t(source.capacity()));
}
BENCHMARK(BM_Copy)->Apply(frameSizes);

void BM_CopyRgb(benchmark::State& state) {
    CZZimage source, target;
    fillFrame(source, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_RGB);
    for (auto _ : state) {
        target.copy(&source);
        benchmark::DoNotOptimize(target.pixels());
    }
    didWork(state, samePixels(target, source), "the frame copied");
    setBytes(state, int64_t(source.capacity()));
}
BENCHMARK(BM_CopyRgb)->Apply(frameSizes);

void BM_ExtractField(benchmark::State& state) {
    CZZimage frame;
    fillFrame(frame, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    CZZimage field(frame.width(), frame.height(), -1, 1, ZZ_GREY);
    bool extracted = false;
    for (auto _ : state) {
        // Only the last iteration's result is kept, and it is checked after the loop.
        extracted = field.extractfrom(&frame, 2);
        benchmark::DoNotOptimize(field.pixels());
    }
    didWork(state, extracted && holdsValues(field.pixels(), field.capacity()), "the field extracted");
    setBytes(state, int64_t(field.capacity()));
}
BENCHMARK(BM_ExtractField)->Apply(frameSizes);

void BM_BayerToRgb(benchmark::State& state) {
    CZZimage mosaic;
    fillFrame(mosaic, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_BAYER);
    // The buffer holds three bytes per pixel; for example, 2048 x 1536 x 3 is 9,437,184 bytes. The
    // row stride passed is width * 3, so rows are packed.
    std::vector<uint8_t> rgb(size_t(mosaic.width()) * size_t(mosaic.height()) * 3);
    for (auto _ : state) {
        mosaic.bayertorgb(rgb.data(), mosaic.width() * 3, rgb.size());
        benchmark::DoNotOptimize(rgb.data());
    }
    didWork(state, holdsValues(rgb.data(), rgb.size()), "the colours made");
    // The throughput counts the mosaic's input bytes, not the output, which is three times larger.
    setBytes(state, int64_t(mosaic.capacity()));
}
BENCHMARK(BM_BayerToRgb)->Apply(frameSizes);

// In place, beside a memcpy of the frame in the same loop; each conversion starts from a
// fresh copy of the mosaic, made untimed.
void BM_BayerToGrey(benchmark::State& state) {
    CZZimage mosaic, work;
    fillFrame(mosaic, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_BAYER);
    std::vector<uint8_t> copied(mosaic.capacity());
    // bayertogrey changes work itself, so work is refilled from mosaic before each run. The result
    // is checked by work's colour mode having become grey.
    paired::time(
        state, "memcpy", [&] { work.bayertogrey(); },
        [&] { std::memcpy(copied.data(), mosaic.pixels(), copied.size()); }, 1, [&] { work.copy(&mosaic); },
        paired::NoReset{},
        [&] { return didWork(state, work.colourMode() == ZZ_GREY, "the mosaic made grey"); });
    setBytes(state, int64_t(mosaic.capacity()));
}
// With manual time the library takes each iteration's time from the times set for it rather than
// from its own clock.
BENCHMARK(BM_BayerToGrey)->Apply(frameSizes)->UseManualTime();

// The table the image uses, against the same formula worked out for every pixel.
void BM_GainOffsetTable(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    for (auto _ : state) {
        // Repeated on the same frame, the gain and offset move high levels up and low levels down,
        // so the frame keeps changing until it saturates.
        image.gainoffsetROI(CRect(), 1.013, -0.4);
        benchmark::DoNotOptimize(image.pixels());
    }
    changedFrame(state, image, ZZ_GREY);
    setBytes(state, int64_t(image.capacity()));
}
BENCHMARK(BM_GainOffsetTable)->Apply(frameSizes);

void BM_GainOffsetPerPixel(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    const double gain = 1.013, offset = -0.4;
    for (auto _ : state) {
        for (int32_t y = 0; y < image.height(); ++y) {
            uint8_t* p = image.row(y);
            for (int32_t x = 0; x < image.width(); ++x) {
                // Truncation decides the drift. For p = 100, 101.3 - 0.4 = 100.9 gives 100,
                // unchanged. For p = 200, 202.2 gives 202. For p = 10, 9.73 gives 9.
                const double n = std::trunc(p[x] * gain + offset);
                // Results of 256 or more clamp to 255 and negative ones clamp to 0.
                p[x] = uint8_t(n >= 256 ? 255 : n < 0 ? 0 : n);
            }
        }
        benchmark::DoNotOptimize(image.pixels());
    }
    changedFrame(state, image, ZZ_GREY);
    setBytes(state, int64_t(image.capacity()));
}
BENCHMARK(BM_GainOffsetPerPixel)->Apply(frameSizes);

void BM_Histogram(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    // There is one bin per grey level.
    std::vector<int32_t> h(256);
    for (auto _ : state) {
        image.histogram(CRect(), h);
        benchmark::DoNotOptimize(h.data());
    }
    int64_t counted = 0;
    for (int32_t n : h)
        counted += n;
    // The counts must add up to the pixel count, for example 2048 x 1536 = 3,145,728. This holds
    // only if histogram overwrites the bins rather than adding to them on each call.
    didWork(state, counted == int64_t(image.width()) * image.height(), "every pixel counted");
    setBytes(state, int64_t(image.capacity()));
}
BENCHMARK(BM_Histogram)->Apply(frameSizes);

// What each redraw of a live grey image costs before the blit: header update, levels
// of 32 rows and the stretched table.
void BM_DisplayAutoContrast(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    // A default-constructed DisplayContrast, which is on, so each redraw computes the levels.
    const DisplayContrast contrast; // on
    ImageDisplayBits bits;
    bool prepared = false;
    for (auto _ : state) {
        prepared = image.preparedraw(&bits, contrast);
        benchmark::DoNotOptimize(bits.colours.data());
    }
    // prepared comes from the last iteration only.
    didWork(state, prepared && bits.bits != nullptr, "the frame prepared for drawing");
}
BENCHMARK(BM_DisplayAutoContrast)->Apply(frameSizes);

void BM_DisplayBayer(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_BAYER);
    ImageDisplayBits bits;
    bool prepared = false;
    for (auto _ : state) {
        prepared = image.preparedraw(&bits, DisplayContrast{});
        benchmark::DoNotOptimize(bits.bits);
    }
    // A non-empty converted buffer shows the mosaic went through conversion rather than being
    // drawn directly.
    didWork(state, prepared && bits.bits != nullptr && !bits.converted.empty(), "the mosaic converted");
}
BENCHMARK(BM_DisplayBayer)->Apply(frameSizes);

// File formats through memory, so the codecs and not the disk are measured.
template <class Save, class Load>
void roundTrip(benchmark::State& state, int32_t mode, bool loading, Save save, Load load) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), mode);
    // One encoded copy is made before timing. Loads read its bytes and saves are measured against
    // its length.
    CMemStream stored;
    save(image, &stored);
    const std::vector<uint8_t> bytes = stored.bytes();
    // back starts at 1 x 1, so only a load that reads the header can give it the frame's size,
    // which is checked after the loop.
    CZZimage back(1, 1, -1, 0, mode);
    size_t written = 0;
    for (auto _ : state) {
        if (loading) {
            // Each iteration gets a new stream, so every load reads from the first byte.
            CMemStream in(bytes);
            if (!load(back, &in)) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(back.pixels());
        } else {
            CMemStream out;
            if (!save(image, &out)) state.SkipWithError("save failed");
            benchmark::DoNotOptimize(out.bytes().data());
            // This keeps the length of the last save, which must equal that of the first save made
            // before timing.
            written = out.bytes().size();
        }
    }
    // Each check uses state left by the last iteration only.
    if (loading)
        didWork(state, back.width() == image.width() && back.height() == image.height(), "the frame read");
    else
        didWork(state, written == bytes.size(), "the whole file written");
    // Both directions count the encoded file's size, so a format's load and save report on the
    // same basis.
    setBytes(state, int64_t(bytes.size()));
}

// Each lambda forwards to the image's own codec. BMP saves take a default DisplayContrast and BMP
// and TIFF loads a default ColourWeights.
auto saveZzg = [](CZZimage& i, CArchiveStream* f) { return i.writefile(f); };
auto loadZzg = [](CZZimage& i, CArchiveStream* f) { return i.readfile(f); };
auto saveBmp = [](CZZimage& i, CArchiveStream* f) { return i.savebmp(f, DisplayContrast{}); };
auto loadBmp = [](CZZimage& i, CArchiveStream* f) { return i.loadbmp(f, ColourWeights{}); };
auto saveTif = [](CZZimage& i, CArchiveStream* f) { return i.savetiff(f); };
auto loadTif = [](CZZimage& i, CArchiveStream* f) { return i.loadtiff(f, ColourWeights{}); };

void BM_SaveZzg(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, false, saveZzg, loadZzg);
}
void BM_LoadZzg(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, true, saveZzg, loadZzg);
}
void BM_SaveBmpGrey(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, false, saveBmp, loadBmp);
}
void BM_LoadBmpGrey(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, true, saveBmp, loadBmp);
}
void BM_SaveBmpRgb(benchmark::State& s) {
    roundTrip(s, ZZ_RGB, false, saveBmp, loadBmp);
}
void BM_LoadBmpRgb(benchmark::State& s) {
    roundTrip(s, ZZ_RGB, true, saveBmp, loadBmp);
}
void BM_SaveTiffGrey(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, false, saveTif, loadTif);
}
void BM_LoadTiffGrey(benchmark::State& s) {
    roundTrip(s, ZZ_GREY, true, saveTif, loadTif);
}
BENCHMARK(BM_SaveZzg)->Apply(frameSizes);
BENCHMARK(BM_LoadZzg)->Apply(frameSizes);
BENCHMARK(BM_SaveBmpGrey)->Apply(frameSizes);
BENCHMARK(BM_LoadBmpGrey)->Apply(frameSizes);
BENCHMARK(BM_SaveBmpRgb)->Apply(frameSizes);
BENCHMARK(BM_LoadBmpRgb)->Apply(frameSizes);
BENCHMARK(BM_SaveTiffGrey)->Apply(frameSizes);
BENCHMARK(BM_LoadTiffGrey)->Apply(frameSizes);

// The whole save as the documents do it: a temporary file, synced and renamed.
void BM_SaveZzgFile(benchmark::State& state) {
    CZZimage image;
    fillFrame(image, int32_t(state.range(0)), int32_t(state.range(1)), ZZ_GREY);
    std::string folder = "/tmp/vantrel-bench-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer and returns null on failure.
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Every iteration writes the same path, so the file is replaced each time.
    const std::string path = folder + "/frame.zzg";
    for (auto _ : state)
        if (!image.save(path, 0, 0, 0, 0, DisplayContrast{})) state.SkipWithError("save failed");
    // The file must hold at least the pixel bytes. The check runs before the file and then the
    // folder are removed, the file first because rmdir only removes an empty folder.
    didWork(state, fileBytes(path) >= image.capacity(), "the whole frame written");
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    setBytes(state, int64_t(image.capacity()));
}
BENCHMARK(BM_SaveZzgFile)->Apply(frameSizes);

} // namespace
