/*
 * Turns a trace's ring of samples into chart pixels and draws them. Recompute derives the time
 * mapping (samples per pixel, first and last pixel) and the height factors from the scales. The
 * pixel, sample and height helpers read those fields, so they stay stale until Recompute runs
 * again after the trace's length, interval or start changes. LineColumns and BuildImage reduce a
 * visible span to line columns or an indexed image, which DrawLine, DrawXY and the two-dimensional
 * Draw hand to the canvas. Samples are addressed from the ring's head modulo the sample count, and
 * the buffers are members reused from one paint to the next.
 */
#include "charts/ScreenTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "charts/ChartArithmetic.h"
#include "signal/C2DTrace.h"
#include "signal/TraceSpans.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(CScreenTrace, CObject)
IMPLEMENT_DYNAMIC(C2DScreenTrace, CScreenTrace)

namespace {

using chartmath::usableScale;

// Truncated toward zero; 0 when the value does not fit 32 bits (or is not a number).
int32_t truncOrZero(double v) {
    // The bounds lie one past the int32 range, so -2147483648.9 still truncates to INT32_MIN,
    // while NaN fails both comparisons and gives 0.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return int32_t(v);
}

} // namespace

// Without a trace the defaults stay: one second and one unit per pixel, offset 0.
CScreenTrace::CScreenTrace(ZZTrace* t) : trace(t) {
    if (trace) {
        // A display field a damaged or foreign file left unusable falls back to the default.
        if (usableScale(trace->displayYScale)) unitsPerPixel = trace->displayYScale;
        if (usableScale(trace->displayXScale)) secondsPerPixel = trace->displayXScale;
        offsetPixels = trace->displayYOffset;
    }
}

bool CScreenTrace::HasPixels() const {
    // samples is fixed at the last Recompute, so the count is checked again here; every ring read
    // below relies on this test.
    return trace && trace->data && mappingValid && samples > 0 && trace->data->count >= uint32_t(samples);
}

void CScreenTrace::Recompute() {
    samples = 0;
    mappingValid = false;
    if (trace) {
        // Example: 0.01 s per pixel over a 0.001 s interval gives 10 samples per pixel.
        samplesPerPixel = secondsPerPixel / trace->sampleInterval;
        // A sample interval of 0, negative or not finite leaves the trace without pixels.
        mappingValid = usableScale(samplesPerPixel);
        // Held to INT32_MAX so that samples stays a positive int32.
        if (trace->data) samples = int32_t(std::min<uint32_t>(trace->data->count, INT32_MAX));
        // The start in seconds over seconds per pixel, rounded half up when positive; a negative
        // value only truncates toward zero (-2.7 gives -2). Example: 1500 ms at 0.01 s per pixel
        // gives pixel 150.
        const double f = trace->startMs * 0.001 / secondsPerPixel;
        double whole = std::trunc(f);
        if (f - whole >= 0.5) whole += 1.0;
        firstPixel = chartmath::clampedTrunc(whole);
    }
    // A broken mapping gets 1.0, so the steps below never divide by it.
    if (!mappingValid) samplesPerPixel = 1.0;
    // At 0.25 samples per pixel each sample spans 4 pixels and the step is one sample; otherwise
    // each one-pixel column advances samplesPerPixel samples.
    if (samplesPerPixel < 1.0) {
        pixelsPerSample = 1.0 / samplesPerPixel;
        stepSamples = 1.0;
    } else {
        stepSamples = samplesPerPixel;
        pixelsPerSample = 1.0;
    }
    // lastPixel is exclusive: 100 samples at 10 per pixel from pixel 150 give trunc(9.9 + 150) + 1
    // = 160.
    if (mappingValid && samples > 0)
        lastPixel = chartmath::clampedTrunc(std::trunc((samples - 1) / samplesPerPixel + firstPixel) + 1.0);
    else
        lastPixel = firstPixel;
    // Height = -offsetPixels - (raw x yScale + yOffset) / unitsPerPixel; with yScale 0.5 and 0.1
    // units per pixel one raw unit is 5 pixels.
    scaleFactor = trace ? trace->yScale / unitsPerPixel : 0.0;
    offsetFactor = trace ? trace->yOffset / unitsPerPixel : 0.0;
    UpdatePen();
}

void CScreenTrace::writeBack() {
    if (!trace) return;
    trace->displayXScale = secondsPerPixel;
    trace->displayYScale = unitsPerPixel;
    trace->displayYOffset = offsetPixels;
}

// A refused scale leaves the trace's display fields untouched as well.
bool CScreenTrace::SetSecondsPerPixel(double s) {
    if (!usableScale(s)) return false;
    secondsPerPixel = s;
    writeBack();
    Recompute();
    return true;
}

bool CScreenTrace::SetUnitsPerPixel(double u) {
    if (!usableScale(u)) return false;
    unitsPerPixel = u;
    writeBack();
    Recompute();
    return true;
}

void CScreenTrace::SetOffsetPixels(int32_t n) {
    offsetPixels = n;
    writeBack();
    Recompute();
}

bool CScreenTrace::SetUnitsPerPixelInGroup(double u, int32_t group) {
    // Without a trace or in another group nothing is stored and the result is false.
    return trace && trace->yGroup == group && SetUnitsPerPixel(u);
}

void CScreenTrace::SetOffsetPixelsInGroup(int32_t n, int32_t group) {
    if (trace && trace->yGroup == group) SetOffsetPixels(n);
}

bool CScreenTrace::IsHidden() const {
    // A detached screen trace counts as hidden, so the drawing paths stop before reading the
    // trace.
    return !trace || trace->hidden;
}

void CScreenTrace::SetHidden(bool flag) {
    if (trace) trace->hidden = flag;
}

double CScreenTrace::PixelToSample(double x) const {
    if (!HasPixels()) return trace ? double(trace->head) : 0.0;
    x = std::clamp(x, double(firstPixel), double(lastPixel) - 1.0);
    // The offset from the oldest sample plus head mod samples; the clamp keeps both parts below
    // samples, so one subtraction wraps it. Example: 100 samples, head 90, pixel 152 from 150 at
    // 10 per pixel: 20 + 90 = 110, then 10.
    double index = (x - firstPixel) * samplesPerPixel + double(trace->head % uint32_t(samples));
    if (index >= samples) index -= samples;
    return index;
}

bool CScreenTrace::PixelToSampleChecked(double x, double* index) const {
    if (!HasPixels() || x >= lastPixel || x < firstPixel) return false;
    double i = (x - firstPixel) * samplesPerPixel + double(trace->head % uint32_t(samples));
    if (i >= samples) i -= samples;
    *index = i;
    return true;
}

int32_t CScreenTrace::HeightOf(double raw) const {
    // Example: offset 10, raw 4, scaleFactor 5, offsetFactor 2 give -10 - 22 = -32, 32 pixels
    // above the bottom.
    return truncOrZero(-double(offsetPixels) - (raw * scaleFactor + offsetFactor));
}

int32_t CScreenTrace::ValueToPixelY(int32_t index) const {
    // An index outside the data is drawn at height 0; the index is used as it lies, without
    // wrapping.
    if (!trace || !trace->data || index < 0 || uint32_t(index) >= trace->data->count) return 0;
    return HeightOf(trace->data->getValue(uint32_t(index)));
}

void CScreenTrace::UpdatePen() {
    // penColour starts at COLORREF(-1), so the first call with a trace takes its colour.
    if (trace && trace->colour != penColour) penColour = trace->colour;
}

void CScreenTrace::readOffsets(int32_t first, int32_t n, std::vector<double>& out) const {
    out.assign(size_t(std::max(n, 0)), 0.0);
    if (n <= 0) return;
    const DoubleRing ring(*trace->data);
    // Callers have checked HasPixels, so samples is nonzero; the sum is taken in 64 bits so it
    // cannot overflow.
    const uint32_t start =
        uint32_t((uint64_t(trace->head % uint32_t(samples)) + uint64_t(first)) % uint64_t(samples));
    ring.read(start, size_t(n), out.data());
}

void CScreenTrace::LineColumns(int32_t scrollOrigin, int32_t x0, int32_t x1, std::vector<Column>& out) const {
    out.clear();
    if (IsHidden() || !HasPixels() || x0 >= lastPixel || x1 <= firstPixel) return;
    // A sample offset for an absolute pixel, floored and held within [0, samples].
    const auto offsetOf = [&](int64_t x) {
        const double k = std::floor(double(x - firstPixel) * samplesPerPixel);
        return int32_t(std::clamp(k, 0.0, double(samples)));
    };
    if (samplesPerPixel > 1.0) {
        // One column per pixel, one pixel beyond the span on each side so the line
        // joins the strips drawn before and after; every sample counts towards its column.
        const int64_t a = std::max<int64_t>(int64_t(x0) - 1, firstPixel);
        const int64_t b = std::min<int64_t>(int64_t(x1) + 1, lastPixel);
        if (a >= b) return;
        const int32_t k0 = std::min(offsetOf(a), samples - 1);
        // At least one sample is read, even when the span starts past the last whole one.
        const int32_t kEnd = std::max(std::min(offsetOf(b), samples), k0 + 1);
        readOffsets(k0, kEnd - k0, m_values);
        out.reserve(size_t(b - a));
        for (int64_t x = a; x < b; ++x) {
            // Each column takes the samples [offsetOf(x), offsetOf(x + 1)), at least one: at 2.5
            // samples per pixel from pixel 0, pixel 3 takes samples 7, 8 and 9, first from 7, last
            // from 9, top and bottom from all three.
            const int32_t ks = std::clamp(offsetOf(x), k0, kEnd - 1);
            const int32_t ke = std::clamp(offsetOf(x + 1), ks + 1, kEnd);
            Column c;
            c.x = chartmath::clampedTrunc(double(x - scrollOrigin));
            c.first = c.top = c.bottom = HeightOf(m_values[size_t(ks - k0)]);
            int32_t y = c.first;
            for (int32_t k = ks + 1; k < ke; ++k) {
                y = HeightOf(m_values[size_t(k - k0)]);
                c.top = std::min(c.top, y);
                c.bottom = std::max(c.bottom, y);
            }
            c.last = y;
            out.push_back(c);
        }
        return;
    }
    // At most one sample per pixel: a point at each sample of the span, and the
    // samples just before and just after it, whose lines cross its edges.
    const double first = std::floor(double(int64_t(x0) - firstPixel) * samplesPerPixel) - 1.0;
    const double last = std::ceil(double(int64_t(x1) - firstPixel) * samplesPerPixel);
    const int32_t k0 = int32_t(std::clamp(first, 0.0, double(samples - 1)));
    const int32_t k1 = int32_t(std::clamp(last, 0.0, double(samples - 1)));
    readOffsets(k0, k1 - k0 + 1, m_values);
    out.reserve(size_t(k1 - k0 + 1));
    for (int32_t k = k0; k <= k1; ++k) {
        Column c;
        c.x = chartmath::clampedTrunc(std::trunc(k * pixelsPerSample + firstPixel) - scrollOrigin);
        c.first = c.last = c.top = c.bottom = HeightOf(m_values[size_t(k - k0)]);
        out.push_back(c);
    }
}

namespace {

// Two segments, vertical and horizontal, each reaching s pixels either side of (x, y).
void addCross(std::vector<CPoint>& ends, int32_t x, int32_t y, int32_t s) {
    ends.push_back(CPoint(x, y + s));
    ends.push_back(CPoint(x, y - s));
    ends.push_back(CPoint(x - s, y));
    ends.push_back(CPoint(x + s, y));
}

} // namespace

void CScreenTrace::DrawLine(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1) {
    LineColumns(scrollOrigin, x0, x1, m_columns);
    if (m_columns.empty()) return;
    UpdatePen();
    m_points.clear();
    if (trace->showPoints) {
        // A column of many samples marks its two extremes, so a one-sample peak keeps
        // its cross as it keeps its stroke in the line.
        for (const Column& c : m_columns) {
            addCross(m_points, c.x, c.top, trace->pointSize);
            if (c.bottom != c.top) addCross(m_points, c.x, c.bottom, trace->pointSize);
        }
        dc.Segments(penColour, m_points);
        return;
    }
    for (const Column& c : m_columns) {
        if (c.top == c.bottom) {
            m_points.push_back(CPoint(c.x, c.top));
            continue;
        }
        // Enter the column at the extreme nearer the line so far, so that the
        // vertical stroke and the joins cover every height the samples reach.
        const int32_t prev = m_points.empty() ? c.first : m_points.back().y;
        const bool topFirst = std::abs(int64_t(prev) - c.top) <= std::abs(int64_t(prev) - c.bottom);
        m_points.push_back(CPoint(c.x, topFirst ? c.top : c.bottom));
        m_points.push_back(CPoint(c.x, topFirst ? c.bottom : c.top));
    }
    dc.Polyline(penColour, m_points);
}

void CScreenTrace::Draw(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1) {
    // The base trace draws its line; the two-dimensional trace overrides Draw with its image.
    DrawLine(dc, scrollOrigin, x0, x1);
}

void CScreenTrace::DrawXY(const ZZTrace* xTrace, CScreenTraceCanvas& dc, int32_t xOrigin) {
    if (IsHidden() || !trace->data || !xTrace || !xTrace->data || xTrace->data->count < 1) return;
    UpdatePen();
    // Example: X value 2, X y scale 0.5 and 0.01 s per pixel give x = 100 - xOrigin.
    const double f = xTrace->yScale / secondsPerPixel;
    // Only indices that both traces hold are paired.
    const uint32_t n = std::min(xTrace->data->count, trace->data->count);
    m_points.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t x = truncOrZero(xTrace->data->getValue(i) * f - xOrigin);
        const int32_t y = ValueToPixelY(int32_t(i));
        if (trace->showPoints)
            addCross(m_points, x, y, trace->pointSize);
        else
            m_points.push_back(CPoint(x, y));
    }
    if (trace->showPoints)
        dc.Segments(penColour, m_points);
    else
        dc.Polyline(penColour, m_points);
}

// ---------------------------------------------------------------- two-dimensional

C2DScreenTrace::C2DScreenTrace(C2DTrace* t) : CScreenTrace(t) {
    // SetUnitsPerPixel recomputes when it accepts the scale; without a trace, or with an unusable
    // display scale, Recompute runs directly, so the derived fields are set either way.
    if (t) intensityFullScale = t->intensityFullScale;
    if (!t || !SetUnitsPerPixel(t->displayYScale)) Recompute();
}

C2DTrace* C2DScreenTrace::trace2D() const {
    // Valid because the constructor took a C2DTrace; null after DetachTrace, and BuildImage tests
    // IsHidden before it reads t.
    return static_cast<C2DTrace*>(trace);
}

namespace {

// Palette index of a value already shifted by the baseline.
uint8_t levelOf(double shifted, double colourScale) {
    // NaN and values at or below 0 give 0. Example: scale 0.512 (full scale 500) and 250 give 128.
    const double level = shifted * colourScale;
    if (!(level > 0.0)) return 0;
    if (level >= 255.0) return 255;
    return uint8_t(level);
}

} // namespace

double C2DScreenTrace::ColourScale() const {
    // An unusable full scale gives 0, which makes every level 0.
    return usableScale(intensityFullScale) ? 256.0 / intensityFullScale : 0.0;
}

uint8_t C2DScreenTrace::LevelOf(double value) const {
    const C2DTrace* t = trace2D();
    return levelOf(value + (t ? t->baseline : 0.0), ColourScale());
}

void C2DScreenTrace::BuildImage(int32_t scrollOrigin, int32_t x0, int32_t x1, SpectrumImage& image,
                                std::vector<Band>& bands) const {
    bands.clear();
    image.columns = 0;
    const C2DTrace* t = trace2D();
    if (IsHidden() || !HasPixels() || !t->rowValues || x0 >= lastPixel || x1 <= firstPixel) return;
    const int32_t W = t->data->width;
    if (W <= 0) return;
    double xa = x0;
    // A sample spanning several pixels is drawn from its first pixel: 4 pixels per sample from
    // pixel 0 moves x0 = 10 back to 8.
    if (pixelsPerSample > 1.0)
        xa = std::trunc(std::floor((xa - firstPixel) / pixelsPerSample) * pixelsPerSample + firstPixel);
    xa = std::max(xa, double(firstPixel));
    const double end = double(std::min(x1, lastPixel)) - scrollOrigin;
    double index = PixelToSample(xa);
    double px = xa - scrollOrigin;
    // Only columns that show samples are filled; the stride alone is padded to 4 bytes.
    const double wanted = std::ceil((end - px) / pixelsPerSample);
    if (!(wanted >= 1.0)) return;
    const int32_t n = int32_t(std::min(wanted, double(samples) + 2.0));
    image.columns = n;
    image.rows = W;
    // Example: 5 columns give a stride of 8.
    image.stride = (n + 3) / 4 * 4;
    image.pixels.resize(size_t(image.stride) * size_t(W));
    const std::vector<PaletteEntry>& entries = t->palette.Entries();
    for (size_t i = 0; i < image.colours.size(); ++i)
        image.colours[i] = i < entries.size() ? RGB(entries[i].red, entries[i].green, entries[i].blue) : 0;

    const DoubleRing ring(*t->data);
    const uint32_t rowCount = t->rowValues->count;
    const auto rowValueOf = [&](int32_t row) {
        // A row beyond the row values gets 0, so its band has no height and is dropped.
        return uint32_t(row) < rowCount ? t->rowValues->getValue(uint32_t(row)) : 0.0;
    };
    const auto flush = [&](int32_t firstColumn, int32_t columns, double bandStart, double bandEnd,
                           double rv) {
        // The band stands from yOffset to yOffset + rv in trace units, placed like HeightOf places
        // a value.
        const int32_t left = chartmath::clampedTrunc(bandStart);
        const int32_t width = truncOrZero(bandEnd - bandStart);
        const int32_t top = truncOrZero(-double(offsetPixels) - (t->yOffset + rv) * scaleFactor);
        const int32_t height = truncOrZero(rv * scaleFactor);
        // An empty row (value 0) has no height and draws nothing.
        if (width <= 0 || height <= 0) return;
        bands.push_back(Band{firstColumn, columns, CRect(left, top, left + width, top + height)});
    };

    std::vector<double>& rowBuf = m_rowBuffer;
    rowBuf.resize(size_t(W));
    double rowValue = rowValueOf(int32_t(index));
    double bandStart = px;
    int32_t bandFirst = 0;
    const size_t stride = size_t(image.stride);
    uint8_t* const bottomRow = image.pixels.data() + size_t(W - 1) * stride;
    const double colourScale = ColourScale(), baseline = t->baseline;
    for (int32_t c = 0; c < n; ++c) {
        if (index >= samples) index -= samples;
        const int32_t row = std::clamp(int32_t(index), 0, samples - 1);
        const double v = rowValueOf(row);
        // A band closes when the row value changes; c > bandFirst keeps an empty band from being
        // flushed at column 0.
        if (v != rowValue && c > bandFirst) {
            flush(bandFirst, c - bandFirst, bandStart, px, rowValue);
            bandFirst = c;
            bandStart = px;
        }
        rowValue = v;
        ring.readRow(uint32_t(row), size_t(W), rowBuf.data());
        // Element 0 goes into the bottom image row and each later element one row up, as
        // SpectrumImage::level reads them.
        uint8_t* p = bottomRow + c;
        for (int32_t e = 0; e < W; ++e, p -= stride)
            *p = levelOf(rowBuf[size_t(e)] + baseline, colourScale);
        index += stepSamples;
        px += pixelsPerSample;
    }
    // The last band is always flushed, ending at the pixel after the last column.
    flush(bandFirst, n - bandFirst, bandStart, px, rowValue);
}

void C2DScreenTrace::Draw(CScreenTraceCanvas& dc, int32_t scrollOrigin, int32_t x0, int32_t x1) {
    BuildImage(scrollOrigin, x0, x1, m_image, m_bands);
    // Each band is stretched separately, so a change of row value changes the height it is drawn
    // at.
    for (const Band& b : m_bands)
        dc.StretchIndexed(m_image, b.firstColumn, b.columns, b.dest);
}

double C2DScreenTrace::ValueAt(int32_t row, int32_t y) const {
    const C2DTrace* t = trace2D();
    if (!t || !t->data || !t->rowValues || row < 0 || uint32_t(row) >= t->data->count ||
        uint32_t(row) >= t->rowValues->count)
        return 0.0;
    const double rv = t->rowValues->getValue(uint32_t(row));
    // A y scale of 0 gives the row no height: nothing lies under any point.
    if (rv == 0.0 || scaleFactor == 0.0 || !std::isfinite(scaleFactor)) return 0.0;
    const int32_t W = t->data->width;
    // Inverts the band placement: the height becomes trace units above yOffset, scaled to one of W
    // elements. Example: offset 0, y = -100, scaleFactor 0.1 give 1000; with yOffset 0, W 128 and
    // rv 2000 that is element 64.
    const double e = std::trunc(((-(double(offsetPixels) + y)) / scaleFactor - t->yOffset) * W / rv);
    if (!(e >= 0.0 && e < W)) return 0.0;
    return t->data->getValue(uint32_t(row), uint32_t(e));
}

double C2DScreenTrace::zoomIntensity(bool in) {
    C2DTrace* t = trace2D();
    if (!t) return intensityFullScale;
    // Zooming in divides by the trace's step, so a full scale of 500 with step 2 becomes 250 and
    // colours grow brighter.
    double fs = in ? intensityFullScale / t->zoomStep : intensityFullScale * t->zoomStep;
    // NaN falls to the minimum; the maximum is applied last, so it wins when it is not above the
    // minimum.
    if (!(fs > t->fullScaleMin)) fs = t->fullScaleMin;
    if (t->fullScaleMax <= fs) fs = t->fullScaleMax;
    intensityFullScale = fs;
    t->intensityFullScale = fs;
    return fs;
}

double C2DScreenTrace::ZoomIntensityIn() {
    return zoomIntensity(true);
}

double C2DScreenTrace::ZoomIntensityOut() {
    return zoomIntensity(false);
}

double C2DScreenTrace::RaiseBaseline() {
    C2DTrace* t = trace2D();
    if (!t) return 0.0;
    // Steps by a tenth of the full scale (50 at 500); the baseline is added to every value before
    // colouring.
    return t->baseline += 0.1 * intensityFullScale;
}

double C2DScreenTrace::LowerBaseline() {
    C2DTrace* t = trace2D();
    if (!t) return 0.0;
    return t->baseline -= 0.1 * intensityFullScale;
}
