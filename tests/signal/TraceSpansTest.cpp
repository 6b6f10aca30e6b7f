// The trace calculations that walk typed runs of samples, each against a
// direct reference that reads and writes one sample at a time through the
// vectors' own getValue and set (row views for rows), on random data of every
// element type: rings that wrap inside the range, ranges that touch both ends,
// ranges longer than one block of the faster walks. Results must be equal.

#include "signal/TraceSpans.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTestSupport.h"
#include "platform/base/KernelDispatch.h"
#include "signal/C2DTrace.h"
#include "signal/Fft.h"
#include "signal/SpectrumCleanup.h"
#include "signal/TraceFilters.h"
#include "signal/TraceSpectra.h"
#include "signal/TraceStats.h"
#include "signal/ZZTrace.h"

namespace {

// The eight one-dimensional element types; each sample-walking test runs once per type, so every
// typed run is compared.
constexpr int32_t kCodes[] = {SAMPLE_S8,  SAMPLE_U8,  SAMPLE_S16,   SAMPLE_U16,
                              SAMPLE_S32, SAMPLE_U32, SAMPLE_FLOAT, SAMPLE_DOUBLE};
// Element types of the rows of two-dimensional traces.
constexpr int32_t kRowCodes[] = {SAMPLE_2D_U8, SAMPLE_2D_U16, SAMPLE_2D_DOUBLE};

// A value the element type holds, now and then zero or the invalid marker -1;
// quarters in float and double. Quiet values stay between 20 and 119 but for
// the odd 0, -1 or 127.
double randomValue(int32_t code, std::mt19937& gen, bool quiet = false) {
    // One draw decides everything. u % 9 == 0 is tested first, so -1 comes only from draws that
    // fail that test and pass u % 17 == 0.
    const uint32_t u = gen();
    if (quiet) {
        const double outliers[] = {0.0, -1.0, 127.0};
        // About one quiet draw in 97 picks an outlier, with (u / 97) % 3 choosing which. The rest
        // lie from 20 to 119, so the limit-based cases reject only now and then.
        return u % 97 == 0 ? outliers[(u / 97) % 3] : double(20 + u % 100);
    }
    if (u % 9 == 0) return 0.0;
    if (u % 17 == 0) return -1.0;
    // The switch takes code % 8; float, double and any code matching no case take the default, a
    // value from -2500 to 2500.
    switch (code % 8) {
    case SAMPLE_S8:
        return double(int(u % 256) - 128);
    case SAMPLE_U8:
        return double(u % 256);
    case SAMPLE_S16:
        return double(int(u % 65536) - 32768);
    case SAMPLE_U16:
        return double(u % 65536);
    case SAMPLE_S32 % 8:
        // The draw read as signed covers the whole 32-bit range.
        return double(int32_t(u));
    case SAMPLE_U32 % 8:
        return double(u);
    default:
        return (int(u % 20001) - 10000) / 4.0;
    }
}

// Random samples with runs of zeros, a ring with its head somewhere inside.
std::unique_ptr<ZZTrace> randomTrace(int32_t code, uint32_t count, std::mt19937& gen, bool quiet = false) {
    auto t = std::make_unique<ZZTrace>(code, count);
    for (uint32_t i = 0; i < count; ++i)
        t->data->set(i, randomValue(code, gen, quiet));
    // Three runs of 1 to 6 zeros start at random places; % count lets a run cross the ring's end,
    // and runs may overlap.
    for (int run = 0; run < 3; ++run) {
        const uint32_t from = gen() % count, len = 1 + gen() % 6;
        for (uint32_t k = 0; k < len; ++k)
            t->data->set((from + k) % count, 0.0);
    }
    t->wrap = 1;
    // The head lands anywhere, so walks in ring order start mid-array and wrap.
    t->head = gen() % count;
    return t;
}

std::unique_ptr<C2DTrace> randomRows(int32_t code, uint32_t rows, uint16_t width, std::mt19937& gen) {
    auto t = std::make_unique<C2DTrace>(code, rows, width);
    for (uint32_t r = 0; r < rows; ++r) {
        // The row view is owned here and deleted at the end of each row; writes through it land in
        // the trace's row.
        std::unique_ptr<CdataVect> row(t->data->getArray(r));
        // std::abs turns the -1 marker and other negative values positive, so these rows never
        // hold negative values.
        for (uint32_t j = 0; j < width; ++j)
            row->set(j, std::abs(randomValue(code, gen)));
        // Each row's value is set to its width.
        t->rowValues->set(r, double(width));
    }
    return t;
}

std::vector<double> samplesOf(const ZZTrace& t) {
    return valuesOf(*t.data);
}

std::vector<double> readRow(CdataVect& data, uint32_t row) {
    std::unique_ptr<CdataVect> view(data.getArray(row));
    // Element 0 is read with the rest; callers that treat only elements 1 and up skip it
    // themselves.
    std::vector<double> v(data.width);
    for (uint32_t j = 0; j < data.width; ++j)
        v[j] = view->getValue(j);
    return v;
}

void writeRow(CdataVect& data, uint32_t row, const std::vector<double>& v) {
    std::unique_ptr<CdataVect> view(data.getArray(row));
    // Copies as many values as both the vector and the row hold, so a longer spectrum is cut to a
    // narrower row and a shorter vector leaves the row's tail as it was.
    for (uint32_t j = 0; j < std::min<size_t>(v.size(), data.width); ++j)
        view->set(j, v[j]);
}

// All rows end to end, element 0 included, so whole traces compare as one vector.
std::vector<double> rowsOf(const ZZTrace& t) {
    std::vector<double> v;
    for (uint32_t r = 0; r < t.data->count; ++r)
        for (double x : readRow(*t.data, r))
            v.push_back(x);
    return v;
}

std::unique_ptr<ZZTrace> copyOf(const ZZTrace& t) {
    return std::unique_ptr<ZZTrace>(t.clone());
}

// ---------------------------------------------------------------- references

SelectionStats referenceStats(const ArtifactFilterSettings* s, const ZZTrace& t, int start, int end) {
    // Reads one sample at a time through getValue and passes each through ArtifactFilterSample,
    // with last and rejects carried from sample to sample; a sample used may have been replaced by
    // the filter.
    SelectionStats out;
    const uint32_t count = t.data->count;
    double sum = 0, max = -DBL_MAX, min = DBL_MAX, last = 0.0;
    uint32_t used = 0, visited = 0, i = uint32_t(start);
    int32_t rejects = 0;
    // The do-while visits at least one sample, so equal start and end walk the whole ring: start 0
    // and end 0 on ten samples visit ten. An end that is negative or past the count is never met,
    // so the walk stops after count samples.
    do {
        double value = t.data->getValue(i);
        // last starts from the first sample of the range, not from 0.
        if (visited == 0) last = value;
        if (ArtifactFilterSample(s, &last, &value, &rejects) == 1) {
            sum += value;
            max = value > max ? value : max;
            min = value < min ? value : min;
            ++used;
        }
        ++visited;
        if (++i >= count) i = 0;
    } while (int64_t(i) != end && visited < count);
    // With nothing used, every field keeps its default.
    if (used == 0) return out;
    const double a = t.yScale, b = t.yOffset;
    // Scale and offset are applied after summing: average = a × sum / used + b, and the offset is
    // added once to the scaled sum, not per sample. percentUsed is out of the samples visited, so
    // 252 used of 256 gives 98.4375.
    return {a * sum / used + b, a * max + b, a * min + b, used * 100.0 / visited, a * sum + b};
}

// Unlike the sample walk, the row walk tests the end before reading, so equal start and end give
// no rows, and an end never met stops after every row. Element 0 of each row is left out, max
// starts at 0 for the non-negative rows these tests build, and percentUsed is 100 whenever any
// element was seen.
SelectionStats referenceStats2D(const ZZTrace& t, int start, int end) {
    const uint32_t rows = t.data->count;
    double sum = 0, max = 0.0, min = DBL_MAX;
    uint64_t n = 0;
    int64_t r = start;
    for (uint32_t walked = 0; r != end && walked < rows; ++walked) {
        if (r >= int64_t(rows)) r = 0;
        const std::vector<double> row = readRow(*t.data, uint32_t(r));
        for (size_t c = 1; c < row.size(); ++c) {
            sum += row[c];
            max = row[c] > max ? row[c] : max;
            min = row[c] < min ? row[c] : min;
            ++n;
        }
        ++r;
    }
    return {n ? sum / double(n) : 0.0, max, min, n ? 100.0 : 0.0, sum};
}

void referenceSmooth(const ArtifactFilterSettings* s, CdataVect* data, int start, int end, double alpha) {
    const uint32_t count = data->count;
    // The start sample seeds y and is written back unchanged; at most count - 1 further samples
    // follow, stopping at end.
    double y = data->getValue(uint32_t(start));
    data->set(uint32_t(start), y);
    double last = 0.0;
    int32_t rejects = 0;
    int64_t i = int64_t(start) + 1;
    for (uint32_t step = 1; step < count; ++step) {
        if (i == end) break;
        if (i >= int64_t(count)) i = 0;
        double value = data->getValue(uint32_t(i));
        // last is seeded from the first sample after the start.
        if (step == 1) last = value;
        if (ArtifactFilterSample(s, &last, &value, &rejects) == 1) {
            // An accepted sample pulls y a fraction alpha toward it: y of 10 and a value of 20
            // with alpha 0.3 give 13. A rejected sample is written as the filter left it, and y
            // stays.
            y += (value - y) * alpha;
            data->set(uint32_t(i), y);
        } else {
            data->set(uint32_t(i), value);
        }
        ++i;
    }
}

// One output at a time: a doubled ring of the last samples read, read as late
// as the outputs allow.
void referenceFir1D(ZZTrace* src, ZZTrace* dst, int srcIdx, int dstIdx, int n,
                    const std::vector<int>& offsets, const std::vector<double>& coefs) {
    const int taps = int(offsets.size());
    const uint32_t srcCount = src->data->count, dstCount = dst->data->count;
    uint32_t rp = uint32_t(srcIdx) % srcCount, wp = uint32_t(dstIdx) % dstCount;
    // Clamping keeps offset 0 inside the span even when every tap lies on one side, so each window
    // always holds the output's own sample.
    const int maxOff = std::max(0, *std::max_element(offsets.begin(), offsets.end()));
    const int minOff = std::min(0, *std::min_element(offsets.begin(), offsets.end()));
    // L samples cover every offset; the first k = -minOff outputs have no earlier samples to use
    // and are copied straight.
    const int L = maxOff - minOff + 1, k = -minOff;
    // Each value sits twice, at slot and at slot + L, so L consecutive slots from any start below
    // L need no wrap.
    std::vector<double> ring(size_t(2) * size_t(L), 0.0);
    int64_t rel = 0;
    auto readNext = [&]() {
        const double v = src->data->getValue(rp);
        const size_t slot = size_t(rel % L);
        ring[slot] = ring[slot + size_t(L)] = v;
        ++rel;
        rp = rp + 1 >= srcCount ? 0 : rp + 1;
        return v;
    };
    auto write = [&](double v) {
        dst->data->set(wp, v);
        wp = wp + 1 >= dstCount ? 0 : wp + 1;
    };
    // When n is no greater than the lead, the copies are the whole output.
    const int lead = std::min(k, n);
    for (int j = 0; j < lead; ++j)
        write(readNext());
    if (lead == n) return;
    // The first window needs L samples, after which output j's own sample is at slot (j - k) % L +
    // k. For offsets -1, 0, 1, L is 3 and k is 1: output 0 copies sample 0, samples 1 and 2 are
    // read, and output 1 takes slots 0 to 2 with sample 1 in the middle.
    while (rel < L)
        readNext();
    for (int j = k; j < n; ++j) {
        write(FirTapSum(ring.data() + size_t((j - k) % L) + size_t(k), offsets.data(), coefs.data(), taps));
        // A sample is read only when the next output needs it, so an in-place run at another index
        // reads back outputs already written over samples it has yet to read, and TraceFir1D must
        // keep that order. No sample past the last window is read.
        if (j + 1 < n) readNext();
    }
}

void referenceFir2D(ZZTrace* src, ZZTrace* dst, int srcRow, int dstRow, int nRows,
                    const std::vector<int>& offsets, const std::vector<double>& coefs) {
    const int maxOff = std::max(0, *std::max_element(offsets.begin(), offsets.end()));
    const int minOff = std::min(0, *std::min_element(offsets.begin(), offsets.end()));
    const int L = maxOff - minOff + 1, lead = -minOff, width = src->data->width;
    // A span at least as wide as the row leaves the destination untouched, and TraceFir2D must do
    // the same.
    if (L >= width) return;
    uint32_t sr = uint32_t(srcRow), dr = uint32_t(dstRow);
    for (int r = 0; r < nRows; ++r) {
        // Elements 1 and up go into a zero-padded buffer at lead, so taps reaching past either end
        // read 0; element 0 keeps the source row's value.
        std::vector<double> row = readRow(*src->data, sr), padded(size_t(width - 1 + L), 0.0);
        std::copy(row.begin() + 1, row.end(), padded.begin() + lead);
        for (int e = 1; e < width; ++e)
            row[size_t(e)] =
                FirTapSum(padded.data() + lead + (e - 1), offsets.data(), coefs.data(), int(offsets.size()));
        // The row has the source's width, and writeRow cuts it to the destination's.
        writeRow(*dst->data, dr, row);
        // Source and destination rows wrap on their own counts.
        sr = sr + 1 >= src->data->count ? 0 : sr + 1;
        dr = dr + 1 >= dst->data->count ? 0 : dr + 1;
    }
}

void referencePowerSpectrum(C2DTrace* dst, ZZTrace* src, int n) {
    CFft fft;
    ASSERT_TRUE(fft.Init(n));
    const uint32_t srcCount = src->data->count;
    std::vector<double> buffer(size_t(2) * size_t(n));
    uint32_t pos = src->head;
    // Each row transforms 2n samples starting at pos, wrapping at the ring's end sample by sample,
    // so one block may cover the ring more than once; the next row starts 2n samples further on.
    for (uint32_t r = 0; r < dst->data->count; ++r) {
        pos %= srcCount;
        uint32_t p = pos;
        for (double& b : buffer) {
            b = src->data->getValue(p);
            p = p + 1 >= srcCount ? 0 : p + 1;
        }
        // The n power bins are written over the front of the buffer. Resizing to n writes just
        // those bins, and resizing back restores room for the next block.
        fft.RealPowerSpectrum(buffer.data(), buffer.data());
        buffer.resize(size_t(n));
        writeRow(*dst->data, r, buffer);
        buffer.resize(size_t(2) * size_t(n));
        // Each row's value is 1 / (2 × interval), which is 500 for an interval of 0.001.
        dst->rowValues->set(r, 1.0 / (2.0 * src->sampleInterval));
        pos += uint32_t(2 * n);
    }
}

template <class F> void referenceWalkRows(C2DTrace* t, int row, int nRows, F&& treat) {
    for (int i = 0; i < nRows; ++i) {
        // The whole row, element 0 included, is handed to the treatment.
        std::vector<double> buf = readRow(*t->data, uint32_t(row));
        treat(buf.data(), int(buf.size()));
        writeRow(*t->data, uint32_t(row), buf);
        row = row + 1 >= int(t->data->count) ? 0 : row + 1;
    }
}

struct FilterCase {
    const char* what;
    ArtifactFilterSettings settings;
    // none passes a null settings pointer instead of the settings, while chart defaults pass
    // default-built settings.
    bool none;
};

std::vector<FilterCase> filterCases() {
    std::vector<FilterCase> cases = {{"none", {}, true}, {"chart defaults", {}, false}};
    ArtifactFilterSettings s;
    s.lowAction = 0, s.lowLimit = -50, s.highAction = 1, s.highLimit = 3000, s.highPercent = 0;
    cases.push_back({"absolute limits", s, false});
    // Each case starts again from default settings, so only the fields it sets differ.
    s = {};
    s.lowAction = 1, s.lowLimit = 40, s.lowPercent = 1, s.invalidAction = 1;
    cases.push_back({"low percent, invalid repeated", s, false});
    s = {};
    s.highAction = 0, s.highLimit = 250, s.highPercent = 1, s.lowPercent = 1, s.invalidAction = 2;
    cases.push_back({"high percent, rejections carried", s, false});
    s = {};
    s.lowAction = 2, s.highAction = 2, s.invalidAction = 2, s.lowPercent = 1;
    cases.push_back({"every test off, percent", s, false});
    // Limits that quiet traces fail only now and then, replaced or skipped.
    s = {};
    s.lowAction = 1, s.lowLimit = 10, s.highAction = 1, s.highLimit = 126, s.highPercent = 0,
    s.invalidAction = 1;
    cases.push_back({"outliers repeated", s, false});
    // With the low test off but in percent mode, rejections in a row count across samples.
    s.lowAction = 2, s.lowPercent = 1, s.highAction = 0, s.invalidAction = 0;
    cases.push_back({"outliers skipped, rejections carried", s, false});
    // Limits between whole numbers, a marker no whole element equals, limits that pass everything.
    s = {};
    // Limits of 20.5 and 118.5 fall between whole numbers, so no integer sample sits exactly on a
    // limit, and a marker of 300.25 matches no whole element.
    s.lowAction = 1, s.lowLimit = 20.5f, s.highAction = 0, s.highLimit = 118.5f, s.highPercent = 0;
    s.invalidValue = 300.25;
    cases.push_back({"fractional limits", s, false});
    s = {};
    // A NaN low limit and an infinite high limit, with a marker of 1e300, are limits no sample
    // fails.
    s.lowAction = 0, s.lowLimit = std::numeric_limits<float>::quiet_NaN(), s.highAction = 0,
    s.highPercent = 0;
    s.highLimit = std::numeric_limits<float>::infinity(), s.invalidValue = 1e300;
    cases.push_back({"limits nothing fails", s, false});
    return cases;
}

std::vector<std::pair<int, int>> rangesOf(uint32_t count, std::mt19937& gen) {
    const int c = int(count);
    const int a = int(gen() % count), b = int(gen() % count);
    // Ten ranges: equal ends at (0, 0) and (c-1, c-1), (0, c-1) for all but the last, (c-1, 1)
    // across the end, random ranges both ways, a negative end, ends at and past the count, and c/2
    // to c/2 - 1, all but one sample, wrapping round. With a count of 1 several of these coincide.
    return {{0, 0}, {0, c - 1}, {c - 1, 1}, {c - 1, c - 1}, {a, b},
            {b, a}, {a, -1},    {a, c + 3}, {a, c},         {c / 2, c / 2 - 1}};
}

} // namespace

// ---------------------------------------------------------------- statistics and smoothing

namespace {
// Declared here so the test below can run the walk once per kernel copy.
void expectSelectionStatisticsOfTheWalk();
} // namespace

// In both copies of the kernels.
TEST(TraceSpans, SelectionStatisticsEqualTheSampleBySampleWalk) {
    for (KernelCopy copy : {KernelCopy::Default, KernelCopy::Avx2}) {
        // Limits dispatch to the given copy, so the default and the AVX2 kernels are both checked
        // against the same walk.
        LimitKernelCopies(copy);
        expectSelectionStatisticsOfTheWalk();
    }
}

namespace {
void expectSelectionStatisticsOfTheWalk() {
    std::mt19937 gen(1);
    for (int32_t code : kCodes) {
        // Counts run from a single sample to 20000, more than one block of the fast walks. Long
        // traces use quiet data, so limits reject only now and then and runs of passing samples
        // are long.
        for (uint32_t count : {1u, 70u, 1000u, 5000u, 20000u}) {
            auto t = randomTrace(code, count, gen, count >= 1000);
            // A scale of 0.5 and an offset of 3 make the order of scaling and offsetting show in
            // the results.
            t->setScale(0.5);
            t->setOffset(3);
            for (const auto& f : filterCases()) {
                const ArtifactFilterSettings* s = f.none ? nullptr : &f.settings;
                for (auto [start, end] : rangesOf(count, gen)) {
                    const SelectionStats got = TraceSelectionStatsOf(s, *t, start, end);
                    const SelectionStats want = referenceStats(s, *t, start, end);
                    // Compared exactly, not within a tolerance, so a kernel that adds in another
                    // order can differ in the last bit.
                    EXPECT_EQ(
                        (std::vector<double>{got.average, got.max, got.min, got.percentUsed, got.sum}),
                        (std::vector<double>{want.average, want.max, want.min, want.percentUsed, want.sum}))
                        << "code " << code << " count " << count << " " << f.what << " " << start << ".."
                        << end << (KernelCopyLimit() == KernelCopy::Avx2 ? " avx2" : " default");
                }
            }
        }
    }
}
} // namespace

TEST(TraceSpans, RejectionsBeforeSamplesThatPassDoNotCountAfterThem) {
    // Two invalid samples end one block of the fast walk, the next block passes,
    // then two more: with the count cleared by the passing samples all four are
    // skipped; the third in a row would have been taken.
    ZZTrace t(SAMPLE_S16, 256);
    t.data->fill(50);
    for (uint32_t i : {62u, 63u, 128u, 129u})
        t.data->set(i, -1.0);
    ArtifactFilterSettings s;
    s.lowAction = 2, s.lowPercent = 1, s.highAction = 2, s.invalidAction = 0;
    const SelectionStats got = TraceSelectionStatsOf(&s, t, 0, 0);
    // The range 0 to 0 walks all 256 samples; four rejected leave 252 used, 98.4375 percent, and a
    // sum of 12600.
    EXPECT_EQ(got.percentUsed, 252 * 100.0 / 256);
    EXPECT_EQ(got.sum, 252 * 50.0);
}

TEST(TraceSpans, RowStatisticsEqualTheRowByRowWalk) {
    std::mt19937 gen(2);
    for (int32_t code : kRowCodes) {
        auto t = randomRows(code, 9, 7, gen);
        // Nine rows of seven elements, six of them counted in each row.
        for (auto [start, end] : rangesOf(9, gen)) {
            const SelectionStats got = TraceSelectionStatsOf(nullptr, *t, start, end);
            const SelectionStats want = referenceStats2D(*t, start, end);
            EXPECT_EQ((std::vector<double>{got.average, got.max, got.min, got.percentUsed, got.sum}),
                      (std::vector<double>{want.average, want.max, want.min, want.percentUsed, want.sum}))
                << "code " << code << " " << start << ".." << end;
        }
    }
}

TEST(TraceSpans, RcSmoothingEqualsTheSampleBySampleWalk) {
    std::mt19937 gen(3);
    for (int32_t code : kCodes) {
        // Quiet data for even element codes and full-range data for odd ones, with a smoothing
        // factor of 0.3 throughout.
        auto t = randomTrace(code, 300, gen, code % 2 == 0);
        for (const auto& f : filterCases()) {
            const ArtifactFilterSettings* s = f.none ? nullptr : &f.settings;
            for (auto [start, end] : rangesOf(300, gen)) {
                if (start < 0 || start >= 300) continue;
                auto got = copyOf(*t), want = copyOf(*t);
                TraceRcSmooth1D(s, got->data, start, end, 0.3);
                referenceSmooth(s, want->data, start, end, 0.3);
                EXPECT_EQ(samplesOf(*got), samplesOf(*want))
                    << "code " << code << " " << f.what << " " << start << ".." << end;
            }
        }
    }
}

TEST(TraceSpans, RowSumsAndMinimumShiftsEqualTheElementWalks) {
    std::mt19937 gen(4);
    for (int32_t code : kRowCodes) {
        auto src = randomRows(code, 12, 9, gen);
        std::unique_ptr<CdataVect> empty(src->data->getArray(4));
        empty->set(0u, 0.0); // a row whose element 0 is 0 counts as empty for the shift
        ZZTrace sums(SAMPLE_DOUBLE, 12);
        // Sums leave element 0 out, as the check below does.
        TraceRowSums(&sums, src.get());
        for (uint32_t r = 0; r < 12; ++r) {
            const std::vector<double> row = readRow(*src->data, r);
            double sum = 0.0;
            for (size_t c = 1; c < row.size(); ++c)
                sum += row[c];
            EXPECT_EQ(sums.data->getValue(r), sum) << "code " << code << " row " << r;
        }
        ZZTrace shifts(SAMPLE_FLOAT, 7);
        // Source rows 10, 11 and 0 to 6 go to outputs 5, 6 and 0 to 6, so outputs 5 and 6 are
        // written twice.
        TraceRowMinimumShift(src.get(), &shifts, 10, 5, 9); // source rows 10, 11, 0 ...; outputs wrap at 7
        double gap = 1;
        for (uint32_t i = 0; i < 9; ++i) {
            const std::vector<double> row = readRow(*src->data, (10 + i) % 12);
            double want = 0.0;
            // Each empty row adds one to gap; the next row with data divides its shift by gap and
            // then resets it. The least value at element 3 after one empty row gives ((3 - 1) - 4)
            // / 2 = -1.
            if (row[0] == 0.0) {
                gap += 1;
            } else {
                const auto least = std::min_element(row.begin() + 1, row.end());
                want = ((double(least - row.begin()) - 1.0) - 4.0) / gap;
                gap = 1;
            }
            if (i + 7 >= 9) { // the last write to each output
                // The outputs are floats, so the expected value is rounded to float as well.
                EXPECT_EQ(shifts.data->getValue((5 + i) % 7), float(want)) << "code " << code << " row " << i;
            }
        }
    }
}

// ---------------------------------------------------------------- filters

TEST(TraceSpans, FirFilterEqualsOneOutputAtATime) {
    std::mt19937 gen(5);
    for (int round = 0; round < 160; ++round) {
        const int32_t srcCode = kCodes[gen() % 8], dstCode = kCodes[gen() % 8];
        // Every eighth round uses 5000 samples, more than one block; the other rounds use 20 to
        // 319.
        const uint32_t count = round % 8 == 0 ? 5000 : 20 + gen() % 300;
        const bool inPlace = round % 2 == 0;
        auto src = randomTrace(srcCode, count, gen);
        // Even rounds filter in place; the others write to a trace of 10 to 409 samples, whose
        // ring wraps at its own count.
        auto dst = inPlace ? nullptr : randomTrace(dstCode, 10 + gen() % 400, gen);
        // Taps at any offsets, in any order, some repeated; now and then the built-in filter.
        std::vector<int> offsets;
        std::vector<double> coefs;
        if (round % 5 == 0) {
            offsets.assign(kLowPass21Offsets, kLowPass21Offsets + 21);
            coefs.assign(kLowPass21Coefs, kLowPass21Coefs + 21);
        } else {
            const int taps = 1 + int(gen() % 9);
            for (int t = 0; t < taps; ++t) {
                offsets.push_back(int(gen() % 13) - 6);
                // Offsets from -6 to 6, and coefficients in steps of 1/256 from -1000/256 to
                // 1000/256.
                coefs.push_back((int(gen() % 2001) - 1000) / 256.0);
            }
        }
        const int srcIdx = int(gen() % count);
        // In place, at the same index (as the chart filters), near it or anywhere.
        const int dstIdx = !inPlace         ? int(gen() % dst->data->count)
                           : round % 3 == 0 ? srcIdx
                           : round % 3 == 1 ? int((srcIdx + count + gen() % 9 - 4) % count)
                                            : int(gen() % count);
        // Ranges short, around the whole ring and beyond it.
        const int n = round % 4 == 0 ? int(count) - int(gen() % 3) : 1 + int(gen() % (2 * count));
        // n is close to the count every fourth round, otherwise 1 to twice the count, so the
        // outputs may go round a ring and overwrite earlier outputs.
        ZZTrace* target = inPlace ? src.get() : dst.get();
        // Both expected traces are copied before TraceFir1D runs, so the reference starts from the
        // same samples.
        auto wantSrc = copyOf(*src), wantDst = copyOf(*target);
        TraceFir1D(src.get(), target, srcIdx, dstIdx, n, offsets.data(), coefs.data(), int(offsets.size()));
        referenceFir1D(wantSrc.get(), inPlace ? wantSrc.get() : wantDst.get(), srcIdx, dstIdx, n, offsets,
                       coefs);
        EXPECT_EQ(samplesOf(*target), samplesOf(inPlace ? *wantSrc : *wantDst))
            << "round " << round << " codes " << srcCode << " " << dstCode << " count " << count << " from "
            << srcIdx << " to " << dstIdx << " n " << n << " taps " << offsets.size();
    }
}

TEST(TraceSpans, RowFirFilterEqualsTheRowByRowFilter) {
    std::mt19937 gen(6);
    // Taps from -2 to 3 span six elements, fewer than the row's 11 filtered ones, so the filter
    // runs.
    const std::vector<int> offsets = {-2, 1, 0, 3, -1};
    const std::vector<double> coefs = {0.5, -0.25, 1, 0.125, 2};
    for (int32_t srcCode : kRowCodes)
        for (int32_t dstCode : kRowCodes) {
            auto src = randomRows(srcCode, 6, 12, gen);
            // A destination of another type is only 9 wide against the source's 12, so filtered
            // rows are cut. Starting at rows 4 and 3, the seven rows wrap in both the six-row
            // source and the five-row destination.
            auto dst = randomRows(dstCode, 5, uint16_t(srcCode == dstCode ? 12 : 9), gen);
            auto want = copyOf(*dst);
            TraceFir2D(src.get(), dst.get(), 4, 3, 7, offsets.data(), coefs.data(), 5);
            referenceFir2D(src.get(), want.get(), 4, 3, 7, offsets, coefs);
            EXPECT_EQ(rowsOf(*dst), rowsOf(*want)) << srcCode << " into " << dstCode;
        }
}

TEST(TraceSpans, ZeroFillingEqualsTheSampleBySampleWalks) {
    std::mt19937 gen(7);
    for (int32_t code : kCodes) {
        auto t = randomTrace(code, 200, gen);
        const uint32_t count = 200, head = t->head;
        // Positions count from the head, so every walk goes in ring order.
        auto at = [&](uint32_t pos) { return (head + pos) % count; };
        auto forward = copyOf(*t), backward = copyOf(*t), line = copyOf(*t);
        TraceFillZerosForward(forward.get());
        TraceFillZerosBackward(backward.get());
        TraceInterpolateZeros(line.get());
        auto wantForward = copyOf(*t), wantBackward = copyOf(*t), wantLine = copyOf(*t);
        double last = 0.0;
        for (uint32_t pos = 0; pos < count; ++pos) {
            // Forward: a zero takes the last nonzero value, and zeros before any nonzero value
            // stay 0; nothing carries round from the ring's end.
            const double v = wantForward->data->getValue(at(pos));
            v == 0.0 ? wantForward->data->set(at(pos), last) : void(last = v);
        }
        last = 0.0;
        // Backward is the same walk, from the last position down.
        for (uint32_t pos = count; pos-- > 0;) {
            const double v = wantBackward->data->getValue(at(pos));
            v == 0.0 ? wantBackward->data->set(at(pos), last) : void(last = v);
        }
        bool seen = false;
        uint32_t lastPos = 0;
        for (uint32_t pos = 0; pos < count; ++pos) {
            const double v = wantLine->data->getValue(at(pos));
            if (v == 0.0) continue;
            if (seen) {
                const double from = wantLine->data->getValue(at(lastPos));
                const double step = (v - from) / double(pos - lastPos);
                double filled = from;
                // The fill adds step to a running value, which can differ in the last bit from
                // computing each point afresh.
                for (uint32_t p = lastPos + 1; p < pos; ++p)
                    wantLine->data->set(at(p), filled += step);
            }
            seen = true;
            lastPos = pos;
        }
        EXPECT_EQ(samplesOf(*forward), samplesOf(*wantForward)) << "code " << code;
        EXPECT_EQ(samplesOf(*backward), samplesOf(*wantBackward)) << "code " << code;
        EXPECT_EQ(samplesOf(*line), samplesOf(*wantLine)) << "code " << code;
    }
}

TEST(TraceSpans, RatioAndGateEqualTheSampleBySampleWalks) {
    std::mt19937 gen(8);
    for (int32_t code : kCodes) {
        // Lengths 5000, 5100, 5003 and 4999, so only the output's 4999 samples are written; the
        // other inputs may be of other types.
        auto a = randomTrace(code, 5000, gen), b = randomTrace(kCodes[gen() % 8], 5100, gen);
        auto c = randomTrace(kCodes[gen() % 8], 5003, gen), out = randomTrace(kCodes[gen() % 8], 4999, gen);
        auto want = copyOf(*out);
        TraceDiffRatio(a.get(), b.get(), c.get(), out.get());
        for (uint32_t i = 0; i < 4999; ++i) {
            const double cv = c->data->getValue(i);
            want->data->set(i, cv == 0.0 ? 0.0 : (a->data->getValue(i) - b->data->getValue(i)) / cv * 1000.0);
        }
        EXPECT_EQ(samplesOf(*out), samplesOf(*want)) << "code " << code;
        // The ratio into one of its own inputs.
        auto self = copyOf(*a), wantSelf = copyOf(*a);
        // The output is input a itself; the reference reads each sample before replacing it.
        TraceDiffRatio(self.get(), b.get(), c.get(), self.get());
        for (uint32_t i = 0; i < 5000; ++i) {
            const double cv = c->data->getValue(i);
            const double v =
                cv == 0.0 ? 0.0 : (wantSelf->data->getValue(i) - b->data->getValue(i)) / cv * 1000.0;
            wantSelf->data->set(i, v);
        }
        EXPECT_EQ(samplesOf(*self), samplesOf(*wantSelf)) << "code " << code;

        // A gate of another trace over more than a block, and a trace gating itself.
        for (bool itself : {false, true}) {
            auto target = copyOf(*a), gate = itself ? nullptr : copyOf(*b);
            ZZTrace* g = itself ? target.get() : gate.get();
            auto wantTarget = copyOf(*target), wantGate = copyOf(*g);
            ZZTrace* wg = itself ? wantTarget.get() : wantGate.get();
            // 9000 samples from target index 4990 and gate index 17 go round the 5000-sample
            // target almost twice.
            TraceGateBelow(target.get(), g, 10.0, 4990, 17, 9000);
            uint32_t ti = 4990, gi = 17;
            for (int i = 0; i < 9000; ++i) {
                // When the trace gates itself, wg is wantTarget, so a sample zeroed early gates
                // later visits to it with 0, which is below 10.
                if (wg->data->getValue(gi) < 10.0) wantTarget->data->set(ti, 0.0);
                ti = (ti + 1) % wantTarget->data->count;
                gi = (gi + 1) % wg->data->count;
            }
            EXPECT_EQ(samplesOf(*target), samplesOf(*wantTarget)) << "code " << code << " itself " << itself;
        }
    }
}

// ---------------------------------------------------------------- spectra and clean-up

TEST(TraceSpans, PowerSpectraEqualTheBlockByBlockTransform) {
    std::mt19937 gen(9);
    for (int32_t code : kCodes)
        for (int32_t rowCode : kRowCodes) {
            // 64 bins; the ring wraps inside a block, or is shorter than one; a destination
            // narrower than the spectrum too.
            auto src = randomTrace(code, rowCode == SAMPLE_2D_U16 ? 100 : 1000, gen);
            // 64 bins take 128 samples per row. Nine rows need 1152 samples, more than 1000, so
            // the ring wraps inside a block, and the 100-sample ring is shorter than a single
            // block.
            src->setSampleInterval(0.001);
            // Rows 40 wide hold fewer than the 64 bins, so the spectrum is cut.
            const uint16_t width = rowCode == SAMPLE_2D_U8 ? 40 : 64;
            C2DTrace got(rowCode, 9, width), want(rowCode, 9, width);
            TracePowerSpectrum(&got, src.get(), 64);
            referencePowerSpectrum(&want, src.get(), 64);
            EXPECT_EQ(rowsOf(got), rowsOf(want)) << "code " << code << " rows " << rowCode;
            EXPECT_EQ(valuesOf(*got.rowValues), valuesOf(*want.rowValues));
        }
}

TEST(TraceSpans, RowCleanUpEqualsTheRowByRowWalk) {
    std::mt19937 gen(10);
    for (int32_t code : kRowCodes) {
        auto t = randomRows(code, 20, 32, gen);
        // A threshold that some rows' bands pass.
        const int threshold = code == SAMPLE_2D_U8 ? 100 : code == SAMPLE_2D_U16 ? 20000 : 1000;
        const PedestalParams p{.nOverThresh = 2, .ped1 = 10, .ped2 = 60, .ped3 = 90};
        struct Walk {
            const char* what;
            std::function<void(C2DTrace*)> ours;
            std::function<void(double*, int)> treat;
        };
        std::vector<double> hist(32, 0.0);
        // Rows 17 to 22 on a 20-row trace wrap to 0, 1 and 2.
        const std::vector<Walk> walks = {
            {"pedestal", [&](C2DTrace* x) { TraceCutPedestal(x, 17, 6, threshold, p); },
             [&](double* s, int n) { CutSpectrumPedestal(s, n, threshold, p); }},
            {"spikes", [](C2DTrace* x) { TraceCutPsdArtifacts(x, 17, 6, 1.5); },
             [](double* s, int n) { CutSpectrumSpikes(s, n, 1.5); }},
            {"histogram", [](C2DTrace* x) { TraceDpsHistogram(x, 17, 6); },
             [&](double* s, int n) {
                 // The histogram goes into a buffer the size of the row's 32 elements and is
                 // copied back over the whole row.
                 DpsHistogram(s, hist.data(), n);
                 std::copy(hist.begin(), hist.end(), s);
             }},
        };
        for (const Walk& w : walks) {
            auto got = copyOf(*t), want = copyOf(*t);
            w.ours(static_cast<C2DTrace*>(got.get()));
            referenceWalkRows(static_cast<C2DTrace*>(want.get()), 17, 6, w.treat);
            EXPECT_EQ(rowsOf(*got), rowsOf(*want)) << w.what << " code " << code;
        }
        // Rows cut to their own average into another trace, and halved.
        for (int32_t dstCode : kRowCodes) {
            auto dst = randomRows(dstCode, 7, 24, gen);
            auto want = copyOf(*dst);
            // Source rows 18, 19 and 0 to 6 go to destination rows 5, 6 and 0 to 6; the reference
            // writes in the same order, so the later writes to rows 5 and 6 win.
            TraceCutToAverage(t.get(), dst.get(), 18, 5, 9);
            for (int i = 0; i < 9; ++i) {
                std::vector<double> row = readRow(*t->data, (18 + i) % 20);
                // Element 0 is left out of the averaging but written with the rest; rows 32 wide
                // are cut to 24.
                CutToAverage(row.data() + 1, row.data() + 1, int(row.size()) - 1);
                writeRow(*want->data, (5 + i) % 7, row);
            }
            EXPECT_EQ(rowsOf(*dst), rowsOf(*want)) << "cut to average " << code << " into " << dstCode;
            auto halves = randomRows(dstCode, 20, 16, gen);
            auto wantHalves = copyOf(*halves);
            TraceBinRows(t.get(), halves.get(), 20, 2);
            for (uint32_t r = 0; r < 20; ++r) {
                const std::vector<double> in = readRow(*t->data, r);
                std::vector<double> out(16);
                out[0] = in[0];
                // Element 0 is copied, and element j of 16 averages source elements 2j and 2j + 1,
                // so the last takes elements 30 and 31.
                for (size_t j = 1; j < 16; ++j)
                    out[j] = (in[2 * j] + in[2 * j + 1]) / 2;
                writeRow(*wantHalves->data, r, out);
            }
            EXPECT_EQ(rowsOf(*halves), rowsOf(*wantHalves)) << "halved " << code << " into " << dstCode;
        }
    }
}

TEST(TraceSpans, SamplesCutToTheirAverageEqualTheSampleWalk) {
    std::mt19937 gen(11);
    for (int32_t code : kCodes) {
        auto src = randomTrace(code, 300, gen), dst = randomTrace(kCodes[gen() % 8], 250, gen);
        auto want = copyOf(*dst);
        // The source from 120 has 180 samples left and the destination from 30 has 220, so 180 of
        // the 400 are written and neither wraps.
        TraceCutToAverage(src.get(), dst.get(), 120, 30, 400); // up to the end of the shorter
        std::vector<double> buf;
        for (uint32_t i = 0; i < 180; ++i)
            buf.push_back(src->data->getValue(120 + i));
        CutToAverage(buf.data(), buf.data(), int(buf.size()));
        for (uint32_t i = 0; i < 180; ++i)
            want->data->set(30 + i, buf[i]);
        EXPECT_EQ(samplesOf(*dst), samplesOf(*want)) << "code " << code;
    }
}

// ---------------------------------------------------------------- the runs themselves

TEST(TraceSpans, ARangeIsTheRunsUpToTheEndAndFromTheStart) {
    struct Case {
        uint32_t count, first;
        size_t n;
        std::vector<std::pair<size_t, size_t>> runs;
    };
    // A start past the count is taken modulo it, so 13 becomes 3; more than count samples make
    // further whole passes; an n or a count of 0 gives no run.
    const std::vector<Case> cases = {
        {10, 3, 4, {{3, 4}}},   {10, 7, 5, {{7, 3}, {0, 2}}},
        {10, 0, 10, {{0, 10}}}, {10, 9, 10, {{9, 1}, {0, 9}}},
        {10, 13, 2, {{3, 2}}},  {4, 1, 10, {{1, 3}, {0, 4}, {0, 3}}},
        {10, 5, 0, {}},         {0, 0, 5, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<size_t, size_t>> runs;
        forEachRingRun(c.count, c.first, c.n, [&](size_t pos, size_t len) { runs.emplace_back(pos, len); });
        EXPECT_EQ(runs, c.runs) << c.count << " " << c.first << " " << c.n;
    }
}
