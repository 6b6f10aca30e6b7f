// Data in and out of charts: the text import of a 10-column x 100 000-row CSV through
// CDataFormat (every column, as the chart's Import asks for them one after another)
// against the plainest one-pass parse of the same bytes, and the binary export of a
// 12 000 x 256 spectrum of 16-bit bins.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchChartView.h"
#include "DidWork.h"
#include "charts/ChartDataExport.h"
#include "charts/DataFormat.h"
#include "platform/framework/ArchiveStream.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"

namespace {

// Column 0 is the time column, and the other nine hold values.
constexpr int kColumns = 10;
constexpr int kRows = 100000;

// A quoted header line, then rows of numbers such as an instrument program writes.
const std::string& csvText() {
    // The text is built once and shared by both import benchmarks, so neither times its creation.
    static const std::string text = [] {
        std::string out = "\"t\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\"\r\n";
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> value(-1000.0, 1000.0);
        char cell[32];
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                // Column 0 prints r * 0.01 with three decimals. The other columns print values in
                // ±1000 with six significant digits, and 32 chars holds either form.
                const int n = std::snprintf(cell, sizeof cell, c == 0 ? "%.3f" : "%.6g",
                                            c == 0 ? r * 0.01 : value(rng));
                out.append(cell, size_t(n));
                // Cells are joined by commas, and each row ends with CRLF after its tenth cell.
                out += c + 1 < kColumns ? "," : "\r\n";
            }
        }
        return out;
    }();
    return text;
}

void BM_ImportCsv(benchmark::State& state) {
    const std::string& text = csvText();
    for (auto _ : state) {
        // Each pass builds its stream from a fresh copy of the text, so the import never reads
        // bytes a previous pass consumed.
        CMemStream file(std::vector<uint8_t>(text.begin(), text.end()));
        CDataFormat format;
        format.layout.columns = kColumns;
        format.layout.points = kRows;
        format.outputType = 7;
        int traces = 0;
        // Import is called until it returns null, one trace per call, and each trace is freed at
        // the end of the loop body.
        while (std::unique_ptr<ZZTrace> t{format.Import(file)})
            ++traces;
        if (traces != kColumns) state.SkipWithError("columns missing");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

// The yardstick: one pass of from_chars over the same bytes into ten columns.
void BM_ImportCsvYardstick(benchmark::State& state) {
    const std::string& text = csvText();
    for (auto _ : state) {
        const std::vector<uint8_t> copy(text.begin(), text.end()); // the reader gets a copy too
        std::vector<std::vector<double>> columns(kColumns);
        for (auto& c : columns)
            c.reserve(kRows);
        const char* p = reinterpret_cast<const char*>(copy.data());
        const char* end = p + copy.size();
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* lineEnd = lf != nullptr ? lf : end;
            // The quoted header line is skipped, and only number lines are parsed.
            if (*p != '"') {
                for (int c = 0; c < kColumns && p < lineEnd; ++c) {
                    double v = 0.0;
                    // A cell that fails to parse leaves v at 0.0 and r.ptr at p. The scan to the
                    // next comma then steps past it, so every column still gets one value per row.
                    const auto r = std::from_chars(p, lineEnd, v);
                    columns[size_t(c)].push_back(v);
                    p = r.ptr;
                    while (p < lineEnd && *p != ',')
                        ++p;
                    // After the tenth cell this steps past the '\r' or lineEnd, which is harmless
                    // because the loop ends and p is reset below.
                    ++p;
                }
            }
            // Jumps past the '\n'. The text ends with CRLF, so after the last row p lands exactly
            // on end.
            p = lineEnd + 1;
        }
        benchmark::DoNotOptimize(columns.data());
        // Column 9 is filled last on every row, so its size shows whether every row was read in
        // full.
        if (columns[9].size() != size_t(kRows)) state.SkipWithError("columns missing");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ImportCsvYardstick)->Unit(benchmark::kMillisecond);

constexpr uint32_t kSpectrumRows = 12000;
constexpr uint16_t kBins = 256;

void BM_ExportSpectrumBinary(benchmark::State& state) {
    RegisterSignalClasses();
    InContext<BenchDoc> doc;
    BenchView view(doc);
    C2DTrace* spectrum = addBenchSpectrum(doc, kSpectrumRows, kBins);
    // The views are updated before the trace is made active, so the view already knows the
    // spectrum when it is picked.
    doc.UpdateAllViews(nullptr);
    view.logic.SetActiveTrace(spectrum);
    CDataFormat format;
    format.s.binary = true;
    format.s.headers = true;
    size_t written = 0;
    for (auto _ : state) {
        CMemStream out;
        if (!writeChartBinary(view.logic, format, {true, false}, out)) state.SkipWithError("export failed");
        benchmark::DoNotOptimize(out.bytes().data());
        written = out.bytes().size();
    }
    // The written bytes must at least cover the bins: 12000 * 256 * 2 = 6 144 000.
    didWork(state, written >= size_t(kSpectrumRows) * kBins * 2, "every bin written");
    state.SetBytesProcessed(state.iterations() * int64_t(kSpectrumRows) * kBins * 2);
}
BENCHMARK(BM_ExportSpectrumBinary)->Unit(benchmark::kMillisecond);

// The yardstick: one copy of the spectrum's bytes.
void BM_ExportSpectrumYardstick(benchmark::State& state) {
    // The same 6 144 000 bytes as the spectrum's bins, all set to 7.
    const std::vector<uint8_t> bins(size_t(kSpectrumRows) * kBins * 2, 7);
    for (auto _ : state) {
        // A new vector each pass, so every insert allocates and copies the whole block, much like
        // the export's fresh stream.
        std::vector<uint8_t> out;
        out.insert(out.end(), bins.begin(), bins.end());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bins.size()));
}
BENCHMARK(BM_ExportSpectrumYardstick)->Unit(benchmark::kMillisecond);

} // namespace
