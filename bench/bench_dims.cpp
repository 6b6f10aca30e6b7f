// Dimensions: clipping a long polyline that keeps crossing the ROI, to the
// rectangle and to the circle; each pass cuts a fresh copy. The length inside
// the ROI clips the same segments without changing the line. The lists: a hit
// test that searches 10 000 items, the nine lists of an image saved and
// loaded through a memory archive, and a long list cut short refused, beside the
// same list read whole (its yardstick: refusing should cost about as much).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "DidWork.h"
#include "ScatteredDims.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "platform/framework/Archive.h"

namespace {

// A random walk over a 1024-pixel ROI and the margin around it.
CDimLine crossingPolyline(int n) {
    CDimLine line;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-60, 60);
    int x = 512, y = 512;
    line.points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        x = std::clamp(x + step(rng), -200, 1224);
        y = std::clamp(y + step(rng), -200, 1224);
        line.points.push_back(CPoint(x, y));
    }
    return line;
}

const CRect kRoi(0, 0, 1024, 1024);

void BM_ClipPolylineToRoi(benchmark::State& state) {
    const bool circular = state.range(1) != 0;
    const CDimLine base = crossingPolyline(int(state.range(0)));
    bool clipped = false;
    for (auto _ : state) {
        CDimLine line = base;
        clipped = line.ClipToROI(kRoi, circular);
        benchmark::DoNotOptimize(clipped);
        benchmark::DoNotOptimize(line.points.data());
    }
    didWork(state, clipped, "the line cut to the ROI");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipPolylineToRoi)->ArgNames({"points", "circular"})->Args({10000, 0})->Args({10000, 1});

void BM_LengthInRoi(benchmark::State& state) {
    const bool circular = state.range(1) != 0;
    const CDimLine line = crossingPolyline(int(state.range(0)));
    double length = 0;
    for (auto _ : state) {
        length = line.GetLengthInROI(kRoi, circular, 1.0, 1.0);
        benchmark::DoNotOptimize(length);
    }
    didWork(state, length > 0, "a length inside the ROI");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LengthInRoi)->ArgNames({"points", "circular"})->Args({10000, 0})->Args({10000, 1});

// A click where nothing is: the search goes once round the whole list.
void BM_DimListHitTest(benchmark::State& state) {
    CDimList list;
    scatteredList(list, int(state.range(0)), 11);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.HitTest(CPoint(-100, -100), int(state.range(0)) / 2));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DimListHitTest)->ArgName("dims")->Arg(10000);

// The nine lists of an image document, one after the other in one memory archive.
struct NineLists {
    CDimList lists[9];
    explicit NineLists(int n) {
        for (int i = 0; i < 9; ++i)
            scatteredList(lists[i], n, unsigned(100 + i));
    }
};

std::vector<uint8_t> storeNine(NineLists& nine) {
    CMemStream out;
    CArchive ar(out, CArchive::store);
    for (CDimList& list : nine.lists)
        list.Serialize(ar);
    ar.Close();
    return out.takeBytes();
}

void BM_DimListsSave(benchmark::State& state) {
    NineLists nine(int(state.range(0)));
    size_t stored = 0;
    for (auto _ : state) {
        stored = storeNine(nine).size();
        benchmark::DoNotOptimize(stored);
    }
    didWork(state, stored > size_t(state.range(0)) * 9, "every list stored");
    state.SetItemsProcessed(state.iterations() * state.range(0) * 9);
}
BENCHMARK(BM_DimListsSave)->ArgName("dims")->Arg(1000);

void BM_DimListsLoad(benchmark::State& state) {
    NineLists nine(int(state.range(0)));
    const std::vector<uint8_t> bytes = storeNine(nine);
    CDimList back[9];
    for (auto _ : state) {
        CMemStream in(bytes);
        CArchive ar(in, CArchive::load);
        for (CDimList& list : back)
            list.Serialize(ar);
        benchmark::DoNotOptimize(back[8].GetCount());
    }
    didWork(state, back[8].GetCount() == state.range(0), "every list read");
    state.SetItemsProcessed(state.iterations() * state.range(0) * 9);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_DimListsLoad)->ArgName("dims")->Arg(1000);

// A list of n lines as a file holds it; cut, its count promises one line more than the
// bytes hold, so every line is read, then all are dropped again.
std::vector<uint8_t> listOfLines(uint32_t n, bool cut) {
    CDimList list;
    for (uint32_t i = 0; i < n; ++i) {
        CDim* line = list.GetAt(list.AddNew(CPoint(int32_t(i), 0), CDimList::line));
        line->AddPoint(CPoint(int32_t(i) + 5, 0));
        line->Close();
    }
    CMemStream out;
    CArchive ar(out, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    std::vector<uint8_t> bytes = out.takeBytes();
    if (cut) bytes.resize(bytes.size() - 4); // the last line's last coordinate is missing
    return bytes;
}

void readLines(benchmark::State& state, bool cut) {
    const std::vector<uint8_t> bytes = listOfLines(uint32_t(state.range(0)), cut);
    bool refused = false;
    int64_t read = 0;
    for (auto _ : state) {
        CDimList list;
        CMemStream in(bytes);
        CArchive ar(in, CArchive::load);
        try {
            list.Serialize(ar);
        } catch (const CArchiveException&) {
            refused = true;
        }
        benchmark::DoNotOptimize(list.GetCount());
        read = list.GetCount();
    }
    didWork(state, cut ? refused && read == 0 : !refused && read == state.range(0),
            cut ? "the cut list refused" : "every line read");
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_DimListReadWhole(benchmark::State& state) {
    readLines(state, false);
}
BENCHMARK(BM_DimListReadWhole)->ArgName("lines")->Arg(1 << 18)->Unit(benchmark::kMillisecond);

void BM_DimListRefuseCut(benchmark::State& state) {
    readLines(state, true);
}
BENCHMARK(BM_DimListRefuseCut)->ArgName("lines")->Arg(1 << 18)->Unit(benchmark::kMillisecond);

} // namespace
