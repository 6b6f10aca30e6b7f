/*
 * Provides chart calculations on ZZTrace and C2DTrace data in a ZchartDoc. They fall into derived
 * traces (derivative, sum or difference, square, power spectrum, a spectrum binned to half width),
 * in-place edits of a selection (smoothing, normalising, spectrum cleanup), a statistics row for
 * the results table, and a spectrum turned into 16-bit pixels. A selection is a first and last
 * index into the trace's ring, and selectionCount wraps it past the end when last is not after
 * first. A trace without data gives null, false or no change, and every function that adds a trace
 * marks the document modified.
 */
#include "charts/TraceCalculations.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "charts/ZchartDoc.h"
#include "shell/TraceStatsResults.h"
#include "signal/C2DTrace.h"
#include "signal/DopplerSettings.h"
#include "signal/SampleConvert.h"
#include "signal/SpectrumCleanup.h"
#include "signal/TraceSpans.h"
#include "signal/TraceSpectra.h"
#include "signal/TraceStats.h"

namespace tracecalc {

namespace {

bool hasData(const ZZTrace& t) {
    return t.data != nullptr && t.data->count > 0;
}

// The active trace's samples as doubles in a new double trace with its settings.
ZZTrace* addDoubleCopy(ZchartDoc& doc, const ZZTrace& active, bool update) {
    if (!hasData(active)) return nullptr;
    ZZTrace* t = doc.NewTrace(SAMPLE_DOUBLE, active.data->count, update);
    if (t == nullptr) return nullptr;
    t->copySettings(active);
    t->data->copyFrom(0, active.data, active.data->count, 0);
    return t;
}

} // namespace

// With 100 samples, first 90 and last 10 give 100 - 90 + 10 = 20; first equal to last gives the
// whole ring, 100.
int32_t selectionCount(int32_t first, int32_t last, uint32_t samples) {
    if (last > first) return last - first;
    return int32_t(samples) - first + last;
}

// Any choice outside the preset list, kSmoothingOther included, takes the typed time constant.
float smoothingTimeConstant(int choice, float typed) {
    if (choice >= 0 && choice < kSmoothingOther) return kSmoothingChoices[choice];
    return typed;
}

void smoothSelection(ZZTrace& trace, const SmoothingParams& p) {
    TraceRcSmooth(p.filter, &trace, p.first, p.last, p.timeConstant);
}

const ResultColumnDesc kChartResultsColumns[9] = {
    {0, 1, "filename", 20, 0, 0}, {1, 1, "trace", 15, 0, 0},    {2, 1, "start", 10, 10, 2},
    {3, 1, "end", 10, 10, 2},     {4, 1, "average", 10, 10, 2}, {5, 1, "max", 10, 10, 2},
    {6, 1, "min", 10, 10, 2},     {7, 1, "% used", 10, 10, 0},  {8, 1, "Sum", 11, 11, 1},
};

CResultRecord selectionAverageRow(ZZTrace& trace, const SelectionAverageParams& p) {
    CResultRecord rec;
    // Seven zeroed values for the statistics to fill; the first two are then overwritten with the
    // selection's start and end times.
    rec.m_values.assign(7, 0.0);
    trace.getUnits(rec.m_text3);
    TraceSelectionStats(p.filter, &trace, p.first, p.last, &rec);
    rec.m_text1 = p.documentTitle;
    trace.getName(rec.m_text2);
    rec.m_values[0] = p.startSeconds;
    rec.m_values[1] = p.endSeconds;
    return rec;
}

ZZTrace* addDerivative(ZchartDoc& doc, const ZZTrace& active) {
    ZZTrace* t = addDoubleCopy(doc, active, true);
    if (t == nullptr) return nullptr;
    t->setName("dy/dx of " + active.name);
    t->data->derivative();
    doc.SetModifiedFlag();
    return t;
}

ZZTrace* addCombination(ZchartDoc& doc, const ZZTrace& active, const ZZTrace& other, bool subtract) {
    // Both traces must hold data; the result starts as a copy of active, with other combined into
    // it.
    if (!hasData(active) || !hasData(other)) return nullptr;
    ZZTrace* t = doc.AddTraceCopy(&active, true);
    if (t == nullptr) return nullptr;
    t->setName(active.name + (subtract ? "-" : "+") + other.name);
    if (subtract)
        t->data->difference(active.data, other.data);
    else
        t->data->sum(active.data, other.data);
    doc.SetModifiedFlag();
    return t;
}

ZZTrace* addSquare(ZchartDoc& doc, const ZZTrace& active) {
    ZZTrace* t = addDoubleCopy(doc, active, false);
    if (t == nullptr) return nullptr;
    t->setName(active.name + "squared");
    t->data->square();
    doc.SetModifiedFlag();
    return t;
}

C2DTrace* addPowerSpectrum(ZchartDoc& doc, ZZTrace& active, const PowerSpectrumParams& p) {
    // Only a plain trace is accepted; a 2D trace gives null.
    if (!hasData(active) || dynamic_cast<C2DTrace*>(&active) != nullptr) return nullptr;
    // Each row takes kSpectrumBlock samples and a remainder is dropped, so fewer samples than one
    // block give null.
    const uint32_t rows = active.data->count / kSpectrumBlock;
    if (rows == 0) return nullptr;
    auto* t = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, rows, kSpectrumBins, false));
    if (t == nullptr) return nullptr;
    t->setSampleInterval(active.sampleInterval * kSpectrumBlock);
    t->displayXScale = p.secondsPerPixel;
    t->setName("Calculated PSD");
    t->setUnits("kHz");
    t->setScale(0.001);
    // The kHz width of one bin: the Nyquist frequency 0.5 / interval split over the bins. At 10
    // kHz sampling that is 5000 Hz over kSpectrumBins bins.
    t->displayYScale = 0.001 * (0.5 / active.sampleInterval) * (1.0 / kSpectrumBins);
    t->displayYOffset = active.displayYOffset;
    t->startMs = active.startMs;
    // On bad_alloc the half-filled trace is deleted and the exception rethrown, so no partial
    // spectrum is left in the document.
    try {
        TracePowerSpectrum(t, &active, kSpectrumBins);
    } catch (const std::bad_alloc&) {
        doc.DeleteTrace(t, true);
        throw;
    }
    doc.UpdateAllViews(nullptr, 0, t);
    doc.SetModifiedFlag();
    return t;
}

C2DTrace* halveRowWidth(ZchartDoc& doc, ZZTrace& source) {
    auto* src = dynamic_cast<C2DTrace*>(&source);
    // Widths under 5 are refused. The width is halved rounding down (129 gives 64), and the source
    // trace is deleted and replaced by the result.
    if (src == nullptr || !hasData(source) || source.data->width < 5) return nullptr;
    const uint32_t rows = source.data->count;
    const auto width = uint16_t(source.data->width / 2);
    auto* t = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, rows, width, false));
    if (t == nullptr) return nullptr;
    t->copySettings(*src);
    TraceBinRows(src, t, int(rows), 2);
    doc.DeleteTrace(src, true);
    doc.SetModifiedFlag();
    return t;
}

bool normaliseToSelection(ZZTrace& trace, int32_t first, int32_t last) {
    if (!hasData(trace)) return false;
    const uint32_t count = trace.data->count;
    if (first < 0 || uint32_t(first) >= count) return false;
    // Smoothed first, so that the scale follows the selection's level rather than its noise.
    TraceRcSmooth(nullptr, &trace, first, last, kNormaliseSmoothing);
    const DoubleRing ring(*trace.data);
    // The smoothing above has already been applied when the ring is invalid or the mean is
    // unusable; the function still returns true.
    if (!ring.valid()) return true;
    // Held within 1 .. count, so a selection count from the ring always reads at least one sample
    // and never past the ring.
    const size_t n = size_t(std::clamp<int64_t>(selectionCount(first, last, count), 1, count));
    std::vector<double> values(count);
    ring.read(uint32_t(first), n, values.data());
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += values[i];
    const double mean = sum / double(n);
    if (!std::isfinite(mean) || mean == 0.0) return true;
    // Scales the whole trace so the selection's mean becomes 1000: a mean of 250 multiplies every
    // sample by 4.
    const double factor = 1000.0 / mean;
    ring.read(0, count, values.data());
    for (double& v : values)
        v *= factor;
    ring.write(0, count, values.data());
    return true;
}

void cleanupSelection(ZZTrace& trace, Cleanup what, int32_t first, int32_t last,
                      const DopplerSettings& doppler) {
    if (!hasData(trace)) return;
    const int32_t n = selectionCount(first, last, trace.data->count);
    // Cut-to-average works on any trace; the other cleanups need a 2D trace and leave any other
    // trace unchanged.
    if (what == Cleanup::CutToAverage) {
        TraceCutToAverage(&trace, &trace, first, first, n);
        return;
    }
    auto* t = dynamic_cast<C2DTrace*>(&trace);
    if (t == nullptr) return;
    switch (what) {
    case Cleanup::CutPedestal:
        TraceCutPedestal(t, first, n, doppler.minThreshold, pedestalParams(doppler));
        break;
    case Cleanup::CutPsdArtifacts:
        TraceCutPsdArtifacts(t, first, n, 3.0);
        break;
    case Cleanup::DpsHistogram:
        TraceDpsHistogram(t, first, n);
        break;
    default:
        break;
    }
}

SpectrumPicture spectrumPicture(C2DTrace& trace) {
    SpectrumPicture out;
    if (!hasData(trace) || trace.data->width == 0) return out;
    // Empty rows are cleared before the maximum is taken, so they do not enter it.
    trace.clearEmptyRows();
    const CdataVect& d = *trace.data;
    const double largest = d.max();
    // An all-zero spectrum gives a black picture, not 255 / 0.
    out.factor = largest > 0.0 && std::isfinite(largest) ? 255.0 / largest : 0.0;
    out.width = int32_t(d.width);
    out.rows = int32_t(d.count);
    // The pixels keep the trace's unscaled values; the 255 / largest factor is returned beside
    // them (largest 1020 gives 0.25).
    out.pixels.resize(size_t(d.width) * d.count);
    const DoubleRing ring(d);
    std::vector<double> row(d.width);
    for (uint32_t r = 0; r < d.count; ++r) {
        ring.readRow(r, d.width, row.data());
        uint16_t* px = out.pixels.data() + size_t(r) * d.width;
        for (uint32_t k = 0; k < d.width; ++k)
            px[k] = fromDouble<uint16_t>(row[k]);
    }
    return out;
}

std::string spectrumPictureTitle(const std::string& chartTitle, const std::string& traceName) {
    std::string title = chartTitle + "-" + traceName;
    // Spaces become dashes: "Run 1" and "PSD" give "Run-1-PSD".
    std::replace(title.begin(), title.end(), ' ', '-');
    return title;
}

bool copySpectrumRow(const C2DTrace& spectrum, int32_t row, ZZTrace& profile) {
    if (!hasData(spectrum) || !hasData(profile)) return false;
    const CdataVect& d = *spectrum.data;
    // The profile must hold exactly one row's width of samples, and the row must lie within the
    // spectrum.
    if (row < 0 || uint32_t(row) >= d.count || profile.data->count != d.width) return false;
    const DoubleRing from(d), to(*profile.data);
    if (!from.valid() || !to.valid()) return false;
    // One buffer for each thread, reused across calls.
    thread_local std::vector<double> values;
    values.resize(d.width);
    from.readRow(uint32_t(row), d.width, values.data());
    to.write(0, d.width, values.data());
    // The profile reads from its start after the copy.
    profile.head = 0;
    const double rowValue = spectrum.rowValues != nullptr && uint32_t(row) < spectrum.rowValues->count
                                ? spectrum.rowValues->getValue(uint32_t(row))
                                : 0.0;
    // Row value times yScale over the width: 5000 * 0.001 / 100 gives 0.05. Without a row value
    // the interval is 0.
    profile.setSampleInterval(rowValue * spectrum.yScale / double(d.width));
    return true;
}

} // namespace tracecalc
