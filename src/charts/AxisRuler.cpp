/*
 * Computes and draws chart rulers: CXAxis is the horizontal time axis and CYAxis the vertical
 * value axis. setScale takes units per pixel and picks a label step lying strictly between
 * minSpacing and maxSpacing pixels, plus a subdivision count whose spacing is at least
 * minSubSpacing pixels; time axes first switch to hours or minutes when the span is long.
 * SetTextMetrics derives these pixel spacings from the font and then re-applies any scale already
 * set. Draw walks whole multiples of step across length pixels, shifted by origin, using unitScale
 * to turn values into pixels.
 */
#include "charts/AxisRuler.h"

#include <cmath>
#include <cstdio>

#include "charts/ScreenTrace.h"
#include "platform/base/Log.h"
#include "platform/framework/StringTable.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNAMIC(CAxis, CObject)
IMPLEMENT_DYNAMIC(CXAxis, CAxis)
IMPLEMENT_DYNAMIC(CYAxis, CAxis)

const AxisFactor kDecimalFactors[3] = {
    {1, {10, 5, 2, 1}, 4},
    {2, {10, 4, 2, 1}, 4},
    {5, {10, 5, 1, 0}, 3},
};

// Time steps add 10, 15 and 30 to the decimal ones. 15 divides into 15, 3 or 1 parts and 30 into
// 6, 3 or 1.
const AxisFactor kTimeFactors[6] = {
    {1, {10, 5, 2, 1}, 4},  {2, {10, 4, 2, 1}, 4},  {5, {10, 5, 1, 0}, 3},
    {10, {10, 5, 2, 1}, 4}, {15, {15, 3, 1, 0}, 3}, {30, {6, 3, 1, 0}, 3},
};

namespace {

// String-table ids of the unit names that findTimeFactor puts in units.
constexpr unsigned IDS_HOURS = 11036;
constexpr unsigned IDS_MINUTES = 11057;
constexpr unsigned IDS_SECONDS = 11104;

// Wanted step ranges the decade search can walk without running off the doubles.
bool searchable(double lo, double hi) {
    // Before SetTextMetrics the spacings are 0, so lo is 0, the range is not searchable and
    // findfactor falls back to a step of 1.
    return lo > 1e-290 && hi > lo && hi < 1e290;
}

int32_t truncOrZero(double v) {
    // The negated range test also sends NaN to 0.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return int32_t(v);
}

std::string label(const char* format, int32_t decimals, double v) {
    char text[64];
    // The precision comes from decimals. Example: "%-6.*f" with 2 and 0.5 gives "0.50" padded to
    // six characters.
    std::snprintf(text, sizeof text, format, decimals, v);
    return text;
}

} // namespace

// Example: 0.05 gives 1 then 10, where 0.5 is still under 1, then 100, where 5 is not, so the
// result is 2. Steps of 1 or more need no decimals, and the count stops at 30.
int32_t AxisDecimals(double step) {
    if (!(step > 0.0) || !std::isfinite(step) || step >= 1.0) return 0;
    int32_t n = 0;
    double p = 1.0;
    // The tolerance keeps a step like 0.1 x 0.1 from asking for one decimal too many.
    while (step * p < 1.0 - 1e-9 && n < 30) {
        p *= 10.0;
        ++n;
    }
    return n;
}

bool CAxis::setScale(double s) {
    // Both refusals return false and keep the previous scale, step and subdivisions.
    if (s == 0.0) {
        LogPrintf("CAxis::setScale = 0\n");
        return false;
    }
    // A negative or infinite scale would send the step search round for ever.
    if (!(s > 0.0) || !std::isfinite(s)) {
        LogPrintf("CAxis::setScale refused %g\n", s);
        return false;
    }
    if (timeAxis)
        findTimeFactor(s);
    else
        findfactor(s, kDecimalFactors, 3);
    scale = s;
    return true;
}

// Returns the table index used, or -1 for the fallback. Example: spacings 70 to 180 pixels,
// minSubSpacing 12 and s = 0.01 give lo 0.7 and hi 1.8. Factor 1 fits with m = 1, so step is 1.
// 1/10 = 0.1 is under 0.12 but 1/5 = 0.2 is not, so subdivisions becomes 5 and the result is 0.
int32_t CAxis::findfactor(double s, const AxisFactor* table, int32_t entries) {
    if (s == 0.0) {
        LogPrintf("CAxis::findfactor s=0\n");
        return -1;
    }
    const double lo = minSpacing * s;
    const double hi = maxSpacing * s;
    if (searchable(lo, hi)) {
        for (int32_t i = 0; i < entries; ++i) {
            const double f = table[i].factor;
            double m = 1.0;
            while (f * m < lo)
                m *= 10.0;
            // Scaling down can leave f*m under lo again. The strict test below then rejects this
            // entry, and a value exactly at lo or hi is rejected too.
            while (f * m > hi)
                m *= 0.1;
            if (lo < f * m && f * m < hi) {
                step = f * m;
                subdivisions = 1;
                // Each list runs from finest to coarsest, so the finest split still at least
                // minSubSpacing pixels wide wins, and 1 is the default.
                for (int32_t k = 0; k < table[i].count; ++k) {
                    if (step / table[i].subdivisions[k] >= minSubSpacing * s) {
                        subdivisions = table[i].subdivisions[k];
                        break;
                    }
                }
                // Draw converts values to pixels with unitScale, which is the scale in the shown
                // unit rather than in seconds.
                unitScale = s;
                return i;
            }
        }
    }
    subdivisions = 1;
    step = 1.0;
    unitScale = s;
    return -1;
}

// Example: 180 pixels at 30 s per pixel span 5400 s, which is over 3600, so the axis shows hours
// and the search runs on 30/3600 hours per pixel.
int32_t CAxis::findTimeFactor(double s) {
    if (s == 0.0) {
        LogPrintf("CAxis::findTimeFactor s=0\n");
        return 0;
    }
    const double span = maxSpacing * s;
    if (span > 3600) {
        units = LoadStringText(IDS_HOURS);
        return findfactor(s * 0.0002777777777777778, kDecimalFactors, 3);
    }
    if (span > 60) {
        units = LoadStringText(IDS_MINUTES);
        return findfactor(s * 0.016666666666666666, kTimeFactors, 6);
    }
    units = LoadStringText(IDS_SECONDS);
    // Spans of a second or less keep the decimal table, so their steps stay 1, 2 or 5 times a
    // power of ten.
    if (span > 1) return findfactor(s, kTimeFactors, 6);
    return findfactor(s, kDecimalFactors, 3);
}

void CAxis::SetTextMetrics(const AxisTextMetrics& tm) {
    avgCharWidth = tm.avgCharWidth;
    // With integer arithmetic an average width of 8 gives caps width 12 for a proportional font, a
    // minor tick of 5 and a major tick of 10.
    capsCharWidth = tm.variablePitch ? tm.avgCharWidth * 3 / 2 : tm.avgCharWidth;
    lineHeight = tm.height + tm.externalLeading;
    minorTickLength = 2 * avgCharWidth / 3;
    majorTickLength = 2 * minorTickLength;
}

int64_t CAxis::tickCount(double first, double last) const {
    const double n = last - first;
    // Returns 0 for a reversed range or one with more than length + 2 steps, so Draw then draws no
    // ticks instead of looping for a long time.
    return n >= 0.0 && n <= double(length) + 2.0 ? int64_t(n) : 0;
}

// ---------------------------------------------------------------- time ruler

void CXAxis::SetTextMetrics(const AxisTextMetrics& tm) {
    // Example: caps width 12 puts labels 84 to 216 pixels apart with minor ticks at least 12
    // apart.
    CAxis::SetTextMetrics(tm);
    thickness = 2 * lineHeight;
    minSubSpacing = capsCharWidth;
    maxSpacing = 18 * capsCharWidth;
    minSpacing = 7 * capsCharWidth;
    // Re-runs the step search with the new spacings.
    if (scale != 0.0) setScale(scale);
}

bool IsTimeUnits(const std::string& xUnits) {
    // An empty unit counts as seconds.
    return xUnits.empty() || xUnits == "s";
}

void CXAxis::SetXUnits(const std::string& xUnits, bool time) {
    name = xUnits;
    timeAxis = time;
    // The step tables and the shown unit change with the kind of axis.
    units = time ? std::string() : xUnits;
    if (scale != 0.0) setScale(scale);
}

void CXAxis::SetFromScreenTrace(const CScreenTrace* trace) {
    // A null trace leaves the axis unchanged.
    if (trace) setScale(trace->secondsPerPixel);
}

void CXAxis::Draw(CAxisCanvas& dc, bool printing) {
    // Nothing is drawn until a scale has been set.
    if (scale == 0.0 || !(unitScale > 0.0)) return;
    dc.Line(CPoint(0, 0), CPoint(length, 0));
    const int32_t n = AxisDecimals(step);
    const int32_t half = length / 2;
    const int32_t wu = dc.TextWidth(units);
    // Example: origin 100, unitScale 0.01, step 1 and length 500 give first 1 and last 6. Ticks
    // for 1 to 5 then fall at x 0, 100, 200, 300 and 400.
    const double first = std::floor(origin * unitScale / step);
    const double last = std::ceil((double(origin) + length) * unitScale / step);
    for (int64_t k = 0, count = tickCount(first, last); k < count; ++k) {
        const double v = (first + double(k)) * step + 0.0; // no "-0" label
        const int32_t x = truncOrZero(v / unitScale - origin);
        // Ticks that fall off the axis are skipped.
        if (x < 0 || x >= length) continue;
        dc.Line(CPoint(x, 0), CPoint(x, majorTickLength));
        const std::string text = label("%-6.*f", n, v);
        const int32_t wl = dc.TextWidth(text);
        // Labels that would run into the centred unit name are left out.
        if (x <= half - wl || x >= half + wu) {
            // Printing moves the label a quarter character right and half a minor tick lower.
            if (printing)
                dc.Text(CPoint(x + avgCharWidth / 4, minorTickLength * 3 / 2), CAxisCanvas::LeftTop, text);
            else
                dc.Text(CPoint(x + 1, minorTickLength), CAxisCanvas::LeftTop, text);
        }
    }
    // Minor ticks count in subdivision steps, so each major tick also gets a minor line.
    const double subFirst = first * subdivisions, subLast = last * subdivisions;
    for (int64_t k = 0, count = tickCount(subFirst, subLast); k < count; ++k) {
        const int32_t x = truncOrZero((subFirst + double(k)) * step / subdivisions / unitScale - origin);
        if (x >= 0 && x < length) dc.Line(CPoint(x, 0), CPoint(x, minorTickLength));
    }
    // The unit name starts at the axis midpoint and sits above the bottom edge by unitsMargin.
    dc.Text(CPoint(half, thickness - unitsMargin), CAxisCanvas::LeftBottom, units);
}

// ---------------------------------------------------------------- value ruler

void CYAxis::SetTextMetrics(const AxisTextMetrics& tm) {
    CAxis::SetTextMetrics(tm);
    // Example: a line height of 16 gives minSpacing int(33.6) = 33 and maxSpacing 128 pixels.
    thickness = 8 * capsCharWidth;
    maxSpacing = 8 * lineHeight;
    minSpacing = int32_t(lineHeight * 2.1);
    minSubSpacing = capsCharWidth;
    if (scale != 0.0) setScale(scale);
}

void CYAxis::SetFromScreenTrace(const CScreenTrace* trace) {
    if (!trace) return;
    // origin is the trace's pixel offset, and the name and units come from the trace's data when
    // the trace has any.
    origin = trace->offsetPixels;
    setScale(trace->unitsPerPixel);
    if (trace->trace) {
        trace->trace->getName(name);
        trace->trace->getUnits(units);
    }
}

void CYAxis::Draw(CAxisCanvas& dc, bool printing) {
    (void)printing;
    if (scale == 0.0 || !(unitScale > 0.0)) return;
    // The axis runs upward from y 0 to -length, and value v sits at y = -(v / unitScale) - origin.
    const int32_t x0 = thickness - 1;
    dc.Line(CPoint(x0, 0), CPoint(x0, -length));
    const int32_t n = AxisDecimals(step);
    // Starts at the midpoint. The loop moves it one line height away from any label it would
    // overlap.
    int32_t yUnits = -length / 2;
    const double first = std::floor(-double(origin) * unitScale / step);
    const double last = std::ceil((double(length) - origin) * unitScale / step);
    for (int64_t k = 0, count = tickCount(first, last); k < count; ++k) {
        const double v = (first + double(k)) * step + 0.0; // no "-0" label
        const int32_t y = truncOrZero(-(v / unitScale) - origin);
        if (!(-length < y && y <= 0)) continue;
        dc.Line(CPoint(x0, y), CPoint(x0 - majorTickLength, y));
        dc.Text(CPoint(x0 - majorTickLength, y), CAxisCanvas::RightBottom, label("%6.*f", n, v));
        // The unit name keeps clear of the labels.
        if (y - lineHeight < yUnits && yUnits <= y)
            yUnits = y - lineHeight;
        else if (y < yUnits && yUnits < y + lineHeight)
            yUnits = y + lineHeight;
    }
    const double subFirst = first * subdivisions, subLast = last * subdivisions;
    for (int64_t k = 0, count = tickCount(subFirst, subLast); k < count; ++k) {
        // The minor ticks use the same mapping as the major ones, at step / subdivisions.
        const int32_t y = truncOrZero(-((subFirst + double(k)) * step / subdivisions / unitScale) - origin);
        if (-length < y && y <= 0) dc.Line(CPoint(x0, y), CPoint(x0 - minorTickLength, y));
    }
    // The unit name sits at the left edge, at the height the label loop settled on.
    dc.Text(CPoint(avgCharWidth / 4 + unitsMargin, yUnits), CAxisCanvas::LeftBottom, units);
}
