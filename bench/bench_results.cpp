// Results tables: appending rows to an open table whose view follows every new
// row, and exporting the table. Both should grow linearly with the row count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "DidWork.h"
#include "PairedTiming.h"
#include "shell/ResultDoc.h"
#include "shell/ResultViewLogic.h"
#include "support/InContext.h"

namespace {

const ResultColumnDesc kCols[] = {
    {9, 1, "filename", 12, 0, 0}, {10, 1, "units", 5, 0, 0},   {0, 1, "line", 5, 5, 0},
    {6, 1, "length", 8, 8, 1},    {1, 1, "diameter", 8, 8, 1}, {2, 1, "velocity", 8, 8, 2},
    {3, 1, "flow", 8, 8, 3},      {4, 1, "x", 5, 5, 0},        {5, 1, "y", 5, 5, 0},
    {7, 1, "av r", 6, 6, 1},      {8, 1, "%good", 6, 6, 0},
};

class NullCanvas : public ResultCanvas {
public:
    void DrawCellText(const CRect& cell, const std::string& text, bool) override {
        benchmark::DoNotOptimize(cell.left + int(text.size()));
    }
};

// A view as the screen has it: each new row scrolls to the end and redraws what shows.
class FollowingView : public CView {
public:
    explicit FollowingView(CResultDoc& doc) : m_logic(doc) { m_logic.SetClientSize(800, 600); }
    void OnUpdate(CView*, intptr_t hint, CObject*) override {
        if (hint == kResultHintRowAdded) m_logic.ScrollVertical(SB_BOTTOM);
        const CPoint o = m_logic.Origin();
        m_logic.doc().Draw(m_canvas, nullptr, o.y, o.y, o.y + 600);
    }

private:
    ResultViewLogic m_logic;
    NullCanvas m_canvas;
};

void fill(CResultDoc& doc, int rows) {
    CResultRecord r;
    r.m_text1 = "capillary-0001.vt1";
    r.m_text2 = "um";
    r.m_values.assign(9, 0.0);
    for (int i = 0; i < rows; ++i) {
        for (size_t v = 0; v < r.m_values.size(); ++v)
            r.m_values[v] = i * 0.37 + double(v);
        doc.AddRow(r);
    }
}

void BM_AppendRowsWithView(benchmark::State& state) {
    const int rows = int(state.range(0));
    int appended = 0;
    for (auto _ : state) {
        InContext<CResultDoc> doc;
        doc.m_bAutoDelete = false;
        doc.AddColumns(11, kCols);
        doc.UpdateTextMetrics(7, 16);
        FollowingView view(doc);
        doc.AddView(&view);
        fill(doc, rows);
        benchmark::DoNotOptimize(doc.RowCount());
        appended = doc.RowCount();
        doc.RemoveView(&view);
    }
    didWork(state, appended == rows, "every row appended");
    state.SetComplexityN(rows);
}
BENCHMARK(BM_AppendRowsWithView)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

// File/Export of the table to a file in /tmp: rows streamed into a temporary beside the
// target, synced and renamed over it. The export of an empty table, timed in turn with it,
// is the fixed cost of creating, syncing and renaming the file (empty_table_time);
// time_per_row is what each row adds to that, in seconds, and stays flat as the table grows.
void BM_ExportRows(benchmark::State& state) {
    const int rows = int(state.range(0));
    CResultDoc doc, empty;
    doc.AddColumns(11, kCols);
    empty.AddColumns(11, kCols);
    fill(doc, rows);
    const std::string path = "/tmp/vantrel-bench-export-" + std::to_string(::getpid()) + ".csv";
    const std::string emptyPath = path + ".empty.csv";
    bool exported = false, emptyExported = false;
    const paired::Medians m = paired::measure(
        state,
        [&] {
            exported = doc.ExportTo(path);
            benchmark::DoNotOptimize(exported);
        },
        [&] {
            emptyExported = empty.ExportTo(emptyPath);
            benchmark::DoNotOptimize(emptyExported);
        },
        1, paired::NoReset{}, paired::NoReset{},
        // Eleven columns a row: at least a byte each.
        [&] {
            return didWork(state, exported && fileBytes(path) >= uintmax_t(rows) * 11, "every row exported");
        },
        [&] { return didWork(state, emptyExported, "the empty table exported"); });
    std::remove(path.c_str());
    std::remove(emptyPath.c_str());
    state.counters["time_per_row"] = (m.ours - m.theirs) / rows;
    state.counters["empty_table_time"] = m.theirs;
}
BENCHMARK(BM_ExportRows)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
