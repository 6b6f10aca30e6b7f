/*
 * Carries out the review commands of a Doppler chart view: it takes the source from the active
 * trace, selection or a trace chooser and creates and names the result traces. It then runs the
 * review calculations or trace filters on them, redraws the views and marks the document modified.
 * Chosen traces pass between steps through logic.sourceTrace and logic.resultTrace, set by
 * PrepareCbvTarget or Contours and read by CalculateCbv. The document is handed to the
 * calculations as their estimator, and ThresholdGuard restores the threshold that contours change.
 */
#include "charts/ReviewCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/ChartViewLogic.h"
#include "charts/ReviewCalculations.h"
#include "charts/ScreenTrace.h"
#include "charts/ZcommonTAVDoc.h"
#include "platform/framework/Ui.h"
#include "shell/UserSettings.h"
#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/TraceFilters.h"
#include "signal/TraceStats.h"

namespace review {

namespace {

constexpr unsigned kSpectrumNotAllowed = 11072;
constexpr unsigned kRatesDiffer = 11008;

bool is2D(const ZZTrace* t) {
    return dynamic_cast<const C2DTrace*>(t) != nullptr;
}

// Samples first .. last - 1 in ring order, the whole ring when they are equal.
int32_t selectionLength(int32_t first, int32_t last, uint32_t count) {
    if (count == 0) return 0;
    // Count 100, first 90, last 10 gives 100 - 90 + 10 = 20 samples.
    return last > first ? last - first : int32_t(count) - first + last;
}

// Rows from `from` for at most `rows` rows, as the row operations' exclusive end.
int32_t rowEnd(int32_t from, int32_t rows, uint32_t count) {
    // From 90 with 20 rows on 100 gives 10; rows equal to count give from itself.
    return int32_t((int64_t(from) + rows) % int64_t(count));
}

void show(ZcommonTAVDoc& doc, ZZTrace* trace) {
    doc.UpdateAllViews(nullptr, 0, trace);
}

// A spectrum's display full scale in other units per count.
double displayScaleIn(const C2DTrace& spectrum, double unitsPerHz) {
    // Keeps the spectrum's displayed zoom: a displayYScale twice its yScale gives twice
    // unitsPerHz.
    if (spectrum.yScale == 0.0 || !std::isfinite(spectrum.yScale)) return unitsPerHz;
    return spectrum.displayYScale / spectrum.yScale * unitsPerHz;
}

// Percent levels read as "25% contour"; others are padded to three places, as " 50 contour".
std::string contourName(bool percent, int level) {
    char text[32];
    if (percent)
        std::snprintf(text, sizeof text, "%0i%% contour", level);
    else
        std::snprintf(text, sizeof text, "%3u contour", unsigned(level));
    return text;
}

} // namespace

// Writing the saved threshold back on destruction leaves it as it was however Contours returns, a
// broken loop included.
ThresholdGuard::ThresholdGuard(ZcommonTAVDoc& doc) : m_doc(doc), m_threshold(doc.threshold) {}

ThresholdGuard::~ThresholdGuard() {
    m_doc.threshold = m_threshold;
}

bool CalculateCbv(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    return CalculateCbv(logic, doc, userSettingsOf(doc).doppler);
}

// Needs a spectrum source and a result already set; GetCommonSelection gives the spectrum's row
// range and the result's index of the first row. The user's artifact filter is always passed, so
// every velocity after the first goes through it. True when any sample was written.
bool CalculateCbv(ChartViewLogic& logic, ZcommonTAVDoc& doc, const DopplerSettings& settings) {
    auto* spectrum = dynamic_cast<C2DTrace*>(logic.sourceTrace);
    ZZTrace* target = logic.resultTrace;
    if (spectrum == nullptr || target == nullptr) return false;
    int32_t first = 0, last = 0, at = 0;
    if (!logic.GetCommonSelection(spectrum, &first, &last, target, &at)) return false;
    CWaitCursor wait;
    return calculateCbv(doc, settings,
                        {spectrum, target, first, last, at, &userSettingsOf(doc).artifactFilter}) > 0;
}

// A cancelled dialog returns before the view's links change. Otherwise both links are cleared
// first, so a later failure leaves no stale pair for CalculateCbv, and they are set only once a
// target passes every check. An existing target must be one-dimensional and share the spectrum's
// sample interval, since one velocity is written per row.
ZZTrace* PrepareCbvTarget(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    COutputToDlg output;
    if (ui().DoModal(output) != IDOK) return nullptr;
    logic.sourceSelectionStart = logic.selectionStart;
    logic.sourceSelectionEnd = logic.selectionEnd;
    logic.resultTrace = nullptr;
    logic.sourceTrace = nullptr;
    auto* spectrum = dynamic_cast<C2DTrace*>(logic.activeTrace);
    if (spectrum == nullptr || spectrum->data == nullptr) return nullptr;
    ZZTrace* target = nullptr;
    if (output.choice == COutputToDlg::kNewTrace) {
        target = logic.NewTraceLike(spectrum, SAMPLE_U16, false, 0);
        if (target == nullptr) return nullptr;
        const double perHz = doc.content.velocityPerHz;
        target->setName("CBV");
        target->setUnits("mm/s");
        target->yScale = perHz;
        target->displayYScale = displayScaleIn(*spectrum, perHz);
    } else {
        if (!doc.SelectTrace(nullptr, &target) || target == nullptr) return nullptr;
        if (is2D(target)) {
            ui().MessageBox(kSpectrumNotAllowed, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (target->sampleInterval != spectrum->sampleInterval) {
            ui().MessageBox(kRatesDiffer, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
    }
    logic.resultTrace = target;
    logic.sourceTrace = spectrum;
    return target;
}

ZZTrace* SignalStrength(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    logic.resultTrace = nullptr;
    auto* spectrum = dynamic_cast<C2DTrace*>(logic.activeTrace);
    if (spectrum == nullptr || spectrum->data == nullptr) return nullptr;
    // The name, units and colour are read into the defaults of PowerTraceSettings through its
    // table.
    PowerTraceSettings look;
    loadSettings(powerTraceSettingsTable(), look);
    ZZTrace* t = doc.NewTrace(SAMPLE_FLOAT, spectrum->data->count, false);
    if (t == nullptr) return nullptr;
    t->sampleInterval = spectrum->sampleInterval;
    t->startMs = spectrum->startMs;
    // Sample r is the sum of row r: the ring starts where the spectrum's does.
    t->wrap = spectrum->wrap;
    t->head = spectrum->head;
    t->displayXScale = logic.secondsPerPixel;
    t->setName(look.name);
    t->setUnits(look.units);
    t->yScale = 0.001;
    t->displayYScale = 1.0;
    t->yGroup = 3;
    t->colour = RGB(uint8_t(look.red), uint8_t(look.green), uint8_t(look.blue));
    TraceRowSums(t, spectrum);
    show(doc, t);
    doc.SetModifiedFlag();
    return t;
}

// Each level gets its own trace, coloured by palette index k and filled by CalculateCbv with that
// level as threshold. A copy of the user's Doppler settings carries run.method, so the stored
// method stays. Traces count as made when created, whether or not CalculateCbv writes to them; one
// that cannot be created ends the run, keeping those before it.
int Contours(ChartViewLogic& logic, ZcommonTAVDoc& doc, const ContourRun& run) {
    auto* spectrum = dynamic_cast<C2DTrace*>(logic.activeTrace);
    if (spectrum == nullptr || spectrum->data == nullptr) return 0;
    const ThresholdGuard keep(doc);
    logic.sourceTrace = spectrum;
    logic.sourceSelectionStart = logic.sourceSelectionEnd = 0;
    DopplerSettings settings = userSettingsOf(doc).doppler;
    settings.cbvMethod = run.method;
    int made = 0;
    for (int k = 0; k < run.count; ++k) {
        const int level = contourLevel(run.first, run.step, k);
        ZZTrace* t = doc.NewTrace(SAMPLE_U16, spectrum->data->count, false);
        if (t == nullptr) break;
        t->sampleInterval = spectrum->sampleInterval;
        t->displayXScale = logic.secondsPerPixel;
        t->setName(contourName(run.percent, level));
        t->setUnits("kHz");
        t->yScale = 0.001;
        t->displayYScale = displayScaleIn(*spectrum, 0.001);
        t->startMs = spectrum->startMs;
        t->colour = PALETTEINDEX(uint16_t(k));
        show(doc, t);
        ++made;
        logic.resultTrace = t;
        // Set before CalculateCbv, which estimates with the document's threshold.
        doc.threshold = level;
        CalculateCbv(logic, doc, settings);
    }
    doc.SetModifiedFlag();
    return made;
}

int PowerContour(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    return Contours(logic, doc, ContourRun{});
}

// A cancelled dialog returns -1 and saves nothing; otherwise method 0 runs with absolute level
// names, and the settings are saved after the run, whatever it made.
int LevelContour(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    ContoursSettings stored;
    loadSettings(contoursSettingsTable(), stored);
    CDopplerContoursDlg dlg(stored);
    if (ui().DoModal(dlg) != IDOK) return -1;
    const ContoursSettings& s = dlg.settings;
    const int made = Contours(logic, doc, {0, s.min, s.interval, s.tracenumber, false});
    saveSettings(contoursSettingsTable(), s);
    return made;
}

// A trace that cannot be made returns null, leaving those made before it in the document. A
// cancelled window dialog leaves systolic and diastolic unmarked but still goes on to the fills
// and the index. TraceDiffRatio's third trace is the mean for pulsatility and the systolic trace
// for resistance.
ZZTrace* PulseIndex(ChartViewLogic& logic, ZcommonTAVDoc& doc, bool pulsatility) {
    ZZTrace* v = logic.activeTrace;
    if (v == nullptr || v->data == nullptr || is2D(v)) return nullptr;
    int32_t first = 0, last = 0;
    if (!logic.GetSelection(v, &first, &last)) return nullptr;
    const int32_t length = selectionLength(first, last, v->data->count);
    auto part = [&](const char* name, COLORREF colour) {
        ZZTrace* t = logic.NewTraceLike(v, SAMPLE_U16, true, 0);
        if (t == nullptr) return t;
        t->setName(name);
        t->colour = colour;
        show(doc, t);
        return t;
    };
    ZZTrace* systolic = part("systolic peak", RGB(255, 0, 255));
    if (systolic == nullptr) return nullptr;
    ZZTrace* diastolic = part("diastolic min", RGB(0, 0, 255));
    if (diastolic == nullptr) return nullptr;
    ZZTrace* mean = nullptr;
    if (pulsatility && (mean = part("mean", RGB(0, 255, 0))) == nullptr) return nullptr;
    // The new traces hold what the pixels of the selection give, never more than it.
    const auto n = int32_t(std::min<int64_t>(length, systolic->data->count));
    if (mean != nullptr) TraceLowPass21(v, mean, first, 0, n);

    // Stored only on OK, so the next dialog offers the half-width last accepted.
    int& lastHalfWidth = doc.chartUserSettings().pulseWindowHalfWidth;
    CWindowSizeDlg window(lastHalfWidth);
    if (ui().DoModal(window) == IDOK) {
        lastHalfWidth = window.halfWidth;
        markSystolicDiastolic(*v, first, n, window.halfWidth, *systolic, *diastolic);
    }
    TraceFillZerosForward(systolic);
    TraceFillZerosBackward(diastolic);

    ZZTrace* index = logic.NewTraceLike(v, SAMPLE_S16, false, 0);
    if (index == nullptr) return nullptr;
    index->setName(pulsatility ? "Pulsatility Index" : "Resistance Index");
    index->yScale = 0.001;
    index->displayYScale = 0.0078125;
    index->yGroup = 2;
    index->colour = RGB(255, 0, 0);
    TraceDiffRatio(systolic, diastolic, pulsatility ? mean : systolic, index);
    show(doc, index);
    // RemovePulse works on the view's active trace and selection, not on the traces made here.
    if (pulsatility) {
        RemovePulse(logic, doc);
        RemovePulse(logic, doc);
    }
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag();
    return index;
}

bool RemovePulse(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    ZZTrace* t = logic.activeTrace;
    if (t == nullptr || t->data == nullptr || is2D(t)) return false;
    int32_t first = 0, last = 0;
    if (!logic.GetSelection(t, &first, &last)) return false;
    CWaitCursor wait;
    // Source and destination are the same trace, so the selection is smoothed in place from first.
    TraceLowPass21(t, t, first, first, selectionLength(first, last, t->data->count));
    doc.SetModifiedFlag();
    return true;
}

bool RecalculateDopplerShift(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    ZZTrace* raw = logic.activeTrace;
    if (raw == nullptr || raw->data == nullptr || is2D(raw)) return false;
    logic.sourceSelectionStart = logic.selectionStart;
    logic.sourceSelectionEnd = logic.selectionEnd;
    ZZTrace* picked = nullptr;
    if (!doc.SelectTrace(nullptr, &picked) || picked == nullptr) return false;
    auto* spectrum = dynamic_cast<C2DTrace*>(picked);
    if (spectrum == nullptr) return false;
    logic.resultTrace = spectrum;
    logic.sourceTrace = raw;
    int32_t firstRow = 0, lastRow = 0, firstRaw = 0;
    if (!logic.GetCommonSelection(spectrum, &firstRow, &lastRow, raw, &firstRaw)) return false;
    std::optional<int32_t> rows;
    {
        // Scoped to the calculation, so the cursor is restored before any message box.
        CWaitCursor wait;
        rows = recalculateDopplerShift(doc, userSettingsOf(doc).doppler.FFTwindow,
                                       {raw, spectrum, firstRow, lastRow, firstRaw});
    }
    // Only a refused width is reported; 0 rows still redraw and mark the document but return
    // false.
    if (!rows) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "A spectrum of %u points cannot be calculated: the FFT takes 4, 16, 64, 256, 1024 or "
                      "4096 points.",
                      spectrum->data != nullptr ? spectrum->data->width : 0u);
        ui().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag();
    return *rows > 0;
}

// Three steps on the active 2D trace: a cosine transform of the selected rows into "real", a
// spectrum by fft over real's selection (0 to 0 without one), and that spectrum's centroids into
// "cbv". Each trace is shown once filled; one that cannot be made returns null, keeping those
// before it.
ZZTrace* CalculateCbvUsingFft(ChartViewLogic& logic, ZcommonTAVDoc& doc) {
    ZZTrace* t = logic.activeTrace;
    auto* scan = dynamic_cast<C2DTrace*>(t);
    if (scan == nullptr || scan->data == nullptr || scan->data->count == 0) return nullptr;
    int32_t first = 0, last = 0;
    if (!logic.GetSelection(t, &first, &last)) return nullptr;
    const uint32_t rows = scan->data->count;

    ZZTrace* real = logic.NewTraceLike(t, SAMPLE_DOUBLE, false, 0);
    if (real == nullptr) return nullptr;
    real->setName("real");
    real->colour = RGB(255, 0, 0);
    show(doc, real);
    // The row operations write one value per row unchecked: never more rows than it holds.
    const auto used = int32_t(std::min<int64_t>(selectionLength(first, last, rows), real->data->count));
    scan->data->dftCos(real->data, first, rowEnd(first, used, rows), 1.0);

    C2DTrace* spectrum = nullptr;
    {
        CWaitCursor wait;
        spectrum = dynamic_cast<C2DTrace*>(logic.NewTraceLike(real, SAMPLE_2D_U16, false, 64));
        if (spectrum == nullptr) return nullptr;
        spectrum->name = real->name; // the transform names it after what it came from
        int32_t from = 0, to = 0;
        if (!logic.GetSelection(real, &from, &to)) from = to = 0;
        spectrum->fft(from, to, real, nullptr);
    }
    show(doc, spectrum);

    ZZTrace* cbv = logic.NewTraceLike(spectrum, SAMPLE_DOUBLE, true, 0);
    if (cbv == nullptr) return nullptr;
    cbv->setName("cbv");
    cbv->colour = RGB(0, 255, 0);
    const uint32_t spectrumRows = spectrum->data->count;
    const auto centroidRows = int32_t(std::min<int64_t>(spectrumRows, cbv->data->count));
    spectrum->centroids(0, rowEnd(0, centroidRows, spectrumRows), cbv, false);
    show(doc, cbv);
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag();
    return cbv;
}

// The top of the threshold's range: 100 for percent power (method 2), whose threshold is a
// percentage of total power. Otherwise it is the source's on-screen intensity full scale, or 0
// without a 2D screen trace; no source gives no value.
std::optional<double> ThresholdMaximum(const ChartViewLogic& logic, const DopplerSettings& settings) {
    if (logic.sourceTrace == nullptr) return std::nullopt;
    if (settings.cbvMethod == 2) return 100.0;
    const auto* st = dynamic_cast<const C2DScreenTrace*>(logic.screenTraces.Lookup(logic.sourceTrace));
    return st != nullptr ? st->intensityFullScale : 0.0;
}

} // namespace review
